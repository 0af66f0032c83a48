#pragma once

#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/window_start.h"
#include "engine/xml/analysis.h"
#include "platform/base/color.h"
#include "platform/widgets/window.h"
#include "windows/main/previews.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LiteProgressWheel;
class Sarvelin;
class UI_Breadcrumbs;
class UI_Button;
class UI_Checkbox;
class UI_ColorPicker;
class UI_Label;
class UI_MenuButton;
class UI_TextField;
class UI_Tooltip;

namespace platform {
class Canvas;
class FolderItem;
class Graphics;
class Label;
class PagePanel;
class Thread;
}  // namespace platform

/// The window of window mode: a wizard of four pages ("Files", "Resizing", "Options",
/// "Generating") under a step bar, with the input and output files, the output size, the four
/// resize methods with a before-and-after preview, the job options and the recap.
///
/// It is built once from its stored layout (Layout): every control gets its stored values
/// through its setters before the window's handlers are attached, so the stored ticks and
/// texts run no handler; then every control opens, then the window.
///
/// The handlers are virtual, named after the control and the event; each reads the state it
/// needs afresh, so a handler that an event raises twice for one change gives the same result.
class MainWindow : public platform::Window {
public:
    MainWindow();
    ~MainWindow() override;

    /// The one main window: built and shown on first use, the same window afterwards.
    static MainWindow& Instance();

    /// Output XML path of the job started last in this run (set when a job starts).
    std::string LastSkin;
    /// The bubble shown last; dropping it takes the bubble away.
    std::unique_ptr<UI_Tooltip> mTooltip;
    /// The method the resize preview draws: 0 Simple, 1 Border, 2 Browser, 3 Smart.
    std::int32_t ResizePreviewMode = 0;
    /// The method to return to when the pointer leaves a method box.
    std::int32_t LastResizePreviewMode = 0;

    // The controls, in creation order.
    UI_Checkbox& Mac_CheckBox() const { return *m_macCheckBox; }
    platform::PagePanel& PagePanel1() const { return *m_pagePanel1; }
    UI_Checkbox& Resize_Skin_CheckBox() const { return *m_resizeSkinCheckBox; }
    UI_Checkbox& Browser_Resize_CheckBox() const { return *m_browserResizeCheckBox; }
    UI_ColorPicker& Border_Color_EditField() const { return *m_borderColorEditField; }
    UI_Checkbox& Border_Checkbox() const { return *m_borderCheckbox; }
    UI_Checkbox& SmartResize_CheckBox() const { return *m_smartResizeCheckBox; }
    UI_Checkbox& Outdoor_Checkbox() const { return *m_outdoorCheckbox; }
    UI_Button& Options_PushButton() const { return *m_optionsPushButton; }
    UI_Checkbox& Options_CheckBox() const { return *m_optionsCheckBox; }
    UI_Button& Browser_PushButton() const { return *m_browserPushButton; }
    UI_Checkbox& Browser_Options_CheckBox() const { return *m_browserOptionsCheckBox; }
    UI_Checkbox& UseResizedPicture_CheckBox() const { return *m_useResizedPictureCheckBox; }
    UI_Button& Input_Picture() const { return *m_inputPicture; }
    platform::Label& ExternPicture_StaticText() const { return *m_externPictureStaticText; }
    UI_Button& Preview_button() const { return *m_previewButton; }
    UI_Button& Job_Button() const { return *m_jobButton; }
    UI_Label& lbl_OutputXML() const { return *m_lblOutputXML; }
    UI_TextField& OutputXML_EditField() const { return *m_outputXMLEditField; }
    platform::Label& StaticText3() const { return *m_staticText3; }
    UI_TextField& Height_Output_EditField() const { return *m_heightOutputEditField; }
    platform::Label& StaticText4() const { return *m_staticText4; }
    UI_TextField& Width_Output_EditField() const { return *m_widthOutputEditField; }
    UI_Checkbox& ScaleCheckbox() const { return *m_scaleCheckbox; }
    UI_Button& Output_Button() const { return *m_outputButton; }
    UI_Label& lbl_InputXML() const { return *m_lblInputXML; }
    UI_TextField& InputXML_EditField() const { return *m_inputXMLEditField; }
    UI_Button& Input_Button() const { return *m_inputButton; }
    platform::Label& StaticText1() const { return *m_staticText1; }
    UI_TextField& Width_input_EditField() const { return *m_widthInputEditField; }
    UI_TextField& Height_Input_EditField() const { return *m_heightInputEditField; }
    platform::Label& StaticText2() const { return *m_staticText2; }
    platform::Label& StaticText5() const { return *m_staticText5; }
    UI_TextField& Display_Format_EditField() const { return *m_displayFormatEditField; }
    UI_Label& Recap_Editfield() const { return *m_recapEditfield; }
    Sarvelin& Sarvelin1() const { return *m_sarvelin1; }
    UI_Label& Message_Text() const { return *m_messageText; }
    LiteProgressWheel& Chase_Wheel() const { return *m_chaseWheel; }
    platform::Canvas& SkinPreview() const { return *m_skinPreview; }
    platform::Canvas& SkinResizePreview() const { return *m_skinResizePreview; }
    UI_Breadcrumbs& Breadcrumbs() const { return *m_breadcrumbs; }
    UI_MenuButton& Input_Button1() const { return *m_inputButton1; }

