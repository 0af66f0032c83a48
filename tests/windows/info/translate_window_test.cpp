#include "windows/info/translate_window.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "app/program_end.h"
#include "app/resources.h"
#include "kit/buttons/ui_button.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/dispatch.h"
#include "platform/files/atomic_file.h"
#include "platform/job/signals.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/widgets/listbox.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/textfield.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::Listbox;

constexpr int kTranslation = 2;
const std::string kTab(1, '\t');

// The fixture's rows: 0 "[Lang=English]" and 1 "; Menus" headers, 2 File, 3 "open xml file",
// 4 "  Spaced key ", 5 Twice, 6 "[Dialogs]", 7 Skin, 8 Tool, 9 Message(13), 10 Credit,
// 11 " [Not a section]", 12 "[Unclosed".
class TranslateWindowTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        std::filesystem::create_directories(resources / "Languages");
        std::filesystem::copy_file(reference, resources / "en.lng");
        resources::ResetResources();
        window = &Translate_Window::Instance();
        window->Show();
    }
    void TearDown() override {
        if (window && !window->IsClosed()) {
            dialogs->QueueButton(platform::DialogButton::Action);  // "Yes", should it ask
            window->Close();
        }
        WindowFixture::TearDown();
    }
    Listbox& List() const { return window->Listbox1(); }
    std::string Cell(int row, int column) const { return List().Cell(row, column); }
    /// Types `text` into a translation cell as the editor would leave it, ending the editing.
    void Translate(int row, const std::string& text) {
        List().SetCellType(row, kTranslation, Listbox::kTypeEditable);
        List().CellKeyDown.Raise(row, kTranslation, "x");
        List().SetCell(row, kTranslation, text);
        List().CellLostFocus.Raise(row, kTranslation);
    }
    /// The colour the background handler paints for a row.
    std::optional<platform::Color> RowColor(int row) {
        const platform::PicturePtr cell = platform::Picture::New(10, 4);
        cell->Graphics().ForeColor = {1, 2, 3};
        cell->Graphics().FillRect(0, 0, 10, 4);
        EXPECT_FALSE(List().CellBackgroundPaint.Raise(cell->Graphics(), row, 1));
        const QRgb p = cell->Image().pixel(5, 2);
        const platform::Color c{static_cast<std::uint8_t>(qRed(p)),
                                static_cast<std::uint8_t>(qGreen(p)),
                                static_cast<std::uint8_t>(qBlue(p))};
        if (c == platform::Color{1, 2, 3})
            return std::nullopt;
        return c;
    }
    std::filesystem::path Save(const std::string& name, const std::string& as) {
        window->LangEditField().SetText(name);
        const std::filesystem::path path = folder / as;
        dialogs->QueueSaveFile(path.string());
        window->SaveLangPushButton_Action();
        return path;
    }

    /// The reference text the editor lists.
    std::filesystem::path reference = testsupport::DataPath("windows/info/en.lng");
    testsupport::TempFolder folder;
    std::filesystem::path resources = folder / "resources";
    ScopedEnv resourcesEnv{"MALVOREN_RESOURCES_DIR", (folder / "resources").string()};
    ScopedEnv appEnv{"MALVOREN_APP_DIR", folder.Path().string()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", (folder / "data").string()};
    /// Where the user's own language files go.
    std::filesystem::path own = folder / "data" / "Malvoren Tool" / "Languages";
    QPointer<Translate_Window> window;
};

TEST_F(TranslateWindowTest, ReferenceLinesFillTheTable) {
    EXPECT_EQ(window->Title(), "Translate");
    EXPECT_EQ(List().ListCount(), 13);
    EXPECT_EQ(List().Heading(0), "Value");
    EXPECT_EQ(List().Heading(1), "English");
    EXPECT_EQ(List().Heading(2), "...");
    EXPECT_EQ(Cell(0, 1), "[Lang=English]");
    EXPECT_EQ(Cell(1, 1), "; Menus");
    EXPECT_EQ(Cell(4, 0), "  Spaced key ");
    EXPECT_EQ(Cell(4, 1), "Spaced English");
    EXPECT_EQ(Cell(5, 1), "First");
    EXPECT_EQ(Cell(11, 0), " [Not a section]");
    for (int row : {0, 1, 6}) {
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(List().CellBold(row, column)) << row << "," << column;
    }
    for (int row : {2, 7, 12})
        EXPECT_FALSE(List().CellBold(row, 1)) << row;
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(Cell(row, kTranslation), "") << row;
    EXPECT_FALSE(window->FileOpened());
    EXPECT_FALSE(window->TextHasChanged());
}

