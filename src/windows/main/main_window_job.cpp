// "Do the Job": the checks of a press, the job state it fills, and the job itself, which runs
// through the window's job runner while the window stays usable.

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "engine/picture/method_report.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/ui/screen.h"
#include "platform/widgets/pagepanel.h"
#include "windows/main/job_rules.h"
#include "windows/main/main_window.h"
#include "windows/main/main_window_rules.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// "Sorry, the browser resize cannot decrease the browser height under 245 pixels." of a refused
// "Smart" job.
constexpr std::int32_t kProposedHeightMessage = 53;

}  // namespace

platform::Thread& MainWindow::Job_Thread() {
    if (!m_jobThread) {
        m_jobThread = std::make_shared<platform::Thread>();
        m_jobThread->SetRunningFlag(&Variables::ThreadRunning);
        m_jobThread->RunEvent = [this] { Job_Thread_Run(); };
    }
    return *m_jobThread;
}

bool MainWindow::JobRunning() const {
    return m_jobThread && (m_jobThread->IsRunning() || m_jobThread->IsPending());
}

INI_Read_Write::MainWindowFields MainWindow::SettingsFields() const {
    INI_Read_Write::MainWindowFields f;
    f.left = Left();
    f.top = Top();
    f.width = Width();
    f.height = Height();
    const platform::ScreenArea screen = platform::MainScreen();
    f.screenAvailableWidth = screen.availableWidth;
    f.screenAvailableHeight = screen.availableHeight;
    f.resizeSkinChecked = Resize_Skin_CheckBox().Value();
    f.macChecked = Mac_CheckBox().Value();
    f.widthOutputText = Width_Output_EditField().Text();
    f.heightOutputText = Height_Output_EditField().Text();
    return f;
}

void MainWindow::SetJobControlsEnabled(bool enabled) {
    Job_Button().SetEnabled(enabled);
    Input_Button().SetEnabled(enabled);
    // The job's re-analysis of the skin disables "Preview Skin" until a job succeeds; it
    // looks so from the job's start.
    if (!enabled)
        Preview_button().SetEnabled(false);
}

void MainWindow::SetStatus(const std::string& text) {
    // Painted at the loop's next turn, which the job's yields and waits give it at least every
    // 10 ms: a step that lasts shows its name, and the name of a step that ended sooner is
    // never painted for nobody to read.
    Message_Text().SetText(text);
}

platform::Control& MainWindow::CulpritControl(jobrun::Culprit culprit) {
    switch (culprit) {
        case jobrun::Culprit::InputButton:
            return Input_Button();
        case jobrun::Culprit::OutputButton:
            return Output_Button();
        case jobrun::Culprit::OutputField:
            return OutputXML_EditField();
        case jobrun::Culprit::WidthField:
            return Width_Output_EditField();
        case jobrun::Culprit::HeightField:
            return Height_Output_EditField();
        case jobrun::Culprit::PagePanel:
            break;
    }
    return PagePanel1();
}

void MainWindow::Job_Button_Action() {
    // One job at a time: a press while a job runs (the button is disabled then, but a queued
    // press may still arrive) must not change the running job's settings or state.
    if (JobRunning())
        return;
    // The settings as the press found them are saved whatever becomes of the job.
    const INI_Read_Write::MainWindowFields settings = SettingsFields();
    Chase_Wheel().SetVisible(true);
    // Painted with the locked buttons below; a refusal hides it again before any paint.
    Chase_Wheel().Refresh(false);

    // The checks made before the job starts, which read the folders and files the fields name
    // and write nothing: a refusal points at its field at once. First of all, once per press,
    // what a job of the output killed outright left is mended, whatever refuses this one.
    const jobrun::JobFields fields = ReadJobFields();
    jobrun::MendOutput(fields.inputXml, fields.outputXml);
    if (const auto refusal = jobrun::CheckPathsAndSizes(fields)) {
        INI_Read_Write::WriteConfig(settings, m_choices);
        RefuseJob(*refusal, true);
        return;
    }
    // A job follows: the disk's sync of the settings file goes on beside its start, and the
    // job's end reports a failure of it.
    INI_Read_Write::WriteConfigAside(settings, m_choices);
    // The rest of the press (the skin read, checked and analysed, its bitmap decoded for the
    // previews, the method chosen) runs as the job's first step, on the job's own stack: a
    // pop-up or a dialog the user opens meanwhile never holds it, and the wheel turns from
    // the press on. What the press chose is taken now, whatever the user changes meanwhile.
    m_press = Press{fields,
                    Mac_CheckBox().Value(),
                    Outdoor_Checkbox().Value(),
                    Options_CheckBox().Value(),
                    Resize_Skin_CheckBox().Value(),
                    SmartResize_CheckBox().Value(),
                    Browser_Resize_CheckBox().Value(),
                    Border_Checkbox().Value()};
    // The locked buttons and the wheel are painted at the job's first turn of the loop, within
    // its first 10 ms.
    Job_Button().SetEnabled(false);
    Input_Button().SetEnabled(false);
    Job_Thread().Run();
}

