/*
 * Test support for the main window: RecordingMainWindow overrides handlers to log their names,
 * snapshot state at open and close, count reanalyses and checks, or throw on demand, and then
 * mostly forwards to MainWindow. MainWindowFixture points the app, config, home and data folders
 * into a temp folder and turns on offline mode in its constructor. It then builds the window at
 * SetUp or on each Open, and on TearDown it closes, hides and deletes that window. Free helpers
 * write a skin XML with a PNG beside it and write language files. Others run an action inside an
 * event loop and return its exit status, or check every menu bar title.
 */
#include "windows/support/main_window_fixture.h"

#include "app/app.h"
#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/sarvelin.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "platform/widgets/pagepanel.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/window.h"
#include "support/busy_machine.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// Counts exact matches in the log, so Event_Open can snapshot how many width edits came before the
// window opened.
int RecordingMainWindow::Count(const std::string& handler) const {
    return static_cast<int>(std::count(log.begin(), log.end(), handler));
}

void RecordingMainWindow::ShowToolTip(const std::string& text, platform::Control& control,
                                      std::int32_t position) {
    // The page panel's value is taken at the moment of the tip, so a test can tell which page was
    // showing when the bubble appeared.
    bubbles.push_back({text, &control, PagePanel1().Value()});
    MainWindow::ShowToolTip(text, control, position);
}

void RecordingMainWindow::Resize_Skin_CheckBox_Action() {
    log.push_back("Resize_Skin_CheckBox_Action");
    MainWindow::Resize_Skin_CheckBox_Action();
}

void RecordingMainWindow::ScaleCheckbox_Action() {
    log.push_back("ScaleCheckbox_Action");
    MainWindow::ScaleCheckbox_Action();
}

void RecordingMainWindow::Width_Output_EditField_TextChange() {
    log.push_back("Width_Output_EditField_TextChange");
    MainWindow::Width_Output_EditField_TextChange();
}

void RecordingMainWindow::Height_Output_EditField_TextChange() {
    log.push_back("Height_Output_EditField_TextChange");
    MainWindow::Height_Output_EditField_TextChange();
}

void RecordingMainWindow::PagePanel1_Change() {
    log.push_back("PagePanel1_Change");
    MainWindow::PagePanel1_Change();
}

void RecordingMainWindow::Breadcrumbs_Action(std::int32_t index, const std::string& caption) {
    log.push_back("Breadcrumbs_Action");
    MainWindow::Breadcrumbs_Action(index, caption);
}

void RecordingMainWindow::Border_Color_EditField_Open() {
    // Read before the base opens the picker, so the counts describe the window as the picker found
    // it.
    controlsAtPickerOpen = ControlCount();
    borderBoxSeenByPicker = FindControl("Border_Checkbox") != nullptr;
    MainWindow::Border_Color_EditField_Open();
}

std::optional<Variables::Analysis> RecordingMainWindow::OpenXML(
    const platform::FolderItem* item, std::shared_ptr<const Variables::SkinSnapshot> skin,
    Variables::BrowserStyle style) {
    // Only a call made while a job runs counts as a reanalysis, and only such a call can throw, so
    // the first analysis always goes through.
    if (JobRunning()) {
        ++reanalyses;
        if (failReanalysis)
            throw std::runtime_error("disk gone");
    }
    return MainWindow::OpenXML(item, std::move(skin), style);
}

// The base Check is never called: tests only count the call and can make it throw.
void RecordingMainWindow::Check() {
    ++checks;
    if (failInCheck)
        throw std::runtime_error("no network card");
}

void RecordingMainWindow::Event_Open() {
    opened = true;
    // Taken before the base Event_Open runs, so these show the values the window had on entering
    // its open handler.
    simpleTickedAtOpen = Resize_Skin_CheckBox().Value();
    scaleTickedAtOpen = ScaleCheckbox().Value();
    widthTextChangesAtOpen = Count("Width_Output_EditField_TextChange");
    pageStepAtOpen = Sarvelin1().PageStep;
    MainWindow::Event_Open();
}

void RecordingMainWindow::Event_Close() {
    // Read before the base close, which may end the job.
    jobRunningAtClose = JobRunning();
    MainWindow::Event_Close();
}

std::string Skin(const TempFolder& folder, const std::string& name, int width, int height,
                 const std::string& extra) {
    // The size and the extra text land in the root element, e.g. width 100, height 50 and extra ""
    // give an empty skin of 100 x 50.
    const fs::path xml =
        folder.Write(name, "<?xml version=\"1.0\"?>\n<skin name=\"T\" version=\"7\" width=\"" +
                               std::to_string(width) + "\" height=\"" + std::to_string(height) +
                               "\">\n" + extra + "</skin>\n");
    // A gray 8 x 8 PNG with the same stem, e.g. a.xml gets a.png beside it.
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    bitmap.save(QString::fromStdString(fs::path(xml).replace_extension(".png").string()), "PNG");
    return xml.string();
}

