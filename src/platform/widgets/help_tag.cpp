#include "platform/widgets/help_tag.h"

#include "platform/base/dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

/// Shows the help tag of each widget it watches wrapped to the screen under the pointer.
class HelpTagFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        const QString tag = widget->toolTip();
        if (tag.isEmpty())
            return false;
        const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
        Dispatch([&] { ShowHelpTag(*widget, tag, at); });
        return true;
    }
};

}  // namespace

int TooltipWidthOn(const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    return std::max(1, screen->availableGeometry().width() - 2 * kTooltipScreenMargin);
}

QString WrapText(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The hints come from texts joined with CR, LF or CR LF: each is one break, so that
    // Qt, which breaks at LF only, shows every line.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : unified.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The blanks the line ends with are where it broke.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

void ShowHelpTag(QWidget& widget, const QString& tag, const QPoint& at, const QRect& rect) {
    // The label Qt shows the text in adds its frame and margin at both sides.
    const int frame = 2 * (2 + widget.style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth));
    const int width = std::max(1, TooltipWidthOn(QGuiApplication::screenAt(at)) - frame);
    QString shown = WrapText(tag, QToolTip::font(), width);
    // A tag that reads as rich text would take the breaks as blanks.
    if (Qt::mightBeRichText(shown))
        shown = Qt::convertFromPlainText(shown, Qt::WhiteSpacePre);
    QToolTip::showText(at, shown, &widget, rect, widget.toolTipDuration());
}

void WrapHelpTag(QWidget& widget) {
    // One filter serves every widget; it lives as long as the application.
    static QPointer<HelpTagFilter> filter;
    if (!filter)
        filter = new HelpTagFilter(QCoreApplication::instance());
    widget.removeEventFilter(filter);
    widget.installEventFilter(filter);
}

}  // namespace platform
