/*
 * Wraps a QComboBox as a framework control that raises Event_Change, Event_TextChanged and
 * Event_KeyDown through Dispatch. Row edits and selection changes made by the methods run inside
 * Quietly, so the currentIndexChanged hookup does not raise Change for them. Of these methods,
 * only SetListIndex raises Change, and it does so itself. Picks made by the user raise Change
 * through the hookup. Text the user types into an editable box raises TextChanged once
 * ConnectEdits has hooked up its line edit.
 */
#include "platform/widgets/combobox.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/ui/keys.h"
#include "platform/widgets/control_font.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
    , Control(static_cast<QWidget&>(*this)) {
    setFont(ControlFont("System", 0, false));
    // Rows stay in the order they were added, and typing never adds one.
    setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet)
            Dispatch([this] { Event_Change(); });
    });
}

ComboBox::~ComboBox() = default;

template <typename F>
void ComboBox::Quietly(F&& change) {
    // The previous value is restored rather than false, so nested Quietly calls do not unmute
    // early.
    const bool was = m_quiet;
    m_quiet = true;
    change();
    m_quiet = was;
}

void ComboBox::SetEditable(bool editable) {
    Quietly([&] {
        // The index is carried across setEditable, so the selection survives the switch.
        const int index = currentIndex();
        setEditable(editable);
        setCurrentIndex(index);
    });
    if (editable)
        ConnectEdits();
}

void ComboBox::ConnectEdits() {
    QLineEdit* edit = lineEdit();
    // Each line edit is connected once; a new one, made after editing was turned off and on, is
    // connected again.
    if (edit && edit != m_connectedEdit) {
        m_connectedEdit = edit;
        QObject::connect(edit, &QLineEdit::textEdited, this,
                         [this] { Dispatch([this] { Event_TextChanged(); }); });
    }
}

void ComboBox::AddRow(const std::string& text) {
    InsertRow(count(), text);
}

void ComboBox::InsertRow(int row, const std::string& text) {
    // Equal to count appends.
    if (row < 0 || row > count())
        throw OutOfBoundsException("row " + std::to_string(row));
    Quietly([&] {
        const int index = currentIndex();
        const QString edited = isEditable() ? currentText() : QString();
        insertItem(row, QString::fromStdString(text));
        // Qt selects the first row of an empty box; the framework leaves the selection alone.
        setCurrentIndex(index >= row ? index + 1 : index);
        // With no selection, the text typed into an editable box is put back after the insert.
        if (index < 0 && isEditable())
            setEditText(edited);
    });
}

void ComboBox::RemoveRow(int row) {
    if (row < 0 || row >= count())
        throw OutOfBoundsException("row " + std::to_string(row));
    const int index = currentIndex();
    Quietly([&] {
        removeItem(row);
        // Removing the selected row leaves none selected. For example, with current 3, removing
        // row 1 gives 2.
        if (index == row)
            setCurrentIndex(-1);
        else
            setCurrentIndex(index > row ? index - 1 : index);
    });
}

void ComboBox::DeleteAllRows() {
    // Raises no Change.
    Quietly([&] { clear(); });
}

std::string ComboBox::List(int row) const {
    if (row < 0 || row >= count())
        throw OutOfBoundsException("row " + std::to_string(row));
    return itemText(row).toStdString();
}

void ComboBox::SetListIndex(int row) {
    // -1 is allowed and clears the selection.
    if (row < -1 || row >= count())
        throw OutOfBoundsException("row " + std::to_string(row));
    // The same row raises no Change.
    if (row == currentIndex())
        return;
    Quietly([&] { setCurrentIndex(row); });
    // Raised directly, not through Dispatch.
    Event_Change();
}

std::string ComboBox::Text() const {
    return currentText().toStdString();
}

void ComboBox::SetText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    Quietly([&] {
        // An editable box takes any text. Otherwise only an exact row is selected, and unknown
        // text leaves the selection as it was; neither raises Change.
        if (isEditable()) {
            setEditText(value);
        } else {
            const int row = findText(value, Qt::MatchExactly);
            if (row >= 0)
                setCurrentIndex(row);
        }
    });
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    SetEventModifiers(event->modifiers());
    const auto key = KeyText(*event);
    // A key the handler does not take gets QComboBox's own handling.
    if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace platform