// The editor has no back colour of its own: its Open and Save buttons sit on the window's grey
// with no box of another grey around them.
TEST_F(TranslateWindowTest, TheButtonsSitOnTheWindowsOwnGrey) {
    ASSERT_FALSE(window->HasBackColor());
    const QImage look = window->grab().toImage();
    testsupport::SaveForInspection(look, "translate_window_buttons", 2);
    const QRgb grey = qRgb(0xED, 0xED, 0xED);
    // Left of the Open button (80 x 22 at 440, 12) and between the buttons' boxes and the
    // window's edge: the window itself.
    EXPECT_EQ(look.pixel(430, 20), grey);
    // The button's own corners, outside its rounded box: the grey the kit paints around it.
    for (UI_Button* button : {&window->OpenLangPushButton(), &window->SaveLangPushButton()}) {
        const QImage own = button->grab().toImage();
        EXPECT_EQ(own.pixel(0, 0), grey) << button->Name();
        EXPECT_EQ(own.pixel(own.width() - 1, 0), grey) << button->Name();
    }
}

// A translator's 2,000-character caption for every key: the editor opens, paints, checks,
// saves and closes, with no failure reported, and its Save button stays inside the window.
TEST_F(TranslateWindowTest, CaptionsOf2000CharactersForEveryKeyBreakNothing) {
    std::vector<std::string> reported;
    auto previous = platform::SetExceptionReport(
        [&](const std::exception& failure) { reported.push_back(failure.what()); });
    window->Close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string longCaption(2000, 'W');
    Language::LangList.emplace();
    for (const char* key : {"Save", "Open", "File", "open xml file", "Twice", "Skin", "Tool",
                            "Credit", "Yes", "No", "OK", "Cancel"})
        (*Language::LangList)[key] = longCaption;
    window = &Translate_Window::Instance();
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Right edge kept at 440 + 80 = 520; the left edge no nearer the window's edge than the
    // 20 pixels of the leftmost controls: 520 - 20 = 500 wide, the caption in the help tag.
    UI_Button& save = window->SaveLangPushButton();
    EXPECT_EQ(save.Caption(), longCaption);
    EXPECT_EQ(save.Left(), 20);
    EXPECT_EQ(save.Width(), 500);
    EXPECT_EQ(save.HelpTag(), longCaption);
    const QImage look = window->grab().toImage();
    testsupport::SaveForInspection(look, "translate_window_long_captions", 1);
    EXPECT_EQ(save.grab().width(), 500);

    Translate(8, "Das Werkzeug");  // drops the product name and both "%": warnings
    EXPECT_FALSE(dialogs->shown.empty());
    const std::filesystem::path saved = Save("Lang", "long.lng");
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_TRUE(window->Close());
    EXPECT_TRUE(reported.empty()) << reported.front();
    platform::SetExceptionReport(std::move(previous));
}

TEST_F(TranslateWindowTest, HeaderTranslationCellsAreNeverEdited) {
    EXPECT_TRUE(List().CellClick.Raise(0, kTranslation, 1, 1));
    EXPECT_TRUE(List().CellClick.Raise(6, kTranslation, 1, 1));
    EXPECT_NE(List().CellType(6, kTranslation), Listbox::kTypeEditable);
    EXPECT_FALSE(List().CellClick.Raise(2, kTranslation, 1, 1));
    EXPECT_EQ(List().CellType(2, kTranslation), Listbox::kTypeEditable);
    EXPECT_FALSE(List().CellClick.Raise(2, 1, 1, 1));
}

