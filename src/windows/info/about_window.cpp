/*
 * Builds and shows the single About window. The helpers in abouttext make its texts and page
 * addresses. Each helper picks one of two host applications by whether the stored software version
 * matches one name. Layout places the labels and the Close button. The three link labels read the
 * setting each time they are pressed. Their Open handlers fill in the site text and the version
 * text each time the window opens, and Event_Open beeps before the base class's open runs.
 */
#include "windows/info/about_window.h"

#include "app/ini_read_write.h"
#include "app/resources.h"
#include "kit/buttons/ui_button.h"
#include "messages/line_terminator.h"
#include "platform/base/text.h"
#include "platform/base/version.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"
#include "platform/ui/beep.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/label.h"
#include "windows/layout/stored_layout.h"

#include <QGuiApplication>

namespace abouttext {
namespace {

// The maker's numbers on the two sites.
constexpr const char* kVirtualDjSite = "https://www.virtualdj.com/";
constexpr const char* kVirtualDjUser = "1316539";
constexpr const char* kVirtualDjTopic = "151628";
constexpr const char* kPcdjHost = "www.pcdj.com";
constexpr const char* kPcdjForum = "http://forums.pcdj.com";
constexpr const char* kPcdjUser = "25841";
constexpr const char* kPcdjThread = "9471";

constexpr const char* kCredits =
    "Resizes skins of VirtualDJ, Numark CUE and PCDJ VJ.\n"
    "Runs on Qt, libjpeg-turbo, libpng, libdeflate, zlib and libcurl.\n"
    "(c) The Malvoren Tool authors.\n"
    "All rights reserved.\n"
    "Questions and ideas are welcome:";

}  // namespace

// The parts are joined by lineEnd with no line end after the last. For example, major 2, minor 1,
// bug 0 and "\n" give the name line, then "Version: 2.1.0", then "Build Date: " followed by the
// date's SQLDateTime form.
std::string VersionText(std::int32_t major, std::int32_t minor, std::int32_t bug,
                        const platform::DateTime& buildDate, std::string_view lineEnd) {
    // A string_view cannot be added to strings with +, so the line end is copied into a
    // std::string once.
    const std::string end(lineEnd);
    return "Malvoren Tool" + end + "Version: " + std::to_string(major) + "." +
           std::to_string(minor) + "." + std::to_string(bug) + end +
           "Build Date: " + buildDate.SQLDateTime();
}

// Only a match with this one name picks that host's pages. Any other value, the empty string
// included, picks the other host.
bool IsPcdj(std::string_view softwareVersion) {
    return platform::TextEquals(softwareVersion, "PCDJ VJ");
}

std::string Page(Link link, std::string_view softwareVersion) {
    const bool pcdj = IsPcdj(softwareVersion);
    switch (link) {
        case Link::Site:
            return pcdj ? std::string("http://") + kPcdjHost : kVirtualDjSite;
        case Link::PrivateMessage:
            return pcdj ? std::string(kPcdjForum) + "/private.php?do=newpm&u=" + kPcdjUser
                        : std::string(kVirtualDjSite) +
                              "homepage/action/writemail.html?userid=" + kVirtualDjUser;
        case Link::ForumTopic:
            return pcdj ? std::string(kPcdjForum) + "/showthread.php?t=" + kPcdjThread
                        : std::string(kVirtualDjSite) +
                              "forums/action/newpost.html?topicid=" + kVirtualDjTopic;
    }
    // This is reached only for a Link value outside the three cases, and an empty address is then
    // handed to ShowURL.
    return {};
}

// This is what the label shows, not what it opens: for one host it is the bare host name, while
// Page(Site) adds the scheme.
std::string SiteText(std::string_view softwareVersion) {
    return IsPcdj(softwareVersion) ? kPcdjHost : kVirtualDjSite;
}

}  // namespace abouttext

About_Window::About_Window()
    : platform::Window(Frame::Sheet) {
}

About_Window& About_Window::Instance() {
    return platform::Instance<About_Window>();
}

