/*
 * Shows a QTableWidget as the framework's list control, in which every cell has a QTableWidgetItem
 * that holds its text, font, colour, type (kTypeRole) and own back colour (kBackColorRole).
 * ListboxDelegate links Qt's painting and editing to the list: it asks PaintCellBackground for
 * each cell's background and passes an editor's keys to EditorKey. An edit runs from OpenEditor
 * through the delegate's createEditor, which records m_editor, to closeEditor, which clears the
 * edit state and raises CellAction and CellLostFocus. Column widths are parsed from a text and
 * worked out again on every viewport resize. A press raises MouseDown and then CellClick, and an
 * EditCell made during CellClick is held until Qt has handled the press.
 */
#include "platform/widgets/listbox.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/widgets/control_font.h"
#include "platform/widgets/paint_backing.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Roles from Qt::UserRole up do not clash with Qt's own. An unset type reads as 0 (kTypeDefault)
// through toInt.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kBackColorRole = Qt::UserRole + 1;
/// Rows fit the 12 px font with a little air, as the platform's lists do.
constexpr int kRowHeight = 20;

// These two types are the only ones that open an editor, set the editable flag, or stop a Tab.
bool IsEditableType(int type) {
    return type == Listbox::kTypeEditable || type == Listbox::kTypeEditableTextArea;
}

// Gives the exception text, for example "cell 3, -2".
std::string OutOfList(int row, int column) {
    return "cell " + std::to_string(row) + ", " + std::to_string(column);
}

/// One entry of a column width text.
struct WidthSpec {
    // The default, a share of 1, is what "*" gives.
    enum Kind { Pixels, Percent, Share } kind = Share;
    double amount = 1;
};

// For example, " 50 " gives 50 pixels, "25%" gives 25 percent, "2*" gives a share of 2, and "",
// "abc" or "-5" give a share of 1.
WidthSpec ParseWidth(QString entry) {
    entry = entry.trimmed();
    WidthSpec spec;
    if (entry.isEmpty() || entry == QLatin1String("*"))
        return spec;
    bool ok = false;
    if (entry.endsWith(QLatin1Char('%'))) {
        const double value = entry.chopped(1).trimmed().toDouble(&ok);
        if (ok && value >= 0)
            return {WidthSpec::Percent, value};
    } else if (entry.endsWith(QLatin1Char('*'))) {
        const double value = entry.chopped(1).trimmed().toDouble(&ok);
        if (ok && value >= 0)
            return {WidthSpec::Share, value};
    } else {
        const double value = entry.toDouble(&ok);
        if (ok && value >= 0)
            return {WidthSpec::Pixels, value};
    }
    return spec;  // unreadable: a share of the rest
}

}  // namespace