TEST_F(TranslateWindowTest, TabGoesToTheNextKeyRowAndStopsAtTheLast) {
    List().CellClick.Raise(5, kTranslation, 1, 1);
    EXPECT_TRUE(List().CellKeyDown.Raise(5, kTranslation, kTab));
    EXPECT_EQ(List().CellType(7, kTranslation), Listbox::kTypeEditable);  // header 6 skipped
    EXPECT_NE(List().CellType(6, kTranslation), Listbox::kTypeEditable);
    EXPECT_TRUE(List().CellKeyDown.Raise(12, kTranslation, kTab));  // the last row
    EXPECT_TRUE(List().CellKeyDown.Raise(3, 1, kTab));              // not the translation
    EXPECT_FALSE(List().CellKeyDown.Raise(3, kTranslation, "a"));
    EXPECT_TRUE(window->TextHasChanged());
}

// As the user meets it, with the real message boxes: a translation that the checks warn about,
// Tab, OK on each warning; the next row's cell is then being edited, with the keyboard, and
// what is typed lands in it.
TEST_F(TranslateWindowTest, AfterTheWarningsOfATabTheNextCellIsEditedAndTakesTheKeys) {
    std::unique_ptr<platform::Dialogs> scripted =
        platform::SetDialogs(std::make_unique<platform::QtDialogs>());
    const auto putBack = qScopeGuard([&] { platform::SetDialogs(std::move(scripted)); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::vector<std::string> warned;
    // Answers every box the Tab brings up, one after another, as a user clicking OK.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&warned] {
        auto* box = dynamic_cast<platform::MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!box)
            return;
        warned.push_back(box->TextView().toPlainText().toStdString());
        for (QPushButton* b : box->findChildren<QPushButton*>()) {
            if (b->text() == "OK")
                b->click();
        }
    });
    answer.start();
    List().CellClick.Raise(8, kTranslation, 1, 1);  // Tool: "Malvoren Tool opens %1 and %2"
    ASSERT_TRUE(List().Editing());
    QTest::keyClicks(QApplication::focusWidget(), "Skin Malvoren Tool");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(warned.size(), 2u) << "the word Skin and the placeholders";
    EXPECT_EQ(Cell(8, kTranslation), "Skin Malvoren Tool");
    // The activation comes back to the window only after the next key row's editor opened:
    // then the editor has the keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(List().Editing());
    EXPECT_TRUE(List().isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(QApplication::focusWidget(), &List());
    // Another window (a late box, another program) takes the activation a while: the cell is
    // still edited when the window has it again.
    QWidget elsewhere;
    elsewhere.setGeometry(10, 10, 50, 50);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_TRUE(List().Editing());
    elsewhere.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(List().Editing());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(List().isAncestorOf(focus)) << focus->metaObject()->className();
    EXPECT_NE(focus, &List());
    QTest::keyClicks(focus, "abc");
    QTest::keyClick(focus, Qt::Key_Return);
    // Return ends the editing from the loop's next turn.
    EXPECT_TRUE(testsupport::WaitUntil([this] { return Cell(9, kTranslation) == "abc"; }));
    answer.stop();
}

// The real message boxes, and a save dialog answered at once.
class RealBoxes : public platform::QtDialogs {
public:
    std::optional<std::string> savePath;
    std::vector<platform::FileDialogSpec> saveRequests;
    std::optional<std::string> GetSaveFile(const platform::FileDialogSpec& spec) override {
        saveRequests.push_back(spec);
        return savePath;
    }
};

// A window with a menu bar, as the program's main window, which would own any box that names
// no owner.
class StandInMainWindow : public platform::Window {
public:
    platform::MenuItem tree;

protected:
    void Layout() override {
        tree.Append(std::make_unique<platform::MenuItem>("&File", "FileMenu"));
        SetMenuBar(tree);
        SetLeft(20);
        SetTop(20);
        SetWidth(560);
        SetHeight(376);
    }
};

