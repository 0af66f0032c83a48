/*
 * Shows one string as a line or block of read-only text, styled from fields that each setter
 * stores and then pushes to the widget through one Apply step. Text goes from SetText through
 * ApplyText, which evens out line ends and keeps only the first line for a one-line label, into
 * m_whole. ShowFitted then cuts m_whole to the width and sets the help tag, and it runs again
 * after every resize and font change. A mouse press raises MouseDown, and m_pressTaken sends the
 * following moves and the release either to MouseDrag and MouseUp or to QLabel.
 */
#include "platform/widgets/label.h"

#include "platform/base/dispatch.h"
#include "platform/ui/keys.h"
#include "platform/widgets/control_font.h"
#include "platform/widgets/window.h"

#include <QMouseEvent>

#include <algorithm>

namespace platform {
// Applying the font, alignment and colours here makes the widget match the getters' defaults from
// the start; text interaction stays off until SetSelectable turns it on.
Label::Label(QWidget* parent)
    : QLabel(parent)
    , Control(static_cast<QWidget&>(*this)) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    ApplyFont();
    ApplyAlignment();
    ApplyColors();
}

Label::~Label() = default;

void Label::SetText(const std::string& text) {
    m_text = text;
    ApplyText();
}

void Label::ApplyText() {
    QString shown = QString::fromStdString(m_text);
    // CR LF goes first: the other order would turn "a\r\nb" into "a\n\nb", an extra empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!m_multiline) {
        // A one-line label shows its first line only.
        const auto end = shown.indexOf(QLatin1Char('\n'));
        // indexOf gives -1 when there is no break; text that starts with a break leaves an empty
        // line shown.
        if (end >= 0)
            shown.truncate(end);
    }
    // Keeping the shown text lets a resize or font change fit it again without going back to
    // m_text.
    m_whole = shown;
    ShowFitted();
}

void Label::ShowFitted() {
    if (m_multiline) {
        // Nothing is cut in multi-line mode, so the help tag is cleared.
        SetCutCaption("");
        setText(m_whole);
        return;
    }
    // A line wider than the label is cut with "…" at a glyph boundary rather than by the edge
    // through a glyph, and the whole text goes into the help tag.
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    // Text that fits is kept exactly as it is, so the equality test below tells whether it was
    // cut.
    const QString fitted = fontMetrics().horizontalAdvance(m_whole) > room
                               ? fontMetrics().elidedText(m_whole, Qt::ElideRight, room)
                               : m_whole;
    setText(fitted);
    // The tag gets m_text, the full string with all its lines, not just the cut line.
    SetCutCaption(fitted == m_whole ? std::string() : m_text);
}

void Label::resizeEvent(QResizeEvent* event) {
    // The base runs first so that contentsRect already has the new size.
    QLabel::resizeEvent(event);
    ShowFitted();
}

void Label::SetTextColor(Color color) {
    m_textColor = color;
    ApplyColors();
}

void Label::SetTextFont(const std::string& name) {
    m_textFont = name;
    ApplyFont();
}

void Label::SetTextSize(double pixels) {
    m_textSize = pixels;
    ApplyFont();
}

void Label::SetBold(bool bold) {
    m_bold = bold;
    ApplyFont();
}

void Label::SetItalic(bool italic) {
    m_italic = italic;
    ApplyFont();
}

void Label::SetUnderline(bool underline) {
    m_underline = underline;
    ApplyFont();
}

void Label::SetTextAlign(int align) {
    m_textAlign = align;
    ApplyAlignment();
}

void Label::SetMultiline(bool multiline) {
    m_multiline = multiline;
    // ApplyText must run again because the mode decides whether the later lines are dropped.
    setWordWrap(multiline);
    ApplyText();
    ApplyAlignment();
}

void Label::SetTransparent(bool transparent) {
    m_transparent = transparent;
    ApplyColors();
}

void Label::SetSelectable(bool selectable) {
    m_selectable = selectable;
    // Mouse presses that MouseDown does not take reach QLabel only while this is on, so selection
    // can begin.
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

void Label::ApplyFont() {
    // A new font changes how wide the text is, so it is fitted again.
    setFont(ControlFont(m_textFont, m_textSize, m_bold, m_italic, m_underline));
    ShowFitted();
}

void Label::ApplyAlignment() {
    Qt::Alignment horizontal = Qt::AlignLeft;
    // Any value other than 1 or 2 gives left alignment.
    if (m_textAlign == 1)
        horizontal = Qt::AlignHCenter;
    else if (m_textAlign == 2)
        horizontal = Qt::AlignRight;
    // The framework draws a label's text from its top edge, not centred in its height.
    setAlignment(horizontal | Qt::AlignTop);
}

void Label::ApplyColors() {
    QPalette p = palette();
    const QColor text(m_textColor.r, m_textColor.g, m_textColor.b);
    // The disabled look keeps the style's greyed text.
    p.setColor(QPalette::Active, QPalette::WindowText, text);
    // Only the Active and Inactive groups are set, which leaves the Disabled group's colour as the
    // style has it.
    p.setColor(QPalette::Inactive, QPalette::WindowText, text);
    if (!m_transparent) {
        const platform::Window* owner = TrueWindow();
        // With no window back colour, the palette's own Window colour fills the label.
        if (owner && owner->HasBackColor()) {
            const Color back = owner->BackColor();
            p.setColor(QPalette::Window, QColor(back.r, back.g, back.b));
        }
    }
    setPalette(p);
    // Auto fill paints the Window role behind the text; a transparent label lets its parent's
    // drawing show through.
    setAutoFillBackground(!m_transparent);
}

void Label::mousePressEvent(QMouseEvent* event) {
    SetEventModifiers(event->modifiers());
    // A right click or Control+click counts as contextual only while MouseDown runs; it is reset
    // straight after.
    SetContextualClick(event->button() == Qt::RightButton ||
                       (event->modifiers() & Qt::ControlModifier));
    const QPoint at = PixelAt(event->position());
    // Whether the handler took the press decides where the moves and the release of this press go.
    m_pressTaken = Dispatch([&] { return Event_MouseDown(at.x(), at.y()); });
    SetContextualClick(false);
    if (m_pressTaken) {
        event->accept();
        return;
    }
    if (m_selectable) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Not taken: Qt hands an ignored press on to the parent widget, up to the window.
    event->ignore();
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    // A press that was not taken lets QLabel handle the move, for example to select text.
    if (!m_pressTaken) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    SetEventModifiers(event->modifiers());
    const QPoint at = PixelAt(event->position());
    Dispatch([&] { Event_MouseDrag(at.x(), at.y()); });
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressTaken) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // The flag is cleared before the handler runs, so the next press starts fresh.
    m_pressTaken = false;
    SetEventModifiers(event->modifiers());
    const QPoint at = PixelAt(event->position());
    Dispatch([&] { Event_MouseUp(at.x(), at.y()); });
}

void Label::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    // Enter and exit are raised whether or not a press is in progress.
    Dispatch([this] { Event_MouseEnter(); });
}

void Label::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    Dispatch([this] { Event_MouseExit(); });
}

}  // namespace platform