/// Paints cell backgrounds through the list's CellBackgroundPaint and hands editor keys to
/// its CellKeyDown before the editor sees them.
class ListboxDelegate : public QStyledItemDelegate {
public:
    explicit ListboxDelegate(Listbox& list)
        : QStyledItemDelegate(&list)
        , m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        // When the window drew the background, the selected state is cleared so the base paint
        // draws the text without a selection highlight over that drawing.
        const bool handled =
            m_list.PaintCellBackground(*painter, option.rect, index.row(), index.column());
        if (handled)
            opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Recording the editor lets closeEditor and the key filter recognise it; as a QPointer,
        // m_editor becomes null once the editor is destroyed.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_list.m_editor = editor;
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Only keys for the current editor go to EditorKey; returning true keeps the editor from
        // seeing a key that was taken.
        if (event->type() == QEvent::KeyPress && object == m_list.m_editor.data()) {
            if (m_list.EditorKey(*static_cast<QKeyEvent*>(event)))
                return true;
        }
        // Qt ends the editing when the window stops being the active one. A message box
        // shown as the editing moved on (the window's checks of the cell left) hands the
        // activation back only after the next cell's editor opened, and another program may
        // take it for a while: the editing goes on where the user moved it, and the editor
        // has the keys again when the window has.
        if (event->type() == QEvent::FocusOut && object == m_list.m_editor.data() &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        // The base filter handles the editor's own Return, Escape and loss of focus.
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    Listbox& m_list;
};

Listbox::Listbox(QWidget* parent)
    : QTableWidget(parent)
    , Control(static_cast<QWidget&>(*this)) {
    setFont(ControlFont("System", 0, false));
    setItemDelegate(new ListboxDelegate(*this));
    // With no triggers, Qt never opens an editor by itself; editing starts only through editItem
    // in OpenEditor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setWordWrap(false);
    // Tab leaves the list instead of moving between cells; inside an editor, EditorKey handles it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // A minimum section size of 0 lets a width entry of "0" hide a column.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tracking delivers moves with no button held, so MouseMove fires on hover.
    viewport()->setMouseTracking(true);
    // This sizes the per-column vectors before anything reads them.
    SetColumnCount(1);
    ApplyGrid();
    QObject::connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
                     [this](int column) { Dispatch([&] { Event_HeaderPressed(column); }); });
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int now = ListIndex();
        // The selection can change without the selected row changing, so Change is raised only
        // when ListIndex differs from its last value.
        if (now == m_lastListIndex)
            return;
        m_lastListIndex = now;
        Dispatch([this] { Event_Change(); });
    });
}

Listbox::~Listbox() = default;

void Listbox::Refresh(bool eraseBackground) {
    Control::Refresh(eraseBackground);
    RepaintWidget(*viewport(), eraseBackground);
}

QTableWidgetItem& Listbox::Item(int row, int column) const {
    // item() returns null for a cell with no item, so both a cell outside the list and a missing
    // item throw.
    QTableWidgetItem* it = (row >= 0 && row < rowCount() && column >= 0 && column < columnCount())
                               ? item(row, column)
                               : nullptr;
    if (!it)
        throw OutOfBoundsException(OutOfList(row, column));
    return *it;
}

void Listbox::SetColumnCount(int count) {
    const int old = columnCount();
    // A count of 0 or below becomes 1.
    count = std::max(count, 1);
    setColumnCount(count);
    // resize keeps the existing entries; new columns start unfixed with direction 0.
    m_fixedColumns.resize(static_cast<std::size_t>(count), false);
    m_sortDirections.resize(static_cast<std::size_t>(count), 0);
    // Every cell of every row has an item, so that types, fonts and colours can be set.
    for (int row = 0; row < rowCount(); ++row) {
        // Only the new columns need items; when shrinking, old is larger than count and nothing is
        // added.
        for (int column = old; column < count; ++column)
            setItem(row, column, new QTableWidgetItem);
    }
    // New header sections start with Qt's default resize mode, so every column's mode is set
    // again.
    for (int column = 0; column < count; ++column)
        SetColumnResizable(column, !m_fixedColumns[static_cast<std::size_t>(column)]);
    ApplyColumnWidths();
}

void Listbox::SetColumnWidths(const std::string& widths) {
    m_columnWidths = widths;
    ApplyColumnWidths();
}

