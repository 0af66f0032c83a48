/*
 * Makes Qt's single-line edit a Control. Text, limit, alignment, colours and font are kept in
 * members and pushed into the QLineEdit, and Qt's edits, keys and focus changes are raised as the
 * Control's events through Dispatch. Setters change the text with m_assigning set, so that Qt's
 * textChanged signal is ignored, and raise Event_TextChange themselves only when the text really
 * differs. Each key goes to Event_KeyDown first, and a true answer consumes it; Tab and Backtab
 * are caught earlier, in event(), because Qt's focus chain would take them.
 */
#include "platform/widgets/textfield.h"

#include "platform/base/dispatch.h"
#include "platform/ui/keys.h"
#include "platform/widgets/control_font.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace platform {
namespace {

/// Qt's own limit, which is what "no limit" means to QLineEdit.
constexpr int kNoLimit = 32767;

}  // namespace

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
    , Control(static_cast<QWidget&>(*this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Applied once from the members' starting values, so the field shows them before any setter
    // runs.
    ApplyFont();
    ApplyColors();
    // Typing, cutting, pasting and undo all come through here; our own setters raise the
    // event themselves, outside Qt's signal.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        // m_assigning is set only around the setters' own setText, setMaxLength and insert calls,
        // so their changes are skipped here while the user's edits are dispatched.
        if (!m_assigning)
            Dispatch([this] { Event_TextChange(); });
    });
}

TextField::~TextField() = default;

std::string TextField::Text() const {
    return text().toStdString();
}

void TextField::SetText(const std::string& value) {
    const QString before = text();
    m_assigning = true;
    setText(QString::fromStdString(value));
    m_assigning = false;
    // Compared with the text from before, so setting the same text again raises no TextChange.
    if (text() != before)
        Event_TextChange();
}

void TextField::SetLimitText(int characters) {
    // Negative counts become 0, and 0 means no limit (QLineEdit then gets 32767). For example,
    // SetLimitText(5) on "abcdefg" cuts the text to "abcde" and raises TextChange once.
    m_limit = std::max(characters, 0);
    const QString before = text();
    m_assigning = true;
    setMaxLength(m_limit > 0 ? m_limit : kNoLimit);
    m_assigning = false;
    if (text() != before)
        Event_TextChange();
}

void TextField::SetAlignment(int alignment) {
    m_alignment = alignment;
    // Any value other than 2 (centred) or 3 (right) is left-aligned, and vertical centring is
    // always added.
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == 2)
        horizontal = Qt::AlignHCenter;
    else if (alignment == 3)
        horizontal = Qt::AlignRight;
    setAlignment(horizontal | Qt::AlignVCenter);
}

int TextField::SelStart() const {
    // With no selection the start is the caret, so a caret at 4 reads SelStart 4 and SelLength 0.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TextField::SetSelStart(int start) {
    // Moving the start drops the selection, as the framework does; SelLength then extends it.
    setCursorPosition(std::clamp(start, 0, static_cast<int>(text().size())));
}

int TextField::SelLength() const {
    return hasSelectedText() ? selectionLength() : 0;
}

void TextField::SetSelLength(int length) {
    const int start = SelStart();
    // The length is clamped to what follows the start: in 10 characters with the start at 7,
    // SetSelLength(9) selects 3.
    const int available = static_cast<int>(text().size()) - start;
    setSelection(start, std::clamp(length, 0, available));
}

std::string TextField::SelText() const {
    return selectedText().toStdString();
}

void TextField::SetSelText(const std::string& value) {
    const QString before = text();
    m_assigning = true;
    // Replaces the selection, or inserts at the caret, as a single edit.
    insert(QString::fromStdString(value));
    m_assigning = false;
    if (text() != before)
        Event_TextChange();
}

void TextField::SelectAll() {
    selectAll();
}

void TextField::SetTextColor(Color color) {
    m_textColor = color;
    ApplyColors();
}

void TextField::SetBackColor(Color color) {
    m_backColor = color;
    ApplyColors();
}

void TextField::SetTextFont(const std::string& name) {
    m_textFont = name;
    ApplyFont();
}

void TextField::SetTextSize(double pixels) {
    m_textSize = pixels;
    ApplyFont();
}

void TextField::SetBold(bool bold) {
    m_bold = bold;
    ApplyFont();
}

void TextField::ApplyFont() {
    setFont(ControlFont(m_textFont, m_textSize, m_bold));
}

void TextField::ApplyColors() {
    QPalette p = palette();
    const QColor text(m_textColor.r, m_textColor.g, m_textColor.b);
    const QColor back(m_backColor.r, m_backColor.g, m_backColor.b);
    // Only the Active and Inactive groups get the colours; the Disabled group keeps the palette's
    // own.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Base, back);
    }
    setPalette(p);
}

bool TextField::event(QEvent* event) {
    // Tab is offered to the window's KeyDown like any key, then moves the focus; Qt would
    // otherwise take it for the focus chain before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
            // The modifiers are recorded before the dispatch so the KeyDown handler can read them;
            // when KeyText gives no key, Qt handles the event as usual.
            SetEventModifiers(keyEvent->modifiers());
            const auto key = KeyText(*keyEvent);
            if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Offered already in event(); here only when the focus had nowhere to go.
        QLineEdit::keyPressEvent(event);
        return;
    }
    SetEventModifiers(event->modifiers());
    const auto key = KeyText(*event);
    if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::focusInEvent(QFocusEvent* event) {
    // Qt updates the field's focus state first, and Event_GotFocus is raised after it.
    QLineEdit::focusInEvent(event);
    Dispatch([this] { Event_GotFocus(); });
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Dispatch([this] { Event_LostFocus(); });
}

}  // namespace platform