// Every call returns and reshows the same instance, so a second About never opens.
About_Window& About_Window::ShowAbout(platform::Window* parent) {
    About_Window& window = Instance();
    // Where a modal child may end up unseen under its owner, a modal About would leave the main
    // window blocked by a window no one sees, its menus and Ctrl+Q dead. About changes nothing,
    // so there it is the main window's child without modality, as the start-up notice is.
    const bool modal = !platform::ModalChildMayHideUnderItsOwner(platform::TheDesktop());
    if (!parent)
        window.Show();
    else if (modal)
        window.ShowWithin(*parent);
    else
        window.ShowOver(*parent);
    return window;
}

platform::Label& About_Window::AddLabel(const char* name, layout::Bounds bounds,
                                        const std::string& text, bool link) {
    // The first callback sets the label up. The second adds the cursor change only to link labels,
    // so plain text keeps the default pointer.
    return AddControl<platform::Label>(
        this,
        [&](platform::Label& l) {
            layout::Place(l, name, bounds, 0);
            l.SetText(text);
            l.SetTextColor({0xFF, 0xFF, 0xFF});
            l.SetTextFont("System");
            l.SetTransparent(true);
            l.SetSelectable(false);
            l.SetUnderline(link);
        },
        [link](platform::Label& l) {
            if (link) {
                // The pointing hand is the label's own shape, shown while over it.
                l.MouseEnter = [&l] { l.SetMouseCursor(platform::SystemCursor::FingerPointer); };
            }
        });
}

void About_Window::Layout() {
    setObjectName("About_Window");
    SetBackdrop(resources::UIKitBackground());
    SetTitle("About Malvoren Tool");
    SetHasBackColor(false);
    SetWidth(316);
    SetHeight(307);
    SetResizeable(false);

    m_aboutText = &AddLabel("About_Text", {20, 84, 229, 109}, abouttext::kCredits, false);
    m_aboutText->SetMultiline(true);
    // The empty version gives the default host's site text. Open replaces it when the setting
    // names the other host.
    m_staticText1 = &AddLabel("StaticText1", {20, 230, 177, 20}, abouttext::SiteText(""), true);
    // The help tag is shown as the code has it.
    m_staticText2 = &AddLabel("StaticText2", {20, 192, 63, 20}, "Send PM", true);
    m_staticText2->SetHelpTag(
        "You will need to be loggued into VDJ's forum and be a Professional Edition User.");
    m_versionText = &AddLabel("Version_Text", {20, 8, 229, 64}, "Version", false);
    m_versionText->SetMultiline(true);
    m_staticText3 = &AddLabel("StaticText3", {107, 192, 142, 20}, "Write on forum topic", true);
    m_staticText3->SetHelpTag("You will need to be loggued into VDJ's forum.");
    m_applyButton = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            layout::Place(b, "Apply_Button", {118, 262, 80, 29}, 0);
            b.SetCaption("Close");
        },
        [this](UI_Button& b) { b.Action = [this] { Close(); }; });

    // Each press opens the page of the host application set at that moment.
    const auto opens = [](abouttext::Link link) {
        return [link](int, int) {
            platform::ShowURL(abouttext::Page(link, INI_Read_Write::Software_Version));
            return false;
        };
    };
    m_staticText1->MouseDown = opens(abouttext::Link::Site);
    m_staticText2->MouseDown = opens(abouttext::Link::PrivateMessage);
    m_staticText3->MouseDown = opens(abouttext::Link::ForumTopic);
    // Runs at each open, so a version changed after layout still shows the right site. Nothing
    // resets the text if the setting later changes back.
    m_staticText1->Open = [this] {
        if (abouttext::IsPcdj(INI_Read_Write::Software_Version))
            m_staticText1->SetText(abouttext::SiteText(INI_Read_Write::Software_Version));
    };
    // Variables::RC is the line end, so the three lines of the version text stack in the multiline
    // label.
    m_versionText->Open = [this] {
        m_versionText->SetText(
            abouttext::VersionText(platform::MajorVersion(), platform::MinorVersion(),
                                   platform::BugVersion(), platform::BuildDate(), Variables::RC));
    };
}

// The beep sounds before the base class's open.
void About_Window::Event_Open() {
    platform::Beep();
    platform::Window::Event_Open();
}
