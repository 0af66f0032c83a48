// The "Files" page: the input skin, the output file and the output size fields.
#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "engine/picture/bitmap_files.h"
#include "engine/picture/pictures.h"
#include "engine/xml/analysis.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/line_terminator.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/label.h"
#include "windows/main/main_window.h"
#include "windows/main/main_window_rules.h"

#include <algorithm>
#include <optional>

namespace {

constexpr platform::Color kCrossColor = platform::RGB(0xFF, 0xFF, 0xFF);
constexpr platform::Color kCrossHoverColor = platform::RGB(0x00, 0x00, 0xFF);

platform::FileDialogSpec SkinDialog(const std::string& title, const std::string& action,
                                    QWidget* parent) {
    platform::FileDialogSpec spec;
    spec.title = Language::Lng(title);
    spec.actionCaption = Language::Lng(action);
    spec.cancelCaption = Language::Lng("Cancel");
    spec.filter = FileTypes1::XML().Filter();
    spec.filterName = FileTypes1::XML().Name;
    spec.parent = parent;
    return spec;
}

platform::FileDialogSpec OpenSkinDialog(QWidget* parent) {
    platform::FileDialogSpec spec = SkinDialog("Select an XML Skin file", "Open", parent);
    spec.initialFolder = INI_Read_Write::Open_directory.size() >= 2
                             ? INI_Read_Write::Open_directory
                             : platform::DesktopFolder().NativePath();
    return spec;
}

}  // namespace

std::optional<Variables::Analysis> MainWindow::OpenXML(
    const platform::FolderItem* item, std::shared_ptr<const Variables::SkinSnapshot> skin,
    Variables::BrowserStyle style) {
    const platform::FileDialogSpec spec = OpenSkinDialog(this);
    std::optional<platform::FolderItem> file;
    // With its lines in hand, a skin is analysed whatever became of its file since it was read.
    if (item && (skin || item->Exists()))
        file = *item;
    else if (auto chosen = platform::CurrentDialogs().GetOpenFile(spec))
        file = platform::FolderItem(*chosen);
    if (!file)
        return std::nullopt;
    while (file->Exists() && !file->IsWriteable()) {
        platform::MsgBox(Language::Lng("This file isn't Writeable.") + Variables::RC +
                         Language::Lng("Please open another file."));
        auto chosen = platform::CurrentDialogs().GetOpenFile(spec);
        if (!chosen)
            return std::nullopt;
        file = platform::FolderItem(*chosen);
    }
    const std::string name = file->Name();
    if (!platform::TextEquals(platform::Right(name, 3), "xml")) {
        platform::MsgBox("This isn't an XML file");
        return std::nullopt;
    }

    Browser::Init();
    // The analysis and the previews' bitmap read the skin named in the job state; a job's own
    // analysis names the skin it was started with, and analyses the lines the job read.
    Variables::InputXMLPath = file->NativePath();
    const bool theJobsSkin = skin && item && file->NativePath() == item->NativePath();
    const std::optional<Variables::Analysis> analysis =
        theJobsSkin ? Variables::Lecture(std::move(skin), style)
                    : Variables::Lecture(Variables::InputXMLPath, style);
    NoteSkinAnalysis(analysis, style);
    if (!analysis)
        return analysis;
    const std::int32_t inWidth = analysis->inWidth;
    const std::int32_t inHeight = analysis->inHeight;
    Width_input_EditField().SetText(platform::Str(static_cast<long long>(inWidth)));
    Height_Input_EditField().SetText(platform::Str(static_cast<long long>(inHeight)));
    const std::string format = mainwindow::DisplayFormat(inWidth, inHeight);
    if (ScaleCheckbox().Value()) {
        if (const auto h =
                mainwindow::ProportionalHeight(Width_Output_EditField().Text(), inHeight, inWidth))
            Height_Output_EditField().SetText(platform::Str(static_cast<long long>(*h)));
    }
    Display_Format_EditField().SetText(format);
    InputXML_EditField().SetText(Variables::InputXMLPath);
    INI_Read_Write::Open_directory = file->Parent().NativePath();
    m_choices.inputXml = file->NativePath();
    m_choices.inputName = name;
    // The pixels an earlier read left for the previews go before the bitmap is read again.
    m_previewPixels.reset();
    m_decodedBitmap.reset();
    Variables::DecodedBitmap decoded;
    if (Variables::Open_Picture("", std::nullopt, &decoded)) {
        m_decodedBitmap = std::move(decoded);
        // A job's own read of its skin shows the skin the window shows already, unless its
        // bitmap changed since: the job goes on, and the previews' copy is made when one of them
        // is drawn (the job's page shows neither).
        if (style == Variables::BrowserStyle::Keep)
            TakeSkinForPreviewsWhenDrawn();
        else
            TakeSkinForPreviews();
        SkinPreview().SetEnabled(true);
        SkinPreview().Refresh(false);
        SkinResizePreview().SetEnabled(true);
    } else {
        // A bitmap that could not be opened shows no skin, never the one before.
        m_previewSkin = {};
    }
    Preview_button().SetEnabled(false);
    return analysis;
}

void MainWindow::TakeSkinForPreviews() {
    TakeSkinForPreviewsWhenDrawn();
    PreviewSkin();
}