// As a translator typing fast meets them, with the real boxes over a main window: after OK on
// the editor's own boxes the keyboard is back in the editor, in the field the editor names
// (the cell the editing moved on to; the language name), without a click; what is typed next
// lands there. A Save pressed while a cell is edited ends the editing, and once its warnings
// are answered the file is saved with what was typed.
TEST_F(TranslateWindowTest, AfterTheEditorsBoxesTheKeyboardIsBackInTheField) {
    auto* real = new RealBoxes;
    std::unique_ptr<platform::Dialogs> scripted =
        platform::SetDialogs(std::unique_ptr<platform::Dialogs>(real));
    const auto putBack = qScopeGuard([&] { platform::SetDialogs(std::move(scripted)); });
    auto* main = new StandInMainWindow;
    const auto closeMain = qScopeGuard([main] { main->Close(); });
    main->Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::vector<std::string> boxes;
    std::vector<QWidget*> owners;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<platform::MessageDialogWindow*>(QApplication::activeModalWidget());
        // Answered as with the keyboard: once the box has it, which the platform hands it at a
        // later turn of the loop than the one that shows it.
        if (!box || !box->isVisible() || QGuiApplication::focusWindow() != box->windowHandle())
            return;
        boxes.push_back(box->TextView().toPlainText().toStdString());
        owners.push_back(box->parentWidget());
        box->Button(platform::DialogButton::Action)->click();
    });
    answer.start();
    const auto typedKeys = [](const char* text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    };

    // A check warning as the Tab moves on: the next key row's cell has the keys.
    List().CellClick.Raise(8, kTranslation, 1, 1);  // Tool: "Malvoren Tool opens %1 and %2"
    ASSERT_TRUE(List().Editing());
    typedKeys("Skin Malvoren Tool");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(boxes.size(), 2u) << "the word Skin and the placeholders";
    EXPECT_TRUE(testsupport::WaitUntil([this] { return window->isActiveWindow(); }))
        << "the main window took the keyboard";
    ASSERT_TRUE(List().Editing());
    EXPECT_TRUE(List().isAncestorOf(QApplication::focusWidget()));
    typedKeys("abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitUntil([this] { return Cell(9, kTranslation) == "abc"; }));
    // Message(13) holds a "\n" that "abc" lacks: its warning too.
    EXPECT_TRUE(testsupport::WaitUntil([&boxes] { return boxes.size() == 3; }));

    // The language name asked for: the name field has the keys.
    boxes.clear();
    window->SaveLangPushButton_Action();
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a language name"});
    EXPECT_TRUE(testsupport::WaitUntil([this] { return window->isActiveWindow(); }))
        << "the main window took the keyboard";
    EXPECT_EQ(QApplication::focusWidget(), &window->LangEditField());
    typedKeys("Deutsch");
    EXPECT_EQ(window->LangEditField().Text(), "Deutsch");

    // Save pressed with the mouse while a cell is edited: its warning, OK, then the save.
    boxes.clear();
    real->savePath = (folder / "de.lng").string();
    List().CellClick.Raise(7, kTranslation, 1, 1);  // Skin: "Skin"
    ASSERT_TRUE(List().Editing());
    typedKeys("Haut");
    // The button takes no focus: its press ends no editing, and what ends it is the save.
    QTest::mousePress(&window->SaveLangPushButton(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, 10));
    EXPECT_TRUE(boxes.empty());
    QTest::mouseRelease(&window->SaveLangPushButton(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(10, 10));
    EXPECT_TRUE(
        testsupport::WaitUntil([this] { return std::filesystem::exists(folder / "de.lng"); }));
    answer.stop();
    EXPECT_EQ(boxes.size(), 1u) << "the word Skin";
    EXPECT_EQ(real->saveRequests.size(), 1u);
    EXPECT_NE(testsupport::ReadAll(folder / "de.lng").find("Skin=Haut"), std::string::npos);
    EXPECT_FALSE(window->TextHasChanged());
    // Every box was the editor's.
    for (QWidget* owner : owners)
        EXPECT_EQ(owner, window.data());
}

TEST_F(TranslateWindowTest, RowColoursBeforeAndAfterASave) {
    Translate(2, "fILE");  // File: the English but for case
    Translate(5, "Deux");
    EXPECT_EQ(RowColor(0), translatetable::kHeaderColor);
    EXPECT_EQ(RowColor(2), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(RowColor(3), std::nullopt);
    EXPECT_EQ(RowColor(5), std::nullopt);
    Save("Français", "fr.lng");
    ASSERT_TRUE(window->FileOpened());
    EXPECT_EQ(RowColor(0), translatetable::kHeaderColor);
    EXPECT_EQ(RowColor(2), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(RowColor(3), translatetable::kMissingColor);
    EXPECT_EQ(RowColor(11), std::nullopt);  // no English text
    EXPECT_EQ(RowColor(5), std::nullopt);
}

TEST_F(TranslateWindowTest, ChecksWarnInOrderWhenTheEditingEnds) {
    Translate(8, "ouvre %1 Skin");  // Tool: "Malvoren Tool opens %1 and %2"
    Translate(7, "Peau \\n %");     // Skin: "Skin"
    EXPECT_EQ(dialogs->shown,
              (std::vector<std::string>{
                  "The translated text needs to have the same amount of \"Malvoren Tool\" "
                  "strings as the original text.\n1 missing.",
                  "The translated text needs to have the same amount of \"Skin\" strings as "
                  "the original text.\n1 missing.",
                  "The translated text needs to have the same amount of new lines: \"\\n\" as "
                  "the original text.\n-1 missing.",
                  "The translated text needs to have the same amount of variables: \"%...\" as "
                  "the original text.\n-1 missing."}));
    dialogs->shown.clear();
    Translate(10, "Traduit par Vantok");
    Translate(2, "");  // an emptied cell is not checked
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"You must put your name or nickname instead of Vantok"});
}

TEST_F(TranslateWindowTest, NameFieldRetitlesTheTranslationColumn) {
    window->LangEditField().SetText("   ");
    EXPECT_EQ(List().Heading(2), "...");
    window->LangEditField().SetText(" Klingon");
    EXPECT_EQ(List().Heading(2), " Klingon");
    EXPECT_FALSE(window->TextHasChanged());
}

TEST_F(TranslateWindowTest, SaveWritesEveryRowAndAddsTheExtension) {
    Translate(2, "fichier");
    Translate(3, "Ouvrir un fichier xml local");
    const std::filesystem::path asked = Save(" Français ", "francais");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].suggestedName, " Français .lng");
    EXPECT_EQ(dialogs->saveRequests[0].filter, "lng");
    EXPECT_FALSE(std::filesystem::exists(asked));
    EXPECT_EQ(testsupport::ReadAll(folder / "francais.lng"),
              "[Lang=Français]\n"
              "; Menus\n"
              "File=Fichier\n"  // "File" is capitalised: so is the first word
              "open XML file=Ouvrir un fichier XML local\n"
              "  Spaced key = Spaced English  \n"  // untranslated: the English as given
              "Twice=First\n"
              "[Dialogs]\n"
              "Skin=Skin\n"
              "Tool=Malvoren Tool opens %1 and %2\n"
              "Message(13)=Line one\\nLine two\n"
              "Credit=Translated by Vantok\n"
              " [Not a section]=\n"
              "[Unclosed=\n");
    EXPECT_TRUE(window->FileOpened());
    EXPECT_FALSE(window->TextHasChanged());
}