MainWindowFixture::MainWindowFixture(Opening opening)
    : m_opening(opening) {
    // Every folder the program derives from these variables falls under temp, and MALVOREN_OFFLINE
    // is set to "1".
    state.SetEnv("MALVOREN_APP_DIR", temp.Path().string());
    state.SetEnv("XDG_CONFIG_HOME", (temp / "cfg").string());
    state.SetEnv("HOME", temp.Path().string());
    state.SetEnv("XDG_DATA_HOME", (temp / "data").string());
    state.SetEnv("MALVOREN_OFFLINE", "1");
    state.SetEnv("MALVOREN_RESOURCES_DIR", std::string(MALVOREN_SOURCE_DIR) + "/resources");
}

// With Opening other than AtSetUp the window is not built here and the test calls Open or Build
// itself.
void MainWindowFixture::SetUp() {
    FileTypes1::Initialize();
    // The settings file is written only with the date of the last update check.
    INI_Read_Write::LastCheck = platform::DateTime{2026, 12, 1, 9, 0, 0};
    fs::create_directories(temp / "cfg");
    if (m_opening == Opening::AtSetUp)
        Build();
}

void MainWindowFixture::TearDown() {
    // The modal hook is cleared before the windows close.
    platform::Window::SetModalHook({});
    CloseWindows(w.data());
    // Hidden first, as the program hides every window before it goes: the control that has the
    // keyboard then tells the window it lost it while the window is whole.
    if (w)
        w->hide();
    // Deleting a null QPointer's data is a no-op; posted deferred deletes are then flushed so no
    // object outlives the test.
    delete w.data();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

RecordingMainWindow& MainWindowFixture::Build() {
    // Any earlier window is deleted first, so each call yields a fresh one.
    delete w.data();
    w = new RecordingMainWindow;
    w->Build();
    return *w;
}

RecordingMainWindow& MainWindowFixture::Open(const std::optional<std::string>& settings) {
    // The config folder is wiped, so a settings string of nullopt opens with no Config.ini at all;
    // the path written matches ConfigFile().
    delete w.data();
    fs::remove_all(temp / "cfg");
    if (settings) {
        fs::create_directories(ConfigFile().parent_path());
        temp.Write("cfg/Malvoren Tool/Config.ini", *settings);
    }
    ResetState();
    notices.clear();
    dialogs->shown.clear();
    return Build();
}

std::string MainWindowFixture::Skin(const std::string& name, int width, int height,
                                    const std::string& extra) const {
    return testsupport::Skin(temp, name, width, height, extra);
}

void MainWindowFixture::ChooseInput(const std::string& input) {
    // The dialog answer is queued before the button is pressed, since the button's action asks for
    // the file.
    dialogs->QueueOpenFile(input);
    w->Input_Button_Action();
}

void MainWindowFixture::PrepareSimple(const std::string& input, const std::string& width,
                                      const std::string& height) {
    ChooseInput(input);
    fs::create_directories(temp / "out");
    w->OutputXML_EditField().SetText((temp / "out" / "out.xml").string());
    // Free sizes: "Keep Skin in scale" would derive the height from the width.
    w->ScaleCheckbox().SetValue(false);
    w->Width_Output_EditField().SetText(width);
    w->Height_Output_EditField().SetText(height);
    // Ticked last, after both sizes are in place.
    w->Resize_Skin_CheckBox().SetValue(true);
}

void MainWindowFixture::FinishJob() {
    // At most 200 event-loop passes; a job still running after them fails the test.
    for (int i = 0; i < 200 && w->JobRunning(); ++i)
        QCoreApplication::processEvents();
    ASSERT_FALSE(w->JobRunning());
}

int MainWindowFixture::StatusAfter(const std::function<void()>& act) {
    // Timers parented to this object die with it when the call returns, so none left pending can
    // fire during a later test.
    QObject context;  // the timers below go with it
    const auto previousQuit = platform::SetQuitHandler([] { App::Quit(App::kExitOk); });
    const auto previousCloser = App::SetWindowCloser([this, &context] {
        // A refused close ends the loop with 99, and the timer at 664 ends it with 98 after
        // kBusyMachineWait; otherwise the status is whatever code the quit path gives.
        if (platform::CloseAllWindows(w.data()))
            return true;
        // The quit stops at the refusal and the loop goes on: the test has its answer.
        QTimer::singleShot(0, &context, [] { QCoreApplication::exit(99); });
        return false;
    });
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    // Turned off so that closing the last window does not end the loop by itself; it is restored
    // after the loop along with the closer and quit handler.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Runs on the loop's first turn, once exec has started.
    QTimer::singleShot(0, &context, act);
    QTimer::singleShot(kBusyMachineWait, &context, [] { QCoreApplication::exit(98); });
    const int status = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    App::SetWindowCloser(previousCloser);
    platform::SetQuitHandler(previousQuit);
    return status;
}

void MainWindowFixture::WriteTestishLanguage(const std::vector<std::string>& keys) const {
    std::string lng = "[Lang=Testish]\n";
    // Key "Title" becomes the line "Title=T-Title".
    for (const std::string& key : keys)
        lng += key + "=T-" + key + "\n";
    temp.Write("testish.lng", lng);
}

void MainWindowFixture::WriteUserLanguage(const std::string& name,
                                          const std::string& caption) const {
    std::ifstream english(std::string(MALVOREN_SOURCE_DIR) + "/resources/Languages/English.lng");
    std::string lng = "[Lang=" + name + "]\n";
    std::string line;
    int texts = 0;
    // Every key in the shipped English file gets caption as its text.
    while (std::getline(english, line)) {
        const std::size_t equals = line.find('=');
        // Lines with no '=', section headers and ';' comments are skipped; an empty line has no
        // '=' and is dropped before front() is read.
        if (equals == std::string::npos || line.front() == '[' || line.front() == ';')
            continue;
        lng += line.substr(0, equals + 1) + caption + "\n";
        ++texts;
    }
    // An unreadable or missing English file yields no texts, and this throw reports it.
    if (texts == 0)
        throw std::runtime_error("no texts read from the shipped English language");
    fs::create_directories(temp / "data" / "Malvoren Tool" / "Languages");
    temp.Write("data/Malvoren Tool/Languages/" + name + ".lng", lng);
}

fs::path MainWindowFixture::ConfigFile() const {
    return temp / "cfg" / "Malvoren Tool" / "Config.ini";
}

std::string MainWindowFixture::Log() const {
    return ReadAll(temp / "Malvoren log.txt");
}

// For each title, in bar order: it must lie wholly inside the bar, and it must read in full or be
// cut to a prefix ending in an ellipsis.
void ExpectEachTitleOnTheBar(QMenuBar& bar, const std::vector<TitleReading>& titles) {
    const QList<QAction*> actions = bar.actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(titles.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* title = actions[i];
        const TitleReading& reading = titles[static_cast<std::size_t>(i)];
        const QString shown = title->text();
        SCOPED_TRACE("title " + std::to_string(i) + " reads \"" + shown.toStdString() + "\"");
        const QRect at = bar.actionGeometry(title);
        EXPECT_FALSE(at.isEmpty());
        EXPECT_TRUE(bar.rect().contains(at))
            << at.left() << "," << at.top() << " " << at.width() << " x " << at.height() << " in "
            << bar.width() << " x " << bar.height();
        if (!reading.cut) {
            EXPECT_EQ(shown, reading.whole);
        } else {
            // A cut title ends in U+2026 and shows more than the ellipsis alone.
            ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_GT(shown.size(), 1) << "some of the title shows";
            EXPECT_TRUE(reading.whole.startsWith(shown.chopped(1)));
            // Its help tag shows it whole.
            QHelpEvent help(QEvent::ToolTip, at.center(), bar.mapToGlobal(at.center()));
            QApplication::sendEvent(&bar, &help);
            QLabel* tip = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->inherits("QTipLabel"))
                    tip = qobject_cast<QLabel*>(top);
            }
            ASSERT_NE(tip, nullptr) << "no help tag";
            QString read = reading.whole;
            // Newlines the tip inserts are dropped from its text and '&' markers from the expected
            // one before comparing.
            EXPECT_EQ(tip->text().remove(QLatin1Char('\n')), read.remove(QLatin1Char('&')));
            QToolTip::hideText();
        }
        // The whole title stays reachable: a click opens its menu.
        QMenu* menu = title->menu();
        ASSERT_NE(menu, nullptr);
        // Clicking the title's centre must open its own menu as the active popup.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, at.center());
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        menu->hide();
        QCoreApplication::processEvents();
    }
    // Qt shows its "»" button when it moved any title into its menu.
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        EXPECT_TRUE(button->isHidden()) << "Qt's \"»\" menu shows";
}

}  // namespace testsupport
