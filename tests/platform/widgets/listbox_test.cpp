/*
 * Checks a Listbox laid out as a three-column table in a shown Window, using its setters, Qt mouse
 * and key events and grabs of its viewport. TableWindow builds the list once in Layout, fills four
 * rows and wires each cell callback to append a line to a shared log, so each test compares the
 * log with the exact order of events it expects. CellClick decides per cell whether to make it
 * editable and open an editor, which the editing tests rely on. ListboxTest shows the window
 * before each test and deletes it afterwards by flushing deferred deletes.
 */
#include "platform/widgets/listbox.h"

#include "platform/base/exceptions.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

using namespace platform;

namespace {

/// A table as the translation editor lays it out: a hidden key column, the English text and
/// the translation; rows 0 and 2 are header rows (bold, never edited), rows 1 and 3 key rows.
class TableWindow : public Window {
public:
    // Set in Layout, so it is null until Build has run.
    Listbox* list = nullptr;
    // Every callback appends here in call order; tests compare whole sequences, so one extra or
    // missing event fails them.
    std::vector<std::string> log;
    // What CellBackgroundPaint returns; the paint cases show that true keeps the selection from
    // covering the handler's fill.
    bool paintHandled = false;

protected:
    void Layout() override {
        setGeometry(30, 30, 540, 343);
        list = &AddControl<Listbox>(
            this,
            [](Listbox& l) {
                l.SetName("Listbox1");
                l.setGeometry(20, 45, 500, 244);
                l.setFrameShape(QFrame::NoFrame);  // the inner width is then the list's 500
                l.SetColumnCount(3);
                // The hidden key column gets 0 and the other two split the 500 pixels, 250 each.
                l.SetColumnWidths("0,50%,50%");
                l.SetHasHeading(true);
                l.SetHeading(0, "Value");
                l.SetHeading(1, "English");
                l.SetHeading(2, "...");
                l.SetGridLinesHorizontal(2);
                l.SetGridLinesVertical(2);
            },
            [this](Listbox& l) {
                // Returning true marks the click handled, and the list then neither selects nor
                // edits. Only column 2 of rows 1 and 3 becomes editable, and only once clicked.
                l.CellClick = [this, &l](int row, int column, int, int) {
                    log.push_back("CellClick(" + std::to_string(row) + "," +
                                  std::to_string(column) + ")");
                    if (column != 2)
                        return false;
                    if (row == 0 || row == 2)
                        return true;  // a header row's translation: handled, nothing happens
                    // The type is set before EditCell because EditCell leaves a non-editable cell
                    // alone; returning false lets the list select the row as well.
                    l.SetCellType(row, column, Listbox::kTypeEditable);
                    l.EditCell(row, column);
                    return false;
                };
                l.CellKeyDown = [this](int row, int column, const std::string& key) {
                    // A tab is logged as "tab" so the expected sequences stay readable; other keys
                    // appear as given, Return as "\r".
                    log.push_back("CellKeyDown(" + std::to_string(row) + "," +
                                  std::to_string(column) + "," + (key == "\t" ? "tab" : key) + ")");
                    return false;
                };
                l.CellAction = [this](int row, int column) {
                    log.push_back("CellAction(" + std::to_string(row) + "," +
                                  std::to_string(column) + ")");
                };
                l.CellLostFocus = [this, &l](int row, int column) {
                    // Reading the cell inside the callback logs the text the edit left: what was
                    // typed after Return or Tab, nothing after Escape.
                    log.push_back("CellLostFocus(" + std::to_string(row) + "," +
                                  std::to_string(column) + "):" + l.Cell(row, column));
                };
                l.CellBackgroundPaint = [this](Graphics& g, int row, int) {
                    // Only row 1 gets the fill, so row 3 serves as the list's own plain
                    // background.
                    if (row == 1) {
                        g.ForeColor = RGB(0xFF, 0xCC, 0x88);
                        g.FillRect(0, 0, g.Width(), g.Height());
                    }
                    return paintHandled;
                };
            });
        // Rows 0 and 2 have an empty key; rows 1 and 3 repeat their key in the English column;
        // column 2 starts empty everywhere.
        const char* rows[][3] = {
            {"", "[Main]", ""},
            {"Open", "Open", ""},
            {"", "; comment", ""},
            {"Save", "Save", ""},
        };
        for (const auto& row : rows) {
            // AddRow fills column 0, then LastIndex names the new row for column 1.
            list->AddRow(row[0]);
            list->SetCell(list->LastIndex(), 1, row[1]);
        }
        for (int column = 0; column < 3; ++column) {
            // Every column of both header rows is bold, which PerCellBoldAndTextColour reads back.
            list->SetCellBold(0, column, true);
            list->SetCellBold(2, column, true);
        }
    }
};

class ListboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = new TableWindow;
        w->Build();
        // Shown so that visualRect and the viewport grab have real geometry and clicks land on
        // cells.
        w->show();
    }
    void TearDown() override {
        w->Close();
        // Close defers the deletion; flushing DeferredDelete deletes the window before the next
        // test builds another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    /// Clicks the middle of a cell, as the user would.
    void ClickCell(int row, int column) {
        // visualRect is in viewport coordinates, so the click goes to the viewport, not to the
        // list.
        const QRect cell = w->list->visualRect(w->list->model()->index(row, column));
        QTest::mouseClick(w->list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    /// The open editor; an ended one is hidden until it is deleted later.
    QLineEdit* Editor() const {
        // Returns the first visible line edit, since an ended editor stays a child, hidden, until
        // it is deleted.
        for (QLineEdit* editor : w->list->viewport()->findChildren<QLineEdit*>()) {
            if (!editor->isHidden())
                return editor;
        }
        return nullptr;
    }
    TableWindow* w = nullptr;
};

struct WidthCase {
    const char* name;
    const char* widths;
    // Pixels for columns 0 to 2 of the 500-pixel inner width.
    int expected[3];
};

// clang-format off
const WidthCase kWidthCases[] = {
    // 500 pixels inside the list.
    {"HiddenKeyAndTwoHalves",   "0,50%,50%",  {0, 250, 250}},
    {"PixelsThenShares",        "100,*,2*",   {100, 133, 266}},  // 400 / 3 and 800 / 3, cut
    {"MissingEntriesShareRest", "30%",        {150, 175, 175}},  // (500 - 150) / 2 each
    {"UnreadableIsAShare",      "abc,50,50",  {400, 50, 50}},
};
// clang-format on

class ListboxWidthTest : public ListboxTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ListboxWidthTest, ColumnWidthsFromText) {
    // An unreadable entry counts as one share: in "abc,50,50" the two fixed columns take 100 and
    // it takes the 400 left.
    w->list->SetColumnWidths(GetParam().widths);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(w->list->columnWidth(column), GetParam().expected[column]) << column;
}

INSTANTIATE_TEST_SUITE_P(Widths, ListboxWidthTest, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PaintCase {
    const char* name;
    bool handled;
    // Passed to SetListIndex; -1 leaves no row selected.
    int selectedRow;
    bool expectFill;  // the handler's colour shows in row 1
};

// clang-format off
const PaintCase kPaintCases[] = {
    {"FillShowsOnAnUnselectedRow",        false, -1, true},
    {"SelectionCoversAnUnhandledFill",    false,  1, false},
    {"AHandledFillKeepsTheSelectionAway", true,   1, true},
};
// clang-format on

class ListboxPaintTest : public ListboxTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(ListboxPaintTest, CellBackgroundPaintAndTheSelection) {
    w->paintHandled = GetParam().handled;
    w->list->SetListIndex(GetParam().selectedRow);
    // The grab renders the viewport into an image, so the pixels read are what the list paints.
    const QImage shot = w->list->viewport()->grab().toImage();
    // Right part of the English cell, clear of its text and of the grid lines.
    const QRect row1 = w->list->visualRect(w->list->model()->index(1, 1));
    // Five pixels in from the right edge of column 1 is clear of the left-aligned text and the
    // grid line at the border.
    const QColor inRow1 = shot.pixelColor(row1.right() - 5, row1.center().y());
    EXPECT_EQ(inRow1 == QColor(0xFF, 0xCC, 0x88), GetParam().expectFill) << inRow1.name().data();
    // Row 3 is left to the list: its plain background.
    const QRect row3 = w->list->visualRect(w->list->model()->index(3, 1));
    // Row 3 is never selected here and its handler paints nothing, so it must show Base, which
    // shows the fill stayed in row 1.
    EXPECT_EQ(shot.pixelColor(row3.right() - 5, row3.center().y()),
              w->list->palette().color(QPalette::Base));
}

INSTANTIATE_TEST_SUITE_P(Paints, ListboxPaintTest, ::testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(ListboxTest, PerCellBoldAndTextColour) {
    // Row 0 was made bold in Layout; row 1 was not.
    EXPECT_TRUE(w->list->CellBold(0, 1));
    EXPECT_FALSE(w->list->CellBold(1, 1));
    EXPECT_EQ(w->list->CellTextColor(1, 1), RGB(0, 0, 0));
    w->list->SetCellTextColor(1, 1, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(w->list->CellTextColor(1, 1), RGB(0x12, 0x34, 0x56));
    // Setting one cell's colour leaves its neighbour black.
    EXPECT_EQ(w->list->CellTextColor(1, 2), RGB(0, 0, 0));
}

TEST_F(ListboxTest, ClickingATranslationCellEditsItAndTheEditEndsWithTheText) {
    ClickCell(1, 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(w->list->Editing());
    EXPECT_EQ(w->list->ListIndex(), 1);  // the list handled the click as well
    QTest::keyClicks(Editor(), "Ouvrir");
    QTest::keyClick(Editor(), Qt::Key_Return);
    QCoreApplication::processEvents();  // Qt ends the editing on the next turn of the loop
    EXPECT_FALSE(w->list->Editing());
    EXPECT_EQ(w->list->Cell(1, 2), "Ouvrir");
    // Each typed key reaches CellKeyDown first, Return included; the Return then ends the edit
    // with CellAction before CellLostFocus, by which time Cell holds the text.
    EXPECT_EQ(w->log, (std::vector<std::string>{"CellClick(1,2)", "CellKeyDown(1,2,O)",
                                                "CellKeyDown(1,2,u)", "CellKeyDown(1,2,v)",
                                                "CellKeyDown(1,2,r)", "CellKeyDown(1,2,i)",
                                                "CellKeyDown(1,2,r)", "CellKeyDown(1,2,\r)",
                                                "CellAction(1,2)", "CellLostFocus(1,2):Ouvrir"}));
}

TEST_F(ListboxTest, AHandledClickNeitherEditsNorSelects) {
    // CellClick returns true for row 0's translation, so no editor opens and ListIndex stays -1.
    ClickCell(0, 2);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(w->list->ListIndex(), -1);
    EXPECT_EQ(w->log, (std::vector<std::string>{"CellClick(0,2)"}));
}

TEST_F(ListboxTest, EscapeEndsTheEditingWithoutAnAction) {
    ClickCell(3, 2);
    QTest::keyClicks(Editor(), "x");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Escape drops the typed "x", so the cell stays empty; only the last log entry is checked.
    EXPECT_EQ(w->list->Cell(3, 2), "");
    EXPECT_EQ(w->log.back(), "CellLostFocus(3,2):");
}

TEST_F(ListboxTest, TabMovesTheEditingToTheNextEditableCellThenEnds) {
    // Set up front because CellClick makes a cell editable only when it is clicked, and Tab moves
    // only to an editable cell.
    w->list->SetCellType(3, 2, Listbox::kTypeEditable);
    ClickCell(1, 2);
    QTest::keyClicks(Editor(), "a");
    QTest::keyClick(Editor(), Qt::Key_Tab);
    EXPECT_TRUE(w->list->Editing());
    QTest::keyClicks(Editor(), "b");
    QTest::keyClick(Editor(), Qt::Key_Tab);  // no editable cell after the last row
    // Checked at once, without the extra turn of the loop that Return needed above.
    EXPECT_FALSE(w->list->Editing());
    EXPECT_EQ(w->list->Cell(1, 2), "a");
    EXPECT_EQ(w->list->Cell(3, 2), "b");
    // Each Tab ends the current cell with CellAction and CellLostFocus before the next cell's keys
    // arrive.
    EXPECT_EQ(w->log, (std::vector<std::string>{
                          "CellClick(1,2)", "CellKeyDown(1,2,a)", "CellKeyDown(1,2,tab)",
                          "CellAction(1,2)", "CellLostFocus(1,2):a", "CellKeyDown(3,2,b)",
                          "CellKeyDown(3,2,tab)", "CellAction(3,2)", "CellLostFocus(3,2):b"}));
}

TEST_F(ListboxTest, ChangeFollowsTheSelectionOnlyWhenItMoves) {
    int changes = 0;
    w->list->Change = [&] { ++changes; };
    // The second SetListIndex(2) and the click on row 2 leave the selection where it is, so only
    // the first counts; moving to -1 counts as a move.
    w->list->SetListIndex(2);
    w->list->SetListIndex(2);
    ClickCell(2, 1);  // the same row again
    EXPECT_EQ(changes, 1);
    w->list->SetListIndex(-1);
    EXPECT_EQ(w->list->ListIndex(), -1);
    EXPECT_EQ(changes, 2);
}

TEST_F(ListboxTest, ThePointerShapeCoversTheRows) {
    w->list->SetMouseCursor(SystemCursor::IBeam);
    EXPECT_EQ(w->list->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(ListboxTest, ANonEditableCellIsNeverEdited) {
    // Column 1 is never made editable, and CellClick returns false there without changing its
    // type.
    w->list->EditCell(1, 1);
    EXPECT_FALSE(w->list->Editing());
    ClickCell(1, 1);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(ListboxTest, CellTextsWholeRowsAndColumnsAndTheirBounds) {
    Listbox& l = *w->list;
    EXPECT_EQ(l.Cell(1, 1), "Open");
    // A column of -1 joins a row's cells with tabs, the empty column 2 giving the trailing tab; a
    // row of -1 joins a column's cells with newlines; both -1 join each row by tabs and the rows
    // by newlines.
    EXPECT_EQ(l.Cell(1, -1), "Open\tOpen\t");
    EXPECT_EQ(l.Cell(-1, 1), "[Main]\nOpen\n; comment\nSave");
    EXPECT_EQ(l.Cell(-1, -1), "\t[Main]\t\nOpen\tOpen\t\n\t; comment\t\nSave\tSave\t");
    // Row 4 and column 3 are one past the end; -1 is the only negative index that reads, so -2
    // throws; SetCell and EditCell check bounds too.
    EXPECT_THROW(l.Cell(4, 0), OutOfBoundsException);
    EXPECT_THROW(l.Cell(0, 3), OutOfBoundsException);
    EXPECT_THROW(l.Cell(-2, 0), OutOfBoundsException);
    EXPECT_THROW(l.SetCell(0, 3, "x"), OutOfBoundsException);
    EXPECT_THROW(l.EditCell(9, 2), OutOfBoundsException);
}

TEST_F(ListboxTest, RowsAndColumnsAtAPointOfTheControl) {
    Listbox& l = *w->list;
    // Y is measured from the top of the list, heading included, so points are offset by its
    // height.
    const int top = l.horizontalHeader()->height();  // the headings come first
    // Rows of 20 pixels; columns 0 (0 wide), 1 (0 to 249) and 2 (250 to 499).
    EXPECT_EQ(l.RowFromXY(10, top + 25), 1);
    EXPECT_EQ(l.ColumnFromXY(10, top + 25), 1);
    EXPECT_EQ(l.ColumnFromXY(260, top + 25), 2);
    EXPECT_EQ(l.RowFromXY(10, top - 2), -1);       // on the headings
    // The four rows end at top + 79, so top + 80 is below them.
    EXPECT_EQ(l.RowFromXY(10, top + 4 * 20), -1);  // below the last row
    EXPECT_EQ(l.LastIndex(), 3);
    // LastIndex follows the row last added or inserted, not the row count: after InsertRow at 1 it
    // is 1, and the old row 1 moves to 2.
    l.InsertRow(1, "New");
    EXPECT_EQ(l.LastIndex(), 1);
    EXPECT_EQ(l.Cell(2, 0), "Open");
}