// The shipped reference's messages that are joined to the text around them: saved untranslated,
// each keeps its blanks, or the language file glues words together in every box it shows.
struct BlankMessageCase {
    const char* name;
    const char* line;  // the saved line, as the reference gives it
};
const BlankMessageCase kBlankMessages[] = {
    // clang-format off
    {"Message4LeadingBlank",   "Message(4)= when Reading the input file"},
    {"Message7BothEnds",       "Message(7)= on line "},
    {"Message9LeadingBlank",   "Message(9)= is the selected font.\\nYou don't have that font installed on "
                               "your computer, you need to change the font."},
    {"Message14LeadingBlank",  "Message(14)= Or you don't have enough free memory available."},
    {"Message23LeadingBlank",  "Message(23)= is the selected font.\\nYou don't have that font installed on "
                               "your computer, you need to change the font."},
    {"Message25LeadingBlank",  "Message(25)= of this application is available for download."},
    // clang-format on
};

class ShippedReferenceSaveTest : public TranslateWindowTest,
                                 public ::testing::WithParamInterface<BlankMessageCase> {
protected:
    ShippedReferenceSaveTest() {
        reference = std::filesystem::path(MALVOREN_SOURCE_DIR) / "resources" / "en.lng";
    }
};

TEST_P(ShippedReferenceSaveTest, AnUntranslatedMessageIsSavedAsItsEnglishByteForByte) {
    const std::string line = GetParam().line;
    const std::string key = line.substr(0, line.find('=') + 1);
    const std::filesystem::path saved = Save("Klingon", "klingon.lng");
    std::vector<std::string> found;
    std::istringstream text(testsupport::ReadAll(saved));
    for (std::string l; std::getline(text, l);) {
        if (l.rfind(key, 0) == 0)
            found.push_back(l);
    }
    EXPECT_EQ(found, std::vector<std::string>{line});
}
INSTANTIATE_TEST_SUITE_P(Save, ShippedReferenceSaveTest, ::testing::ValuesIn(kBlankMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's folder may not be the user's to write (an installed copy): Save starts in the
// user's own language folder, made for it, and the settings offer the saved file at once.
TEST_F(TranslateWindowTest, SaveStartsInTheUsersLanguageFolderAndTheSettingsOfferItAtOnce) {
    ASSERT_FALSE(std::filesystem::exists(own));
    Language::SearchAvailableLang();
    ASSERT_TRUE(Language::AvailableLang.empty());
    Translate(2, "Bestand");
    Save("Nederlands", "data/Malvoren Tool/Languages/Nederlands.lng");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].initialFolder, own.string());
    EXPECT_TRUE(std::filesystem::is_directory(own));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(Language::AvailableLang,
              std::vector<std::string>{"Nederlands*" + (own / "Nederlands.lng").string()});
}