    // The control handlers.
    /// The job: the log header, the method's steps, the end actions.
    virtual void Job_Thread_Run();
    virtual void PagePanel1_Change();
    virtual void Resize_Skin_CheckBox_Action();
    virtual void Resize_Skin_CheckBox_MouseEnter();
    virtual void Resize_Skin_CheckBox_MouseExit();
    virtual void Browser_Resize_CheckBox_Action();
    virtual void Browser_Resize_CheckBox_MouseExit();
    virtual void Browser_Resize_CheckBox_MouseEnter();
    virtual void Border_Color_EditField_LostFocus();
    virtual void Border_Color_EditField_Open();
    virtual void Border_Color_EditField_ColorChange(platform::Color c);
    virtual void Border_Checkbox_Action();
    virtual void Border_Checkbox_MouseExit();
    virtual void Border_Checkbox_MouseEnter();
    virtual void SmartResize_CheckBox_Action();
    virtual void SmartResize_CheckBox_MouseExit();
    virtual void SmartResize_CheckBox_MouseEnter();
    /// Shows the More Options dialog (the one dialog of its kind).
    virtual void Options_PushButton_Action();
    virtual void Options_PushButton_Open();
    virtual void Options_CheckBox_Action();
    /// Shows the browser options dialog (the one dialog of its kind).
    virtual void Browser_PushButton_Action();
    virtual void Browser_PushButton_Open();
    /// Refuses the tick while no analysed skin has a browser area (bubble with message 54);
    /// an unticked box clears the two browser change flags.
    virtual void Browser_Options_CheckBox_Action();
    virtual void Browser_Options_CheckBox_Open();
    /// Unticked: the chosen picture is dropped ("No file").
    virtual void UseResizedPicture_CheckBox_Action();
    /// Asks for the pre-resized picture; a cancelled dialog drops the choice ("No file").
    virtual void Input_Picture_Action();
    virtual void Input_Picture_Open();
    /// Opens another full-size preview of the last output.
    virtual void Preview_button_Action();
    /// Writes the settings, validates and starts the job.
    virtual void Job_Button_Action();
    virtual void Height_Output_EditField_GotFocus();
    virtual bool Height_Output_EditField_MouseDown(int x, int y);
    virtual void Height_Output_EditField_TextChange();
    virtual void StaticText4_MouseEnter();
    virtual void StaticText4_MouseExit();
    virtual bool StaticText4_MouseDown(int x, int y);
    virtual void Width_Output_EditField_GotFocus();
    virtual bool Width_Output_EditField_MouseDown(int x, int y);
    virtual void Width_Output_EditField_TextChange();
    virtual void ScaleCheckbox_Action();
    virtual void Output_Button_Action();
    virtual void Output_Button_Open();
    virtual void Input_Button_Action();
    virtual void Input_Button_Open();
    virtual void Recap_Editfield_Open();
    virtual void Recap_Editfield_ChangeScroll(std::int32_t steps);
    virtual void Sarvelin1_ValueChanged();
    virtual void Sarvelin1_Open();
    virtual void SkinPreview_Paint(platform::Graphics& g);
    virtual void SkinResizePreview_Paint(platform::Graphics& g);
    virtual void Breadcrumbs_Action(std::int32_t index, const std::string& caption);
    /// Fixed width and the menu picture.
    virtual void Input_Button1_Open();
    /// Pops up copies of the three menus under the button's lower left corner; the chosen
    /// item runs as from the menu bar.
    virtual void Input_Button1_Action();

