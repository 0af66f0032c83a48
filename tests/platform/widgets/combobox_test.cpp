/*
 * Drives a ComboBox through a test window whose Change and TextChanged handlers append to a shared
 * log, then checks the selection, the text and the log after each action. Every fixture test
 * builds a fresh ComboWindow in SetUp and closes it in TearDown, and Load fills three font rows at
 * indices 0 to 2. The parameterised cases set editability before loading and then run one action,
 * so each expectation reflects only that action plus the loading.
 */
#include "platform/widgets/combobox.h"

#include "platform/base/exceptions.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

class ComboWindow : public Window {
public:
    ComboBox* combo = nullptr;
    std::vector<std::string> log;

protected:
    void Layout() override {
        setGeometry(30, 30, 300, 100);
        combo = &AddControl<ComboBox>(
            this,
            [](ComboBox& c) {
                c.SetName("FontMenu_ComboBox");
                c.setGeometry(20, 20, 117, 20);
            },
            [this](ComboBox& c) {
                // Each Change entry records the index and text as read inside the handler, so
                // "Change:1:Liberation Mono" shows both were already updated when the event fired.
                c.Change = [this, &c] {
                    log.push_back("Change:" + std::to_string(c.ListIndex()) + ":" + c.Text());
                };
                c.TextChanged = [this, &c] { log.push_back("TextChanged:" + c.Text()); };
            });
    }
};

class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = new ComboWindow;
        w->Build();
    }
    void TearDown() override {
        w->Close();
        // Flushing deferred deletes here destroys the closed window before the next test builds
        // its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Load() {
        for (const char* font : {"DejaVu Sans", "Liberation Mono", "Liberation Sans"})
            w->combo->AddRow(font);
    }
    ComboWindow* w = nullptr;
};

struct LoadCase {
    const char* name;
    bool editable;
    std::function<void(ComboBox&)> act;
    int listIndex;
    const char* text;
    std::vector<std::string> log;
};

const LoadCase kLoadCases[] = {
    {"AddingRowsSelectsNothing", false, [](ComboBox&) {}, -1, "", {}},
    {"AssignedIndexRaisesChange",
     false,
     [](ComboBox& c) { c.SetListIndex(1); },
     1,
     "Liberation Mono",
     {"Change:1:Liberation Mono"}},
    {"SameIndexRaisesNothing",
     false,
     [](ComboBox& c) {
         c.SetListIndex(2);
         c.SetListIndex(2);
     },
     2,
     "Liberation Sans",
     {"Change:2:Liberation Sans"}},
    {"InsertingBeforeTheSelectionKeepsItsRow",
     false,
     [](ComboBox& c) {
         c.SetListIndex(1);
         // Row 1 is selected, and inserting at 0 shifts it to index 2 with its text unchanged; the
         // expected log has no second Change for the shift.
         c.InsertRow(0, "Arial Black");
     },
     2,
     "Liberation Mono",
     {"Change:1:Liberation Mono"}},
    {"RemovingTheSelectedRowSelectsNothing",
     false,
     [](ComboBox& c) {
         c.SetListIndex(1);
         // Removing the selected row leaves index -1 and empty text, with no Change beyond the one
         // from selecting row 1.
         c.RemoveRow(1);
     },
     -1,
     "",
     {"Change:1:Liberation Mono"}},
    {"DeletingAllRowsRaisesNothing",
     false,
     [](ComboBox& c) {
         c.SetListIndex(0);
         // Clearing every row drops the selection to -1 without raising Change.
         c.DeleteAllRows();
     },
     -1,
     "",
     {"Change:0:DejaVu Sans"}},
    {"TextOfAPlainBoxSelectsItsRowQuietly",
     false,
     [](ComboBox& c) { c.SetText("Liberation Sans"); },
     2,
     "Liberation Sans",
     {}},
    {"TextOfAnEditableBoxRaisesNothing",
     true,
     [](ComboBox& c) { c.SetText("Verdana"); },
     -1,
     "Verdana",
     {}},
    {"EditableLoadingKeepsTheTypedText",
     true,
     [](ComboBox& c) {
         c.SetText("Verdana");
         // Adding a row to an editable box keeps the typed text and selects nothing, since
         // "Verdana" matches no row.
         c.AddRow("Zapfino");
     },
     -1,
     "Verdana",
     {}},
};

class ComboBoxLoadTest : public ComboBoxTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ComboBoxLoadTest, LoadingRaisesNothing) {
    const LoadCase& c = GetParam();
    w->combo->SetEditable(c.editable);
    Load();
    c.act(*w->combo);
    EXPECT_EQ(w->combo->ListIndex(), c.listIndex);
    EXPECT_EQ(w->combo->Text(), c.text);
    EXPECT_EQ(w->log, c.log);
}

// The case's name becomes the test name, so a failure reports which rule broke.
INSTANTIATE_TEST_SUITE_P(Loading, ComboBoxLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(ComboBoxTest, AUserChoiceRaisesChange) {
    Load();
    w->combo->SetListIndex(0);
    // Clearing the log drops the Change raised by SetListIndex(0), so only the key's Change is
    // compared: Key_Down moves from row 0 to row 1.
    w->log.clear();
    QTest::keyClick(w->combo, Qt::Key_Down);
    EXPECT_EQ(w->log, (std::vector<std::string>{"Change:1:Liberation Mono"}));
}

TEST_F(ComboBoxTest, TypingInAnEditableBoxRaisesTextChanged) {
    w->combo->SetEditable(true);
    w->combo->SetEditable(true);  // once per key all the same
    Load();
    QTest::keyClicks(w->combo, "Ab");
    EXPECT_EQ(w->log, (std::vector<std::string>{"TextChanged:A", "TextChanged:Ab"}));
    EXPECT_EQ(w->combo->ListCount(), 3);  // typing adds no row
}

TEST_F(ComboBoxTest, RowsOutsideTheListAreRefused) {
    Load();
    EXPECT_EQ(w->combo->List(2), "Liberation Sans");
    EXPECT_THROW(w->combo->List(3), OutOfBoundsException);
    // With three rows, index 3 is past the end for List and SetListIndex, RemoveRow refuses -1,
    // and InsertRow refuses 4.
    EXPECT_THROW(w->combo->SetListIndex(3), OutOfBoundsException);
    EXPECT_THROW(w->combo->RemoveRow(-1), OutOfBoundsException);
    EXPECT_THROW(w->combo->InsertRow(4, "x"), OutOfBoundsException);
}