// A data folder that cannot hold the user's language folder (here a file stands where a folder
// should, which stops root as well): Save says so and where the dialog opens instead, and the
// language saved there is offered at once, though no listed folder holds it.
TEST_F(TranslateWindowTest, UnwritableLanguageFolderIsSaidAndTheLanguageSavedElsewhereOffered) {
    const std::filesystem::path blocked = folder.Write("data file", "not a folder");
    ScopedEnv blockedData{"XDG_DATA_HOME", blocked.string()};
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home);
    ScopedEnv homeEnv{"HOME", home.string()};
    Translate(2, "Bestand");
    const std::filesystem::path saved = Save("Nederlands", "home/Nederlands.lng");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0], "Your language folder " + blocked.string() +
                                     "/Malvoren Tool/Languages cannot be written (Not a "
                                     "directory).\nThe language is saved in " +
                                     home.string() +
                                     " instead, or where you choose; the list of languages "
                                     "offers it until the tool quits.");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].initialFolder, home.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    EXPECT_EQ(Language::AvailableLang, std::vector<std::string>{"Nederlands*" + saved.string()});
    // Listed again by a later listing of this run, once.
    Language::AvailableLang.clear();
    Language::SearchAvailableLang();
    EXPECT_EQ(Language::AvailableLang, std::vector<std::string>{"Nederlands*" + saved.string()});
}

TEST_F(TranslateWindowTest, BlankNameAsksForOneAndWritesNothing) {
    window->LangEditField().SetText("  ");
    window->SaveLangPushButton_Action();
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{"Please enter a language name"});
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_FALSE(window->FileOpened());
}

TEST_F(TranslateWindowTest, FailedSaveIsReportedAndLosesNothing) {
    const std::filesystem::path target = folder.Write("fr.lng", "[Lang=Old]\nFile=Vieux\n");
    Translate(2, "Fichier");
    platform::ScopedWriteFault fault({1, platform::WriteFaultStage::Write, ENOSPC, {}});
    Save("Français", "fr.lng");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].find("Unable to save the language file"), std::string::npos);
    EXPECT_NE(dialogs->shown[0].find("No space left on device"), std::string::npos);
    EXPECT_EQ(testsupport::ReadAll(target), "[Lang=Old]\nFile=Vieux\n");
    EXPECT_FALSE(window->FileOpened());
    EXPECT_TRUE(window->TextHasChanged());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              3);  // the resources and data folders and the old file: no temporary file left
}