    // The window's methods.
    /// Gives five menu items their icons (masked strips); a missing picture leaves none.
    virtual void SetIcons();
    /// The menu items' texts in the language in force.
    void TranslateMenus();
    /// Rebuilds the step captions; with `clear` the old ones go first. No repaint.
    virtual void CreateTabCanvas(bool clear);
    /// Takes an input skin: `item` when it names an existing file, else the one chosen in the
    /// open dialog. Refuses files that are not writable (asking again) or not named ".xml",
    /// analyses the skin, shows its size and display format, applies the proportional height,
    /// opens its bitmap for the previews and remembers its folder. With `skin` (a job's input,
    /// read once at its start) it analyses those lines instead of reading the file again. A
    /// running job's own analysis passes `BrowserStyle::Keep`: it keeps the browser text style
    /// the job was started with and leaves the user's choices alone.
    /// Returns the analysis; nothing when there was none or it failed.
    virtual std::optional<Variables::Analysis> OpenXML(
        const platform::FolderItem* item,
        std::shared_ptr<const Variables::SkinSnapshot> skin = nullptr,
        Variables::BrowserStyle style = Variables::BrowserStyle::Read);
    /// Makes the small copy of the skin that both previews draw from, from the bitmap just
    /// opened (`Variables::BMP_picture`, the skin at (0, 0, inWidth, inHeight)); none without
    /// one. The previews keep it through a job, whatever picture the job holds meanwhile.
    void TakeSkinForPreviews();
    /// As TakeSkinForPreviews, but the copy is made when a preview first draws it: a running
    /// job's own read of its skin keeps only the bitmap's pixels, and goes on with its work.
    void TakeSkinForPreviewsWhenDrawn();
    /// The copy the previews draw from, made now when it waits to be drawn.
    const mainwindow::SkinThumbnail& PreviewSkin() const;
    /// Shows `text` in a new bubble pointing at the centre of `control` (the old bubble goes).
    /// `position` is not used.
    virtual void ShowToolTip(const std::string& text, platform::Control& control,
                             std::int32_t position);
    /// Sets the fifteen translated captions, unless the language is English and not `force`.
    virtual void SetLanguage(bool force);
    /// Drops the bubble.
    virtual void HideToolTip();

protected:
    void Layout() override;
    void Event_Open() override;

    /// The window's back colour when it has one, else 0xEDEDED.
    platform::Color GetWindowColor() const;

private:
    void CreateControls0();
    void CreateControls1();
    void MethodEnter(std::int32_t code);
    void MethodExit();
    void RepaintResizePreview();
    void ProportionalHeight();
    void CopyOutputSizes();
    std::string RecapText() const;
    /// Notes what the skin just analysed holds that the window's checks read later; unless the
    /// analysis kept the style (a job's own), takes the input's size and browser text style of
    /// `analysis` into the choices.
    void NoteSkinAnalysis(const std::optional<Variables::Analysis>& analysis,
                          Variables::BrowserStyle style);

    /// What the input skin's analysis found of its browsers: jobs forget and rebuild the
    /// browser rectangles as they go (at other sizes too), so the browser options and the
    /// "Browser" method's check on a press judge these instead. Whether it had a browser area,
    /// and the heights of its browsers.
    bool m_skinHasBrowser = false;
    std::vector<std::int32_t> m_skinBrowserHeights;
    // Made from the pixels held beside it on its first use (PreviewSkin, const for a paint).
    mutable mainwindow::SkinThumbnail m_previewSkin;
    mutable std::optional<mainwindow::SkinPixels> m_previewPixels;
    UI_Checkbox* m_macCheckBox = nullptr;
    platform::PagePanel* m_pagePanel1 = nullptr;
    UI_Checkbox* m_resizeSkinCheckBox = nullptr;
    UI_Checkbox* m_browserResizeCheckBox = nullptr;
    UI_ColorPicker* m_borderColorEditField = nullptr;
    UI_Checkbox* m_borderCheckbox = nullptr;
    UI_Checkbox* m_smartResizeCheckBox = nullptr;
    UI_Checkbox* m_outdoorCheckbox = nullptr;
    UI_Button* m_optionsPushButton = nullptr;
    UI_Checkbox* m_optionsCheckBox = nullptr;
    UI_Button* m_browserPushButton = nullptr;
    UI_Checkbox* m_browserOptionsCheckBox = nullptr;
    UI_Checkbox* m_useResizedPictureCheckBox = nullptr;
    UI_Button* m_inputPicture = nullptr;
    platform::Label* m_externPictureStaticText = nullptr;
    UI_Button* m_previewButton = nullptr;
    UI_Button* m_jobButton = nullptr;
    UI_Label* m_lblOutputXML = nullptr;
    UI_TextField* m_outputXMLEditField = nullptr;
    platform::Label* m_staticText3 = nullptr;
    UI_TextField* m_heightOutputEditField = nullptr;
    platform::Label* m_staticText4 = nullptr;
    UI_TextField* m_widthOutputEditField = nullptr;
    UI_Checkbox* m_scaleCheckbox = nullptr;
    UI_Button* m_outputButton = nullptr;
    UI_Label* m_lblInputXML = nullptr;
    UI_TextField* m_inputXMLEditField = nullptr;
    UI_Button* m_inputButton = nullptr;
    platform::Label* m_staticText1 = nullptr;
    UI_TextField* m_widthInputEditField = nullptr;
    UI_TextField* m_heightInputEditField = nullptr;
    platform::Label* m_staticText2 = nullptr;
    platform::Label* m_staticText5 = nullptr;
    UI_TextField* m_displayFormatEditField = nullptr;
    UI_Label* m_recapEditfield = nullptr;
    Sarvelin* m_sarvelin1 = nullptr;
    UI_Label* m_messageText = nullptr;
    LiteProgressWheel* m_chaseWheel = nullptr;
    platform::Canvas* m_skinPreview = nullptr;
    platform::Canvas* m_skinResizePreview = nullptr;
    UI_Breadcrumbs* m_breadcrumbs = nullptr;
    UI_MenuButton* m_inputButton1 = nullptr;