void MainWindow::TakeBatchJob(const App::WindowStart& start) {
    if (!start.inputXml.empty()) {
        const platform::FolderItem input{fs::path(start.inputXml)};
        if (input.Exists())
            OpenXML(&input);
    }
    OutputXML_EditField().SetText(start.outputXml);
    // The width first: kept in scale, it proposes a height of its own, which the job's replaces.
    if (start.outWidth > 0)
        Width_Output_EditField().SetText(std::to_string(start.outWidth));
    if (start.outHeight > 0)
        Height_Output_EditField().SetText(std::to_string(start.outHeight));
    if (start.method == "simple")
        Resize_Skin_CheckBox().SetValue(true);
    else if (start.method == "border")
        Border_Checkbox().SetValue(true);
    else if (start.method == "browser")
        Browser_Resize_CheckBox().SetValue(true);
    else if (start.method == "smart")
        SmartResize_CheckBox().SetValue(true);
    if (start.proposedHeight) {
        // As the refusal shows it in a window that ran the job itself; the page goes first,
        // since every page change drops the bubble.
        Breadcrumbs().SetValue(0);
        Height_Output_EditField().SetText(std::to_string(*start.proposedHeight));
        ShowToolTip(Language::Message(kProposedHeightMessage), Height_Output_EditField(), 0);
    }
}

jobrun::JobFields MainWindow::ReadJobFields() const {
    return jobrun::JobFields{InputXML_EditField().Text(), OutputXML_EditField().Text(),
                             Width_Output_EditField().Text(), Height_Output_EditField().Text()};
}

void MainWindow::RefuseJob(const jobrun::Refusal& r, bool focus) {
    Breadcrumbs().SetValue(r.page);
    platform::Control& c = CulpritControl(r.culprit);
    ShowToolTip(r.text.empty() ? Language::Message(r.message) : r.text, c, 0);
    if (focus) {
        c.SetFocus();
        if (auto* field = dynamic_cast<UI_TextField*>(&c))
            field->SelectAll();
    }
    if (r.proposedHeight)
        Height_Output_EditField().SetText(std::to_string(*r.proposedHeight));
    Chase_Wheel().SetVisible(false);
}

bool MainWindow::PrepareJob() {
    jobrun::JobFields fields = m_press.fields;
    // The press reads the skin once, and the job works on those lines: a path of the file
    // system, a file there, and its text readable.
    std::shared_ptr<const Variables::SkinSnapshot> skin;
    std::optional<std::string> refusedSkin;
    try {
        if (platform::IsAbsolutePath(fields.inputXml) &&
            platform::FolderItem{fs::path(fields.inputXml)}.Exists())
            skin = Variables::ReadSkin(fields.inputXml);
    } catch (const Variables::SkinChangedException& e) {
        refusedSkin = e.what();
    } catch (const Variables::SkinTooLargeException& e) {
        refusedSkin = e.what();
    } catch (const platform::ThreadEndException&) {
        // A close during the read: the job ends here.
        throw;
    } catch (const std::exception&) {
        // The file is there but cannot be read as text: the same message as when it cannot
        // be opened, instead of an unhandled-failure report.
        skin = nullptr;
    }
    if (!skin) {
        const platform::FolderItem input{fs::path(fields.inputXml)};
        if (refusedSkin) {
            // Being saved, or no skin at all: said in the skin's own words, naming it.
            platform::MsgBox(*refusedSkin);
        } else if (!input.Exists()) {
            platform::MsgBox("\"" + fields.inputXml + "\"" + Variables::RC + Language::Message(1));
        } else {
            std::FILE* f = std::fopen(fields.inputXml.c_str(), "rb");
            if (f)
                std::fclose(f);
            else
                platform::MsgBox(Language::Message(3) + Language::Message(4) +
                                 Language::Message(5) + Language::Message(6));
        }
        return false;
    }

    // A path typed into the field, or edited after a choice, names a skin the window has not
    // analysed: it is taken as "..." takes a chosen one (its size, its name for the job log,
    // the height it implies when the skin is kept in scale), from the lines just read.
    if (fields.inputXml != m_choices.inputXml) {
        const platform::FolderItem typed{fs::path(fields.inputXml)};
        // The analysis of the press is the user's, as that of a chosen skin (the browser text
        // style goes to the choices), not the running job's.
        struct PressAnalysis {
            bool running = Variables::ThreadRunning;
            PressAnalysis() { Variables::ThreadRunning = false; }
            ~PressAnalysis() { Variables::ThreadRunning = running; }
        };
        std::optional<Variables::Analysis> analysis;
        {
            const PressAnalysis press;
            analysis = OpenXML(&typed, skin);
        }
        fields = ReadJobFields();
        // A typed skin that is not writeable, whose open dialog the user cancelled: nothing
        // else says why the press did nothing.
        if (!analysis && fields.inputXml == m_press.fields.inputXml && typed.Exists() &&
            !typed.IsWriteable()) {
            RefuseJob(jobrun::Refusal{.page = 0,
                                      .culprit = jobrun::Culprit::InputButton,
                                      .text = Language::Lng("This file isn't Writeable.") +
                                              Variables::RC + "No job was started."},
                      false);
            return false;
        }
        // No analysis (said by the analysis itself), or another skin chosen in its place: the
        // window now shows what it holds, and the user presses again.
        if (!analysis || fields.inputXml != m_choices.inputXml || fields.inputXml != skin->path)
            return false;
        // The fields stayed live while the skin was read: an output typed meanwhile was not
        // the press's, and is mended before its check as the press's was.
        if (fields.outputXml != m_press.fields.outputXml)
            jobrun::MendOutput(fields.inputXml, fields.outputXml);
        if (const auto refusal = jobrun::CheckPathsAndSizes(fields)) {
            RefuseJob(*refusal, true);
            return false;
        }
        // The recap on show was composed before this skin was known: it now names its size.
        if (Breadcrumbs().Value() == 3)
            Recap_Editfield().SetText(RecapText());
    }

    m_choices.outputXml = fields.outputXml;
    m_choices.inWidth = mainwindow::LeadingInt(Width_input_EditField().Text());
    m_choices.inHeight = mainwindow::LeadingInt(Height_Input_EditField().Text());
    m_choices.outWidth = mainwindow::LeadingInt(fields.widthOutput);
    m_choices.outHeight = mainwindow::LeadingInt(fields.heightOutput);
    m_choices.macEnhance = m_press.macEnhance;
    m_choices.outdoorPicture = m_press.outdoorPicture;
    m_choices.moreOptions = m_press.moreOptions;

    mainwindow::MethodInput in;
    in.simple = m_press.simple;
    in.smart = m_press.smart;
    in.browser = m_press.browser;
    in.border = m_press.border;
    in.inWidth = m_choices.inWidth;
    in.inHeight = m_choices.inHeight;
    in.outWidth = m_choices.outWidth;
    in.outHeight = m_choices.outHeight;
    in.browserHeights = m_skinBrowserHeights;
    const mainwindow::MethodChoice choice = mainwindow::ChooseMethod(in);
    if (choice.refusal) {
        RefuseJob(*choice.refusal, false);
        return false;
    }
    if (choice.warnSmallBrowser)
        platform::MsgBox(Language::Message(56));
    m_choices.method = choice.method;
    // The job reads what was pressed, whatever the user changes before it starts or while it
    // runs; the tool's settings too, which the Settings dialog may change meanwhile.
    m_jobRequest = m_choices;
    m_jobRequest.skin = std::move(skin);
    m_jobRequest.openFolderAtEnd = Variables::Window_Open;
    m_jobRequest.suppressedMessages = INI_Read_Write::RunOnce;
    // The full-size preview shows the job's result; the job's own read of the skin hands on the
    // bitmap it decodes (below), which its check takes without decoding the file again.
    m_jobRequest.wantsPreview = true;
    m_jobRequest.decodedBitmap = m_decodedBitmap;

    LastSkin = fields.outputXml;
    return true;
}

