#pragma once

#include "platform/ui/launcher.h"
#include "support/temp_folder.h"
#include "windows/main/main_window.h"
#include "windows/support/window_fixture.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;

namespace testsupport {

/// The main window with what tests look for recorded, and two failures a test can ask for.
class RecordingMainWindow : public MainWindow {
public:
    /// A bubble shown: its text, the control it points at, the page shown at that moment.
    struct Bubble {
        std::string text;
        platform::Control* control;
        std::int32_t page;
    };
    std::vector<Bubble> bubbles;

    /// The names of the recorded handlers in the order they ran (the method boxes' and the
    /// size fields' handlers, the page change and the step bar).
    std::vector<std::string> log;
    /// How often `handler` ran.
    int Count(const std::string& handler) const;

    /// What the build had done when the window's Open event began.
    bool opened = false;
    bool simpleTickedAtOpen = false;
    bool scaleTickedAtOpen = false;
    int widthTextChangesAtOpen = -1;
    std::int32_t pageStepAtOpen = 0;
    /// What existed when the border colour field opened.
    std::size_t controlsAtPickerOpen = 0;
    bool borderBoxSeenByPicker = false;

    /// The update checks that the opening ran; with `failInCheck` each one throws.
    int checks = 0;
    bool failInCheck = false;

    /// The re-reads of the skin while a job runs; with `failReanalysis` each one throws as no
    /// step of the job catches.
    int reanalyses = 0;
    bool failReanalysis = false;

    /// Whether the job ran when the last window's Close event began.
    inline static std::optional<bool> jobRunningAtClose;

    void ShowToolTip(const std::string& text, platform::Control& control,
                     std::int32_t position) override;
    void Resize_Skin_CheckBox_Action() override;
    void ScaleCheckbox_Action() override;
    void Width_Output_EditField_TextChange() override;
    void Height_Output_EditField_TextChange() override;
    void PagePanel1_Change() override;
    void Breadcrumbs_Action(std::int32_t index, const std::string& caption) override;
    void Border_Color_EditField_Open() override;
    std::optional<Variables::Analysis> OpenXML(
        const platform::FolderItem* item,
        std::shared_ptr<const Variables::SkinSnapshot> skin = nullptr,
        Variables::BrowserStyle style = Variables::BrowserStyle::Read) override;
    void Check() override;

protected:
    void Event_Open() override;
    void Event_Close() override;
};

/// Writes the skin `name` of width × height into `folder` with an 8 × 8 grey bitmap beside it
/// (the same name with ".png"); `extra` goes inside the skin element. Returns the skin's path.
std::string Skin(const TempFolder& folder, const std::string& name, int width, int height,
                 const std::string& extra = {});

/// A main window test: WindowState with the application's folder, the home folder and the
/// settings folder ("cfg") in a temporary folder, the shipped pictures, no network, scripted
/// dialogs and a recording launcher; the window is a RecordingMainWindow, built at set-up
/// unless the test opens it itself. The window still there at the end is deleted after every
/// other window of ours was closed.
class MainWindowFixture : public WindowFixture {
protected:
    enum class Opening { AtSetUp, ByTest };
    explicit MainWindowFixture(Opening opening = Opening::AtSetUp);

    void SetUp() override;
    void TearDown() override;

    /// Builds a new window over the state as it stands, after deleting the one before.
    RecordingMainWindow& Build();
    /// Opens a new window as a fresh start of the program would: the window before deleted,
    /// the state reset, `settings` as the content of the settings file (none without it), the
    /// notices and the shown messages cleared.
    RecordingMainWindow& Open(const std::optional<std::string>& settings);

    /// A skin in the temporary folder (see the free Skin()).
    std::string Skin(const std::string& name, int width, int height,
                     const std::string& extra = {}) const;
    /// Chooses `input` through the input "...".
    void ChooseInput(const std::string& input);
    /// Chooses `input` and prepares a "Simple" job into out/out.xml at free sizes (the scale
    /// box unticked).
    void PrepareSimple(const std::string& input, const std::string& width,
                       const std::string& height);
    /// Lets the started job run to its end.
    void FinishJob();
    /// Runs `act` from the application's loop with the quit the program installs (App::Quit, for
    /// the close box and the Quit command; it closes every window of ours, this window last),
    /// until a quit ends the loop: its status; 99 when a quit was tried and the window stayed
    /// open; 98 when nothing ended the loop within a bound made for a busy machine. The
    /// application's own loop, not a local one: only it clears the quit of an earlier test, so
    /// that the tests may also run in one process. Qt's quit on the last window closed is off
    /// meanwhile, so that only ours counts.
    int StatusAfter(const std::function<void()>& act);
    /// Writes the language file "testish.lng" that translates each of `keys` to "T-" + key.
    void WriteTestishLanguage(const std::vector<std::string>& keys) const;
    /// Writes the language `name` where the program lists the user's own languages (the data
    /// folder's "Malvoren Tool/Languages"): each text of the shipped English file, the menu
    /// titles among them, reads `caption`.
    void WriteUserLanguage(const std::string& name, const std::string& caption) const;

    /// The settings file and the job log.
    std::filesystem::path ConfigFile() const;
    std::string Log() const;

public:
    // Public, so that the cases of a table can reach them through the fixture.
    TempFolder temp;
    platform::ScopedRecordingLauncher launcher;
    QPointer<RecordingMainWindow> w;

private:
    Opening m_opening;
};

/// How a title of a menu bar is to read: its whole text, and whether the bar shows it cut.
struct TitleReading {
    QString whole;
    bool cut;
};

/// Checks that each title of `bar` stands on the bar as the user sees it, none moved into Qt's
/// "»" menu: within the bar, reading its whole text or, cut, a start of it and "…", with its
/// whole text (the key letter's "&" not shown) in its help tag; and that a click on it opens
/// its menu.
void ExpectEachTitleOnTheBar(QMenuBar& bar, const std::vector<TitleReading>& titles);

}  // namespace testsupport