void Listbox::ApplyColumnWidths() {
    // Resizing sections can show or hide a scroll bar, which resizes the viewport and would call
    // this again through viewportEvent.
    if (m_applyingWidths)
        return;
    m_applyingWidths = true;
    const QStringList entries =
        QString::fromStdString(m_columnWidths).split(QLatin1Char(','), Qt::KeepEmptyParts);
    const int available = viewport()->width();
    std::vector<WidthSpec> specs;
    for (int column = 0; column < columnCount(); ++column)
        specs.push_back(column < entries.size() && !m_columnWidths.empty()
                            ? ParseWidth(entries[column])
                            : WidthSpec{});
    std::vector<int> widths(specs.size(), 0);
    double used = 0;
    double shares = 0;
    // For example, with 300 px and "50,20%,*,2*": 50, then floor(60)=60, so 110 is used and 190 is
    // left for 3 shares.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].kind == WidthSpec::Pixels)
            widths[i] = static_cast<int>(specs[i].amount);
        else if (specs[i].kind == WidthSpec::Percent)
            widths[i] = static_cast<int>(std::floor(available * specs[i].amount / 100.0));
        else
            shares += specs[i].amount;
        used += widths[i];
    }
    // When fixed and percentage widths go beyond the inner width, nothing is left and every share
    // column gets 0.
    const double rest = std::max(0.0, available - used);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].kind == WidthSpec::Share)
            widths[i] =
                shares > 0 ? static_cast<int>(std::floor(rest * specs[i].amount / shares)) : 0;
        horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
    }
    m_applyingWidths = false;
}

bool Listbox::ColumnResizable(int column) const {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    // A column can be dragged only when the list allows it and the column is not fixed.
    return m_columnsResizable && !m_fixedColumns[static_cast<std::size_t>(column)];
}

void Listbox::SetColumnResizable(int column, bool resizable) {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    m_fixedColumns[static_cast<std::size_t>(column)] = !resizable;
    horizontalHeader()->setSectionResizeMode(
        column, resizable && m_columnsResizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void Listbox::SetColumnsResizable(bool resizable) {
    m_columnsResizable = resizable;
    // Each column keeps its own flag; only the resulting mode changes.
    for (int column = 0; column < columnCount(); ++column)
        SetColumnResizable(column, !m_fixedColumns[static_cast<std::size_t>(column)]);
}

int Listbox::ColumnSortDirection(int column) const {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    return m_sortDirections[static_cast<std::size_t>(column)];
}

void Listbox::SetColumnSortDirection(int column, int direction) {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    // Any value is stored as it is.
    m_sortDirections[static_cast<std::size_t>(column)] = direction;
}

bool Listbox::HasHeading() const {
    // isHidden is used, not isVisible, so the answer stays correct while the list itself is
    // hidden.
    return !horizontalHeader()->isHidden();
}

void Listbox::SetHasHeading(bool has) {
    horizontalHeader()->setVisible(has);
}

std::string Listbox::Heading(int column) const {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    const QTableWidgetItem* heading = horizontalHeaderItem(column);
    return heading ? heading->text().toStdString() : std::string();
}

void Listbox::SetHeading(int column, const std::string& text) {
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException("column " + std::to_string(column));
    // The table takes ownership of the new item and deletes the heading item it replaces.
    setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(text)));
}

void Listbox::SetGridLinesHorizontal(int style) {
    m_gridHorizontal = style;
    ApplyGrid();
}

void Listbox::SetGridLinesVertical(int style) {
    m_gridVertical = style;
    ApplyGrid();
}

void Listbox::ApplyGrid() {
    // Qt draws both kinds of line or none.
    setShowGrid(m_gridHorizontal != 0 || m_gridVertical != 0);
}