    // The menus and their commands (main_window_menus.cpp).
public:
    /// Registers the menu command handlers by item name.
    virtual void AddMenuHandlers();
    /// Enables "Settings" always and "Reload Last Created Skin" once a job was started (not
    /// while one runs), and translates every item's caption but the help menu's title.
    void Event_EnableMenuItems() override;
    /// The menu commands; each returns true (handled).
    virtual bool _About_Action();
    virtual bool _CheckforUpdate_Action();
    virtual bool _UserGuide_Action();
    virtual bool _LicensedSettings_Action();
    virtual bool _LicensedReloadlastcreatedskin_Action();
    virtual bool _FileOpenSkinFolder_Action();
    virtual bool _Translate_Action();

    // The job, the settings and the options page (main_window_job.cpp and beside it).
public:
    /// The job runner: one job at a time.
    platform::Thread& Job_Thread();
    /// True from "Do the Job" starting a job until that job ended.
    bool JobRunning() const;
    /// The user's choices for the next job (paths, sizes, method, options) as the window keeps
    /// them; a running job reads its own copy.
    const jobrun::Request& Choices() const { return m_choices; }
    /// What the settings file keeps of the window.
    INI_Read_Write::MainWindowFields SettingsFields() const;
    /// Takes the job of a batch run that went on to the window: its input skin (analysed as
    /// "..." does), output, sizes and method; for a "Smart" job refused for its browsers'
    /// height, the "Files" page with the message at the output height and the proposed height
    /// in it.
    void TakeBatchJob(const App::WindowStart& start);

private:
    /// What "Do the Job" took from the window at the press, for the job's first step.
    struct Press {
        jobrun::JobFields fields;
        bool macEnhance = false;
        bool outdoorPicture = false;
        bool moreOptions = false;
        bool simple = false;
        bool smart = false;
        bool browser = false;
        bool border = false;
    };
    /// The paths and sizes as the fields hold them now.
    jobrun::JobFields ReadJobFields() const;
    /// Shows a refusal: its page, a bubble at the culprit (with `focus`, the culprit takes the
    /// keyboard, its text selected), a proposed height; the wheel stops.
    void RefuseJob(const jobrun::Refusal& refusal, bool focus);
    /// The job's first step, what the press began: reads the skin the press named, analyses a
    /// typed one, chooses the method and fills the job's request. False, with the refusal or
    /// the message shown, when no job can run.
    bool PrepareJob();
    void SetJobControlsEnabled(bool enabled);
    void SetStatus(const std::string& text);
    platform::Control& CulpritControl(jobrun::Culprit culprit);
    std::shared_ptr<platform::Thread> m_jobThread;
    /// The user's choices for the next job: the handlers and the option dialogs write them.
    jobrun::Request m_choices;
    /// What the job started last reads: a copy of the choices taken when "Do the Job" starts
    /// it, so that nothing the user does meanwhile changes it.
    jobrun::Request m_jobRequest;
    /// The skin's bitmap as the window last decoded it for its previews, with the version of
    /// the file it came from: handed to the job, whose check then need not decode it again.
    std::optional<Variables::DecodedBitmap> m_decodedBitmap;
    Press m_press;

    // Opening and closing (main_window_settings.cpp).
public:
    /// The update check that the opening runs when one is due.
    virtual void Check();

protected:
    /// Writes the settings file; closed alone (not by a quit), it then quits the program.
    void Event_Close() override;
    bool Event_CancelClose(bool appQuitting) override;

private:
    /// The opening's steps up to the update check: the settings file, the job log, the
    /// sibling tool, the language, the placement, the start-up notice.
    void ApplySettingsFile();
    bool m_closingToQuit = false;
};
