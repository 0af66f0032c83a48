#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace platform {

/// Logical pixels kept free between a tooltip and each side of its screen.
inline constexpr int kTooltipScreenMargin = 8;

/// The widest a tooltip may be on `screen` (the primary screen when null): the available
/// width less the margins at both sides, in logical pixels; at least 1.
int TooltipWidthOn(const QScreen* screen);

/// `text` broken into lines no wider than `width` pixels in `font`: at blanks where it can, else
/// within a word; line breaks of the text stay, each CR, LF or CR LF one break given as LF, and
/// the blanks at a break are dropped.
QString WrapText(const QString& text, const QFont& font, int width);

/// Shows `tag` as a help tag at the screen point `at`, wrapped to the screen there, for
/// `widget` (hidden once the pointer leaves `rect`, in `widget`'s coordinates, when given).
void ShowHelpTag(QWidget& widget, const QString& tag, const QPoint& at, const QRect& rect = {});

/// Makes `widget` show its help tag (Qt's tooltip) wrapped to fit the screen it shows on,
/// instead of one line of any length. Once per widget is enough; more does no harm.
void WrapHelpTag(QWidget& widget);

}  // namespace platform