bool Listbox::ScrollBarHorizontal() const {
    return horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void Listbox::SetScrollBarHorizontal(bool shown) {
    // true means the bar appears only when needed; false means it never appears.
    setHorizontalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool Listbox::ScrollBarVertical() const {
    return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void Listbox::SetScrollBarVertical(bool shown) {
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void Listbox::FillRow(int row, const std::string& text) {
    // An item is made for every column so that each cell of the row has one, as Item and the cell
    // setters need.
    for (int column = 0; column < columnCount(); ++column)
        setItem(row, column, new QTableWidgetItem);
    item(row, 0)->setText(QString::fromStdString(text));
    m_lastIndex = row;
}

void Listbox::AddRow(const std::string& text) {
    InsertRow(rowCount(), text);
}

void Listbox::InsertRow(int row, const std::string& text) {
    if (row < 0 || row > rowCount())
        throw OutOfBoundsException("row " + std::to_string(row));
    insertRow(row);
    FillRow(row, text);
}

void Listbox::RemoveRow(int row) {
    if (row < 0 || row >= rowCount())
        throw OutOfBoundsException("row " + std::to_string(row));
    // Editing of the row is ended while it still exists, so CellAction and CellLostFocus run for
    // it.
    if (row == m_editRow)
        FinishEditing();
    removeRow(row);
}

void Listbox::DeleteAllRows() {
    // Editing ends before the rows go, so its events see the cell.
    FinishEditing();
    setRowCount(0);
    m_lastIndex = -1;
}

int Listbox::ListIndex() const {
    // With single selection of whole rows, at most one row is selected.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Listbox::SetListIndex(int row) {
    if (row < -1 || row >= rowCount())
        throw OutOfBoundsException("row " + std::to_string(row));
    if (row < 0)
        clearSelection();
    else
        selectRow(row);
}

std::string Listbox::Cell(int row, int column) const {
    // For example, for cells a,b / c,d: Cell(-1,-1) gives "a\tb\nc\td" and Cell(-1,1) gives
    // "b\nd"; row -1 on an empty list gives "".
    if (row == -1 || column == -1) {
        if (row < -1 || row >= rowCount() || column < -1 || column >= columnCount())
            throw OutOfBoundsException(OutOfList(row, column));
        const int firstRow = row == -1 ? 0 : row;
        const int lastRow = row == -1 ? rowCount() - 1 : row;
        const int firstColumn = column == -1 ? 0 : column;
        const int lastColumn = column == -1 ? columnCount() - 1 : column;
        std::string all;
        for (int r = firstRow; r <= lastRow; ++r) {
            if (r > firstRow)
                all += '\n';
            for (int c = firstColumn; c <= lastColumn; ++c) {
                if (c > firstColumn)
                    all += '\t';
                all += Item(r, c).text().toStdString();
            }
        }
        return all;
    }
    return Item(row, column).text().toStdString();
}

void Listbox::SetCell(int row, int column, const std::string& text) {
    Item(row, column).setText(QString::fromStdString(text));
}

bool Listbox::CellBold(int row, int column) const {
    return Item(row, column).font().bold();
}

void Listbox::SetCellBold(int row, int column, bool bold) {
    QTableWidgetItem& cell = Item(row, column);
    // The bold font is built from the list's font, so only its weight differs from the other
    // cells.
    QFont f = font();
    f.setBold(bold);
    cell.setFont(f);
}

Color Listbox::CellTextColor(int row, int column) const {
    const QVariant value = Item(row, column).data(Qt::ForegroundRole);
    // A cell with no foreground set reports black.
    if (!value.isValid())
        return Color{0, 0, 0};
    const QColor c = value.value<QBrush>().color();
    return RGB(c.red(), c.green(), c.blue());
}

void Listbox::SetCellTextColor(int row, int column, Color color) {
    Item(row, column).setForeground(QColor(color.r, color.g, color.b));
}

void Listbox::SetCellBackColor(int row, int column, Color color) {
    // This colour is read back only by PaintCellBackground.
    Item(row, column).setData(kBackColorRole, QColor(color.r, color.g, color.b));
}

int Listbox::CellType(int row, int column) const {
    return Item(row, column).data(kTypeRole).toInt();
}

void Listbox::SetCellType(int row, int column, int type) {
    QTableWidgetItem& cell = Item(row, column);
    cell.setData(kTypeRole, type);
    Qt::ItemFlags flags = cell.flags();
    // The editable flag follows the type, so a cell of any other type cannot be edited.
    flags.setFlag(Qt::ItemIsEditable, IsEditableType(type));
    cell.setFlags(flags);
}

void Listbox::EditCell(int row, int column) {
    // Nothing is done with the item; the call is made only for its bounds check.
    Item(row, column);  // throws for a cell outside the list
    if (m_inClick) {
        // The list handles the click after the handler; an editor opened now would be
        // closed by it.
        m_pendingRow = row;
        m_pendingColumn = column;
        return;
    }
    OpenEditor(row, column);
}

void Listbox::OpenEditor(int row, int column) {
    // Types that cannot be edited are ignored without any error.
    if (!IsEditableType(CellType(row, column)))
        return;
    // The cell that was being edited commits its text and raises its events before the current
    // cell moves.
    FinishEditing();
    setCurrentCell(row, column);
    m_editRow = row;
    m_editColumn = column;
    // The text at the start of the edit is what closeEditor compares with to decide on CellAction.
    m_editStartText = item(row, column)->text();
    editItem(item(row, column));
    // When editItem made no editor, the edit position is reset so that no edit appears to be in
    // progress.
    if (m_editor.isNull()) {
        m_editRow = -1;
        m_editColumn = -1;
    }
}

void Listbox::FinishEditing() {
    if (QWidget* editor = m_editor.data()) {
        // Committing first means the cell already holds the editor's text when the events run.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void Listbox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor != m_editor.data()) {
        // An editor that ended already (its focus left after we closed it).
        QTableWidget::closeEditor(editor, hint);
        return;
    }
    const int row = m_editRow;
    const int column = m_editColumn;
    const QString before = m_editStartText;
    // The state is cleared before the events run, so a handler that calls EditCell or
    // FinishEditing finds no edit in progress; the copies above keep the cell.
    m_editor = nullptr;
    m_editRow = -1;
    m_editColumn = -1;
    QTableWidget::closeEditor(editor, hint);
    // No events are raised for a row that no longer exists.
    if (row < 0 || row >= rowCount())
        return;
    // CellAction runs only when the text differs from the start; CellLostFocus runs either way.
    if (item(row, column)->text() != before)
        Dispatch([&] { Event_CellAction(row, column); });
    Dispatch([&] { Event_CellLostFocus(row, column); });
}

bool Listbox::EditorKey(const QKeyEvent& event) {
    SetEventModifiers(event.modifiers());
    const int row = m_editRow;
    const int column = m_editColumn;
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    const auto key = KeyText(event);
    // A key that KeyText cannot name is never offered to CellKeyDown.
    if (key && Dispatch([&] { return Event_CellKeyDown(row, column, *key); }))
        return true;
    // Tab moves the edit only while a cell is being edited.
    if (tab && row >= 0) {
        // Backtab or Shift+Tab moves backward.
        const bool back = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
        TabFrom(row, column, !back);
        return true;
    }
    return false;
}

void Listbox::TabFrom(int row, int column, bool forward) {
    // The next editable cell in reading order, or the end of the editing.
    const int cells = rowCount() * columnCount();
    // For example, with 3 columns, (1,2) is position 5; going forward, position 6 is (2,0).
    int at = row * columnCount() + column;
    for (;;) {
        at += forward ? 1 : -1;
        if (at < 0 || at >= cells)
            break;
        const int r = at / columnCount();
        const int c = at % columnCount();
        if (IsEditableType(CellType(r, c))) {
            // OpenEditor ends the current edit first, so the cell being left gets its events.
            OpenEditor(r, c);
            return;
        }
    }
    // Running past the first or last cell ends the edit.
    FinishEditing();
}

bool Listbox::PaintCellBackground(QPainter& painter, const QRect& cell, int row, int column) {
    // A cell with no area returns false, and the base paints it normally.
    if (cell.width() <= 0 || cell.height() <= 0)
        return false;
    bool handled = false;
    // The cell's picture is made inside the door too: no failure of a paint unwinds through Qt.
    Dispatch([&] {
        PicturePtr picture;
        KeepBacking(picture, cell.width(), cell.height(), viewport()->devicePixelRatioF());
        Graphics g(*picture);
        const QVariant own =
            item(row, column) ? item(row, column)->data(kBackColorRole) : QVariant();
        // The cell's own colour is used when it has one; otherwise the palette's Active Base
        // colour is used.
        const QColor base =
            own.isValid() ? own.value<QColor>() : palette().color(QPalette::Active, QPalette::Base);
        g.ForeColor = RGB(base.red(), base.green(), base.blue());
        g.FillRect(0, 0, picture->Width(), picture->Height());
        // The handler's answer goes back to the delegate, which drops the selection highlight when
        // it is true.
        handled = Dispatch([&] { return Event_CellBackgroundPaint(g, row, column); });
        // What the handler drew stays, also when it failed half-way.
        DrawOnScreen(painter, cell.topLeft(), *picture);
    });
    return handled;
}

int Listbox::RowFromXY(int x, int y) const {
    // The point is in control coordinates and is mapped into the viewport, so points over the
    // heading or the frame give -1.
    const QPoint at = viewport()->mapFrom(this, QPoint(x, y));
    if (!viewport()->rect().contains(at))
        return -1;
    return rowAt(at.y());
}

int Listbox::ColumnFromXY(int x, int y) const {
    const QPoint at = viewport()->mapFrom(this, QPoint(x, y));
    if (!viewport()->rect().contains(at))
        return -1;
    return columnAt(at.x());
}

bool Listbox::viewportEvent(QEvent* event) {
    const bool result = QTableWidget::viewportEvent(event);
    // The inner width changes with the list's size and with the vertical scroll bar.
    if (event->type() == QEvent::Resize)
        ApplyColumnWidths();
    return result;
}

void Listbox::mousePressEvent(QMouseEvent* event) {
    SetEventModifiers(event->modifiers());
    const QPoint inViewport = PixelAt(event->position());
    // MouseDown gets control coordinates, headings included.
    const QPoint at = viewport()->mapTo(this, inViewport);
    if (Dispatch([&] { return Event_MouseDown(at.x(), at.y()); })) {
        event->accept();
        return;
    }
    const int row = rowAt(inViewport.y());
    const int column = columnAt(inViewport.x());
    if (row >= 0 && column >= 0) {
        const QRect cell = visualRect(model()->index(row, column));
        // A held edit left from an earlier click is dropped.
        m_pendingRow = -1;
        m_inClick = true;
        const bool taken = Dispatch([&] {
            // The position is relative to the cell: a press at (130, 45) in a cell whose rect
            // starts at (100, 40) gives (30, 5).
            return Event_CellClick(row, column, inViewport.x() - cell.left(),
                                   inViewport.y() - cell.top());
        });
        m_inClick = false;
        // A taken click never reaches the table, so the selection stays as it was, and any edit
        // asked for during the click is dropped.
        if (taken) {
            m_pendingRow = -1;
            event->accept();
            return;
        }
    }
    // The base handles the press first (selection, closing an old editor), and only then does the
    // held editor open.
    QTableWidget::mousePressEvent(event);
    if (m_pendingRow >= 0) {
        const int r = m_pendingRow;
        m_pendingRow = -1;
        // Checking the row catches rows removed by the handler during the click.
        if (r < rowCount())
            OpenEditor(r, m_pendingColumn);
    }
}

void Listbox::mouseMoveEvent(QMouseEvent* event) {
    SetEventModifiers(event->modifiers());
    const QPoint at = viewport()->mapTo(this, PixelAt(event->position()));
    // MouseMove is raised for every move, with or without a button held, before the table handles
    // it.
    Dispatch([&] { Event_MouseMove(at.x(), at.y()); });
    QTableWidget::mouseMoveEvent(event);
}

void Listbox::keyPressEvent(QKeyEvent* event) {
    SetEventModifiers(event->modifiers());
    const auto key = KeyText(*event);
    // A key taken by KeyDown never reaches the table's navigation.
    if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace platform