void MainWindow::TakeSkinForPreviewsWhenDrawn() {
    m_previewSkin = {};
    m_previewPixels.reset();
    if (Variables::BMP_picture)
        m_previewPixels = mainwindow::SkinPixelsOf(*Variables::BMP_picture, Variables::inWidth,
                                                   Variables::inHeight);
}

const mainwindow::SkinThumbnail& MainWindow::PreviewSkin() const {
    if (m_previewPixels) {
        // Let go before the copy is made: a failure leaves no copy, and no pixels to try again.
        const mainwindow::SkinPixels pixels = std::move(*m_previewPixels);
        m_previewPixels.reset();
        m_previewSkin = mainwindow::MakeSkinThumbnail(pixels);
    }
    return m_previewSkin;
}

void MainWindow::NoteSkinAnalysis(const std::optional<Variables::Analysis>& analysis,
                                  Variables::BrowserStyle style) {
    m_skinHasBrowser = !Browser::Browser_Width.empty();
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(Browser::BrowserCount, 0)),
                              Browser::Browser_Height.size());
    m_skinBrowserHeights.assign(Browser::Browser_Height.begin(),
                                Browser::Browser_Height.begin() + static_cast<long>(count));
    // A job's analysis serves the job and keeps the browser text style it was started with;
    // the user's choices are not the job's to change.
    if (style == Variables::BrowserStyle::Read && analysis)
        jobrun::UseAnalysis(m_choices, *analysis);
}

void MainWindow::Input_Button_Action() {
    Variables::ThreadRunning = false;
    OpenXML(nullptr);
    OutputXML_EditField().SetText("");
}

void MainWindow::Input_Button_Open() {
    Input_Button().MyStyle.WidthMode = 0;
}

void MainWindow::Output_Button_Open() {
    Output_Button().MyStyle.WidthMode = 0;
}

void MainWindow::Output_Button_Action() {
    const mainwindow::NameFields fields{
        m_choices.inputName, Width_input_EditField().Text(), Height_Input_EditField().Text(),
        Width_Output_EditField().Text(), Height_Output_EditField().Text()};
    const mainwindow::SaveDialogStart start = mainwindow::PlanSaveDialog(
        OutputXML_EditField().Text(), fields, INI_Read_Write::Save_directory,
        INI_Read_Write::Open_directory, platform::DesktopFolder().NativePath());
    platform::FileDialogSpec spec =
        SkinDialog("Select a FileName for the XML output", "Save", this);
    spec.initialFolder = start.folder;
    spec.suggestedName = start.suggestedName;
    const auto chosen = platform::CurrentDialogs().GetSaveFile(spec);
    if (!chosen)
        return;
    OutputXML_EditField().SetText(*chosen);
    INI_Read_Write::Save_directory = mainwindow::SaveDirectoryOf(*chosen);
}

void MainWindow::ProportionalHeight() {
    if (const auto h = mainwindow::ProportionalHeight(
            Width_Output_EditField().Text(), platform::Val(Height_Input_EditField().Text()),
            platform::Val(Width_input_EditField().Text())))
        Height_Output_EditField().SetText(platform::Str(static_cast<long long>(*h)));
}

void MainWindow::CopyOutputSizes() {
    // A running job keeps the sizes it was started with; the next one reads these.
    m_choices.outWidth = mainwindow::LeadingInt(Width_Output_EditField().Text());
    m_choices.outHeight = mainwindow::LeadingInt(Height_Output_EditField().Text());
}

void MainWindow::Width_Output_EditField_TextChange() {
    if (ScaleCheckbox().Value())
        ProportionalHeight();
    CopyOutputSizes();
}

void MainWindow::Height_Output_EditField_TextChange() {
    CopyOutputSizes();
}

void MainWindow::Width_Output_EditField_GotFocus() {
    Width_Output_EditField().SelectAll();
}

void MainWindow::Height_Output_EditField_GotFocus() {
    Height_Output_EditField().SelectAll();
}

bool MainWindow::Width_Output_EditField_MouseDown(int, int) {
    Width_Output_EditField().SelectAll();
    return false;
}

bool MainWindow::Height_Output_EditField_MouseDown(int, int) {
    Height_Output_EditField().SelectAll();
    return false;
}

void MainWindow::ScaleCheckbox_Action() {
    const bool ticked = ScaleCheckbox().Value();
    Height_Output_EditField().SetEnabled(!ticked);
    if (ticked)
        ProportionalHeight();
}

void MainWindow::StaticText4_MouseEnter() {
    StaticText4().SetTextColor(kCrossHoverColor);
}

void MainWindow::StaticText4_MouseExit() {
    StaticText4().SetTextColor(kCrossColor);
}

bool MainWindow::StaticText4_MouseDown(int, int) {
    if (Width_Output_EditField().Text() != "0") {
        ProportionalHeight();
    } else if (Height_Output_EditField().Text() != "0") {
        // Writing the width raises its TextChange, which may bring the height back in scale.
        if (const auto w = mainwindow::ProportionalWidth(
                Height_Output_EditField().Text(), platform::Val(Height_Input_EditField().Text()),
                platform::Val(Width_input_EditField().Text())))
            Width_Output_EditField().SetText(platform::Str(static_cast<long long>(*w)));
    }
    return false;
}
