// The "Options" page: the two option dialogs, the pre-resized picture, and "Preview Skin" on
// the last page.
#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/messages.h"
#include "platform/files/folderitem.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/label.h"
#include "windows/main/main_window.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/more_options_window.h"
#include "windows/options/skin_preview_window.h"

#include <optional>

namespace {

constexpr long long kNoSkinForBrowserOptions = 54;

void DropExternPicture(jobrun::Request& choices) {
    choices.useExternPicture = false;
    choices.externPictureFile.clear();
}

}  // namespace

void MainWindow::Options_PushButton_Open() {
    Options_PushButton().MyStyle.WidthMode = 0;
}

void MainWindow::Options_CheckBox_Action() {
    Options_PushButton().SetEnabled(Options_CheckBox().Value());
    Options_PushButton().SetFocus();
}

void MainWindow::Options_PushButton_Action() {
    // A second push while the dialog is open brings the same dialog forward.
    More_Options_Window::OpenOverMain();
}

void MainWindow::Browser_PushButton_Open() {
    Browser_PushButton().MyStyle.WidthMode = 0;
}

void MainWindow::Browser_Options_CheckBox_Open() {
    Browser_PushButton().SetEnabled(Browser_Options_CheckBox().Value());
}

void MainWindow::Browser_PushButton_Action() {
    Browser_Options_Window::OpenOverMain();
}

void MainWindow::Browser_Options_CheckBox_Action() {
    UI_Checkbox& box = Browser_Options_CheckBox();
    Browser_PushButton().SetEnabled(box.Value());
    Browser_PushButton().SetFocus();
    // Without an analysed skin that has a browser area there is nothing to restyle. The skin
    // as analysed is judged, not the browser rectangles of a running job. Unticking raises
    // this handler again, which finishes the refusal; the bubble it shows is replaced by the
    // one below, so one bubble stays.
    if (!m_skinHasBrowser) {
        box.SetValue(false);
        Browser_PushButton().SetEnabled(box.Value());
        ShowToolTip(Language::Message(kNoSkinForBrowserOptions), box, 1);
    }
    // An unticked box means a job leaves the browser alone; the dialog's other choices
    // (colours, picture, text) stay for the next time it is ticked.
    if (!box.Value()) {
        m_choices.browser.xmlChange = false;
        m_choices.browser.change = false;
    }
}

void MainWindow::UseResizedPicture_CheckBox_Action() {
    const bool ticked = UseResizedPicture_CheckBox().Value();
    Input_Picture().SetEnabled(ticked);
    if (!ticked) {
        DropExternPicture(m_choices);
        ExternPicture_StaticText().SetCaption("No file");
    }
}

void MainWindow::Input_Picture_Open() {
    Input_Picture().MyStyle.WidthMode = 0;
}

void MainWindow::Input_Picture_Action() {
    platform::FileDialogSpec spec;
    spec.initialFolder = INI_Read_Write::Open_directory.size() >= 2
                             ? INI_Read_Write::Open_directory
                             : platform::DesktopFolder().NativePath();
    spec.title = Language::Lng("select a resized picture Skin file");
    spec.filter = FileTypes1::bmp().Filter();
    spec.filterName = FileTypes1::bmp().Name;
    spec.actionCaption = Language::Lng("Open");
    spec.cancelCaption = Language::Lng("Cancel");
    // A dialog of its own, not a sheet of the main window.
    spec.parent = nullptr;
    const std::optional<std::string> chosen = platform::CurrentDialogs().GetOpenFile(spec);
    if (chosen) {
        const platform::FolderItem file(*chosen);
        ExternPicture_StaticText().SetCaption(file.Name());
        m_choices.externPictureFile = file.NativePath();
        m_choices.useExternPicture = true;
    } else {
        DropExternPicture(m_choices);
        ExternPicture_StaticText().SetCaption("No file");
    }
}

void MainWindow::Preview_button_Action() {
    // Every push opens another preview; each deletes itself when closed.
    Skin_Preview_Window::OpenNew();
}