TEST_F(TranslateWindowTest, OpenReadsACrLfFileIntoTheTable) {
    Translate(7, "Skin typed before opening");
    const std::filesystem::path file = folder.Write(
        "de.lng",
        "[Lang=Deutsch]\r\nFILE=Datei\r\nOpen XML File=XML-Datei öffnen\r\nUnknown=x\r\n"
        "\r\nTwice= Zwei =ignored\r\n");
    dialogs->QueueOpenFile(file.string());
    window->OpenLangPushButton_Action();
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->openRequests[0].title, "Select a language file");
    EXPECT_EQ(dialogs->openRequests[0].initialFolder, own.string());
    EXPECT_EQ(window->LangEditField().Text(), "Deutsch");
    EXPECT_EQ(List().Heading(2), "Deutsch");
    EXPECT_EQ(Cell(2, kTranslation), "Datei");
    EXPECT_EQ(Cell(3, kTranslation), "XML-Datei öffnen");
    EXPECT_EQ(Cell(5, kTranslation), " Zwei ");
    EXPECT_EQ(Cell(7, kTranslation), "");
    EXPECT_TRUE(window->FileOpened());
    EXPECT_TRUE(window->TextHasChanged());  // opening is no edit, nor does it clear one
    EXPECT_TRUE(dialogs->shown.empty());
}

// A file saved untranslated holds the English as the reference gives it, blanks and all;
// opened again, such a row is marked as the English, as every other untranslated row is.
TEST_F(TranslateWindowTest, ASavedUntranslatedRowOpensBackAsTheEnglish) {
    const std::filesystem::path saved = Save("Klingon", "klingon.lng");
    dialogs->QueueOpenFile(saved.string());
    window->OpenLangPushButton_Action();
    EXPECT_EQ(Cell(4, kTranslation), " Spaced English  ");
    EXPECT_EQ(RowColor(4), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(Cell(2, kTranslation), "File");
    EXPECT_EQ(RowColor(2), translatetable::kSameAsEnglishColor);
}

// The Open button does not take the focus, also not by a click: after the dialog the focus
// is where it was, so that Return or Space do not open the dialog again.
TEST_F(TranslateWindowTest, ClickingOpenLeavesTheFocusWhereItWas) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->LangEditField().SetFocus();
    ASSERT_EQ(window->Focus(), &window->LangEditField());
    UI_Button& open = window->OpenLangPushButton();
    EXPECT_FALSE(open.AcceptFocus());
    dialogs->QueueOpenFile(std::nullopt);
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, open.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&open, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, open.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&open, &release);
    EXPECT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(window->Focus(), &window->LangEditField());
}

TEST_F(TranslateWindowTest, UnreadableFileIsReportedAndTheTableKept) {
    Translate(2, "Fichier");
    dialogs->QueueOpenFile((folder / "missing.lng").string());
    window->OpenLangPushButton_Action();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].find("Unable to open the language file"), std::string::npos);
    EXPECT_EQ(Cell(2, kTranslation), "Fichier");
    EXPECT_FALSE(window->FileOpened());
}

TEST_F(TranslateWindowTest, ClosingAsksOnlyAfterAnEdit) {
    const std::string question =
        "You have changed some values without saving them.\n\nDo you really want to close "
        "the window?";
    Translate(2, "Fichier");
    dialogs->QueueButton(platform::DialogButton::Cancel);  // "No"
    EXPECT_FALSE(window->Close());
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].message, question);
    EXPECT_EQ(dialogs->dialogs[0].actionCaption, "Yes");
    EXPECT_EQ(dialogs->dialogs[0].cancelCaption, "No");
    // No title: a blank, since an empty one shows the tool's name.
    EXPECT_EQ(dialogs->dialogs[0].title, " ");
    // Return answers "No": the key that ends most typing must not throw the edits away.
    EXPECT_EQ(dialogs->dialogs[0].defaultButton, platform::DialogButton::Cancel);
    // The editor's own question, over the editor, not the main window's.
    EXPECT_EQ(dialogs->dialogs[0].owner, window.data());
    EXPECT_EQ(Cell(2, kTranslation), "Fichier");  // the edit stays
    // Unanswered, the question takes its default: the window stays, with the edit.
    EXPECT_FALSE(window->Close());
    EXPECT_EQ(Cell(2, kTranslation), "Fichier");
    ASSERT_EQ(dialogs->dialogs.size(), 2u);
    Save("Français", "fr.lng");
    EXPECT_TRUE(window->Close());
    EXPECT_EQ(dialogs->dialogs.size(), 2u);  // no question once saved
}