void MainWindow::Job_Thread_Run() {
    // However the job ends (done, failed, or killed by a close), the window takes jobs again,
    // and what the user changed meanwhile is what the next job reads.
    struct Reenable {
        MainWindow& w;
        ~Reenable() { w.SetJobControlsEnabled(true); }
    } reenable{*this};
    // The press reads the skin's bitmap for the previews, and the job reads it again: memory
    // that runs out for both is said once.
    const methodreport::OneMemoryMessage oneMemoryMessage;

    if (!PrepareJob()) {
        Chase_Wheel().SetVisible(false);
        INI_Read_Write::FinishConfigWrite();
        return;
    }
    SetJobControlsEnabled(false);
    SetStatus("Process start");
    jobrun::Mode window;
    window.kind = jobrun::Mode::Kind::Window;
    window.status = [this](const std::string& text) { SetStatus(text); };
    window.reanalyse =
        [this, path = m_jobRequest.inputXml](std::shared_ptr<const Variables::SkinSnapshot> skin) {
            const platform::FolderItem input{fs::path(path)};
            std::optional<Variables::Analysis> analysis =
                OpenXML(&input, std::move(skin), Variables::BrowserStyle::Keep);
            return jobrun::Reanalysis(std::move(analysis), m_decodedBitmap);
        };
    window.notice = [suppressed = m_jobRequest.suppressedMessages](const std::string& text,
                                                                   std::int32_t id) {
        App::ShowMessageWindowUnless(text, id, suppressed);
    };
    const jobrun::Outcome outcome = jobrun::RunJob(m_jobRequest, window);

    if (outcome.ok) {
        Preview_button().SetEnabled(true);
        if (m_jobRequest.openFolderAtEnd)
            platform::ShowFolder(Variables::FileFolder);
    }
    SetStatus("");
    Chase_Wheel().SetVisible(false);
    // The settings the press saved are on disk by now, or said not to be. A job a close ends
    // leaves the wait to the close's own write of them.
    INI_Read_Write::FinishConfigWrite();
    if (outcome.unexpected)
        platform::MsgBox(
            "The job stopped on an unexpected failure" +
            (outcome.unexpected->empty() ? std::string(".") : ": " + *outcome.unexpected));
}