TEST_F(TranslateWindowTest, QuittingAsksTooAndYesLetsItClose) {
    Translate(2, "Fichier");
    dialogs->QueueButton(platform::DialogButton::Action);  // "Yes"
    EXPECT_TRUE(platform::CloseAllWindows(nullptr));
    EXPECT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_TRUE(window->IsClosed());
}

// SIGTERM while the close question waits over the editor: the quit answers the question as its
// close box would ("No"), ends the editor's loop and closes every window, the main window
// included, past the editor's refusal. The question the user had before them goes to standard
// error once, not once for each step of the quit that closes the editor.
TEST_F(TranslateWindowTest, AStopSignalOverTheCloseQuestionSaysItOnce) {
    const std::string question =
        "You have changed some values without saving them.\n\nDo you really want to close "
        "the window?";
    Translate(2, "Fichier");
    std::unique_ptr<platform::Dialogs> scripted =
        platform::SetDialogs(std::unique_ptr<platform::Dialogs>(new RealBoxes));
    auto* main = new StandInMainWindow;
    main->Show();
    int ended = -1;
    App::ProcessEnder ender = App::SetProcessEnder([&ended](int status) { ended = status; });
    App::WindowCloser closer =
        App::SetWindowCloser([main] { return platform::CloseAllWindows(main); });
    std::ostringstream err;
    std::streambuf* const errBefore = std::cerr.rdbuf(err.rdbuf());
    const auto putBack = qScopeGuard([&] {
        std::cerr.rdbuf(errBefore);
        platform::ClearStopSignal();
        App::SetProcessEnder(std::move(ender));
        App::SetWindowCloser(std::move(closer));
        platform::SetDialogs(std::move(scripted));
        if (!main->IsClosed())
            main->Close();
    });
    std::vector<std::string> shown;
    QString title;
    QTimer signal;
    signal.setInterval(0);
    QObject::connect(&signal, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<platform::MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        signal.stop();
        shown.push_back(box->TextView().toPlainText().toStdString());
        title = box->windowTitle();
        // As the signal's watcher does, from the loop of the box.
        platform::NoteStopSignal(SIGTERM);
        App::Quit(0);
    });
    // The user presses the editor's close box from within its own loop.
    QTimer::singleShot(0, window, [&] {
        signal.start();
        window->Close();
    });
    window->ShowModalWithin(main);
    std::cerr.rdbuf(errBefore);
    EXPECT_EQ(shown, std::vector<std::string>{question});
    EXPECT_EQ(title, " ");  // the title bar of the real box shows nothing
    EXPECT_EQ(ended, 128 + SIGTERM);
    EXPECT_TRUE(main->IsClosed());
    const std::string said = err.str();
    int times = 0;
    for (auto at = said.find(question); at != std::string::npos; at = said.find(question, at + 1))
        ++times;
    EXPECT_EQ(times, 1) << said;
    // Its title shows nothing: the question stands at the start of its line, with no " : ".
    const std::size_t at = said.find(question);
    EXPECT_TRUE(at == 0 || (at != std::string::npos && said[at - 1] == '\n')) << said;
    EXPECT_EQ(said.find(" : "), std::string::npos) << said;
    EXPECT_EQ(Cell(2, kTranslation), "Fichier");  // refused: the edit stays
}

TEST_F(TranslateWindowTest, SavedFileIsListedAndLoadedByTheLanguageLoader) {
    Translate(2, "Datei");
    // Saving lists the languages again: the file is offered without another listing.
    Save("Deutsch", "resources/Languages/Deutsch");
    ASSERT_EQ(Language::AvailableLang.size(), 1u);
    EXPECT_EQ(Language::AvailableLang[0],
              "Deutsch*" + (resources / "Languages" / "Deutsch.lng").string());
    INI_Read_Write::Lang = "deutsch";
    Language::LoadLanguage();
    EXPECT_EQ(Language::Lng("File"), "Datei");
    EXPECT_EQ(Language::Lng("Skin"), "Skin");  // untranslated rows carry the English
    EXPECT_EQ(Language::Message(13), "Line one\nLine two");
}

}  // namespace
