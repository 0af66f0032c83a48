#include "main/x_driver.h"

#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

#ifdef MALVOREN_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace xdriver {
namespace {

using Clock = std::chrono::steady_clock;

// Polls are bounded: every wait for a state ends after this long at most.
constexpr auto kPatience = testsupport::kBusyMachineWait;

// Runs `program` with `args`; its standard output, empty when it did not finish in time.
std::string Output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(testsupport::kBusyMachineWaitMs))
        return {};
    return process.readAllStandardOutput().toStdString();
}

}  // namespace

std::string Xdo(const QStringList& args) {
    return Output("xdotool", args);
}

std::vector<XWindow> VisibleWindows() {
    std::vector<XWindow> windows;
    // Windows with a class, as Qt gives every window of the program: the many pieces of a window
    // manager's frames, which have none, are no windows of the program's.
    std::istringstream ids(Xdo({"search", "--onlyvisible", "--classname", "."}));
    for (std::string id; ids >> id;) {
        XWindow w;
        w.id = id;
        w.name = Xdo({"getwindowname", QString::fromStdString(id)});
        if (!w.name.empty() && w.name.back() == '\n')
            w.name.pop_back();
        // Where the content is on the screen, as the X server has it: xdotool's own place of a
        // window that a window manager framed adds the content's offset in the frame twice.
        std::istringstream info(Output("xwininfo", {"-id", QString::fromStdString(id)}));
        for (std::string line; std::getline(info, line);) {
            const auto colon = line.rfind(':');
            if (colon == std::string::npos)
                continue;
            const int value = std::atoi(line.c_str() + colon + 1);
            if (line.find("Absolute upper-left X:") != std::string::npos)
                w.x = value;
            else if (line.find("Absolute upper-left Y:") != std::string::npos)
                w.y = value;
            else if (line.find("  Width:") == 0)
                w.width = value;
            else if (line.find("  Height:") == 0)
                w.height = value;
        }
        windows.push_back(w);
    }
    return windows;
}

std::optional<XWindow> WaitForWindow(const std::string& name, int width,
                                     const std::set<std::string>& known) {
    return WaitForWindowWhere([&](const XWindow& w) {
        return (name.empty() || w.name == name) && (width == 0 || w.width == width) &&
               !known.count(w.id);
    });
}

std::optional<XWindow> WaitForWindowWhere(const std::function<bool(const XWindow&)>& wanted) {
    std::optional<XWindow> found;
    testsupport::WaitUntil([&] {
        for (const XWindow& w : VisibleWindows()) {
            if (wanted(w)) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool WaitUntilGone(const std::string& id) {
    return testsupport::WaitUntil([&id] {
        bool shown = false;
        for (const XWindow& w : VisibleWindows())
            shown = shown || w.id == id;
        return !shown;
    });
}

bool WaitForText(const std::filesystem::path& path, const std::string& text) {
    return testsupport::WaitUntil(
        [&] { return testsupport::ReadAll(path).find(text) != std::string::npos; });
}

std::set<std::string> Ids() {
    std::set<std::string> ids;
    for (const XWindow& w : VisibleWindows())
        ids.insert(w.id);
    return ids;
}

void Shot(const std::string& prefix, const std::string& name) {
    // For a person to look at, never checked: the screen once two grabs a tenth of a second
    // apart agree (the paints of the last event are in), or the last grab after two seconds
    // of a screen that keeps changing (a turning wheel).
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shown = screen->grabWindow(0).toImage();
    Clock::time_point grabbed = Clock::now();
    testsupport::WaitUntil(
        [&] {
            if (Clock::now() - grabbed < std::chrono::milliseconds(100))
                return false;
            QImage next = screen->grabWindow(0).toImage();
            grabbed = Clock::now();
            const bool settled = next == shown;
            shown = std::move(next);
            return settled;
        },
        std::chrono::seconds(2));
    // The same test under a window manager (the openbox runs) keeps shots of its own.
    testsupport::SaveForInspection(shown, prefix + name + (UnderWindowManager() ? "_openbox" : ""));
}

namespace {

// "WxH+X+Y" as a box; false when it is not that.
bool ReadBox(const std::string& text, ScreenBox& box) {
    int used = 0;
    return std::sscanf(text.c_str(), "%dx%d%d%d%n", &box.width, &box.height, &box.x, &box.y,
                       &used) == 4 &&
           used == static_cast<int>(text.size());
}

}  // namespace

std::vector<ScreenBox> Monitors() {
    std::vector<ScreenBox> monitors;
    const char* told = std::getenv("MALVOREN_SCREENS");
    std::istringstream items(told ? told : "");
    for (std::string item; std::getline(items, item, ',');) {
        ScreenBox box;
        if (ReadBox(item, box))
            monitors.push_back(box);
    }
    if (monitors.empty())
        monitors.push_back(ScreenBox{0, 0, 1280, 800});
    return monitors;
}

ScreenBox PrimaryMonitor() {
    return Monitors().front();
}

ScreenBox FrameOf(const XWindow& w) {
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom", or no such property.
    const std::string said =
        Output("xprop", {"-id", QString::fromStdString(w.id), "_NET_FRAME_EXTENTS"});
    int left = 0, right = 0, top = 0, bottom = 0;
    const auto eq = said.find('=');
    if (eq != std::string::npos)
        std::sscanf(said.c_str() + eq + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    return ScreenBox{w.x - left, w.y - top, w.width + left + right, w.height + top + bottom};
}

namespace {

// The window that holds `id` as a child of the root: a window manager's frame, or the window.
std::string RootChildHolding(const std::string& id) {
    std::string at = id;
    for (int depth = 0; depth < 16; ++depth) {
        // "  Parent window id: 0x400005 (has no name)", "... (the root window) ..." at the top.
        const std::string said =
            Output("xwininfo", {"-id", QString::fromStdString(at), "-children"});
        const auto line = said.find("Parent window id:");
        if (line == std::string::npos)
            return {};
        const std::string parent = said.substr(line, said.find('\n', line) - line);
        if (parent.find("(the root window)") != std::string::npos)
            return at;
        const auto hex = parent.find("0x");
        if (hex == std::string::npos)
            return {};
        at = std::to_string(std::strtoul(parent.c_str() + hex, nullptr, 16));
    }
    return {};
}

}  // namespace

std::optional<ScreenBox> MinimiseButtonOf(const XWindow& w) {
    const std::string frame = RootChildHolding(w.id);
    if (frame.empty() || frame == w.id)
        return std::nullopt;
    const ScreenBox box = FrameOf(w);
    // Each of the frame's windows, at any depth:
    // "     0x20027b (has no name): ()  12x12+368+3  +669+304" (size, place in its parent, place
    // on the screen).
    const std::string tree = Output("xwininfo", {"-id", QString::fromStdString(frame), "-tree"});
    std::istringstream lines(tree);
    std::optional<ScreenBox> button;
    for (std::string line; std::getline(lines, line);) {
        const auto size = line.rfind(")  ");
        if (size == std::string::npos)
            continue;
        ScreenBox b;
        int relativeX = 0, relativeY = 0;
        if (std::sscanf(line.c_str() + size + 1, " %dx%d%d%d +%d+%d", &b.width, &b.height,
                        &relativeX, &relativeY, &b.x, &b.y) != 6)
            continue;
        const bool square = b.width == b.height && b.width >= 8;
        const bool inTitleBar = b.y >= box.y && b.y + b.height <= w.y;
        const bool rightHalf = 2 * b.x >= 2 * box.x + box.width;
        if (square && inTitleBar && rightHalf && (!button || b.x < button->x))
            button = b;
    }
    return button;
}

void PressAtScreen(int x, int y) {
    Xdo({"mousemove", QString::number(x), QString::number(y), "mousedown", "1"});
}

void ReleaseButton() {
    Xdo({"mouseup", "1"});
}

bool UnderWindowManager() {
    return Output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
           std::string::npos;
}

namespace {

// The window ids that `text` names in hexadecimal ("0x600006"), in its order, as xdotool names
// windows (in decimal).
std::vector<std::string> HexIds(const std::string& text) {
    std::vector<std::string> ids;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
        ids.push_back(std::to_string(std::strtoul(text.c_str() + at, nullptr, 16)));
    return ids;
}

}  // namespace

std::string TransientFor(const std::string& id) {
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x600006", or "not found".
    const std::vector<std::string> ids =
        HexIds(Output("xprop", {"-id", QString::fromStdString(id), "WM_TRANSIENT_FOR"}));
    return ids.empty() ? std::string() : ids.front();
}

std::vector<std::string> StackingBottomToTop() {
    // A window manager lists its clients bottom to top; with none, the X server lists the
    // root's children top to bottom.
    if (UnderWindowManager())
        return HexIds(Output("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
    std::vector<std::string> ids;
    std::istringstream lines(Output("xwininfo", {"-root", "-children"}));
    for (std::string line; std::getline(lines, line);) {
        // "     0x400006 "Malvoren Tool": (...)": one child a line, after the header's lines.
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 2, "0x") == 0)
            ids.push_back(HexIds(line.substr(first)).front());
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

bool IsAbove(const std::string& upper, const std::string& lower) {
    const std::vector<std::string> order = StackingBottomToTop();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

void ExpectCentredOver(const XWindow& sheet, const XWindow& owner, const std::string& what) {
    const ScreenBox s = FrameOf(sheet);
    const ScreenBox o = FrameOf(owner);
    // Doubled centres, so that odd sizes compare as whole numbers; within 4 pixels of each
    // other, for a frame that the window manager drew after the program placed the window.
    const int dx = (2 * s.x + s.width) - (2 * o.x + o.width);
    const int dy = (2 * s.y + s.height) - (2 * o.y + o.height);
    EXPECT_LE(std::abs(dx), 8) << what << " at " << s.x << "," << s.y << " (" << s.width << "x"
                               << s.height << ") is not centred over its owner at " << o.x << ","
                               << o.y << " (" << o.width << "x" << o.height << ")";
    EXPECT_LE(std::abs(dy), 8) << what << " at " << s.x << "," << s.y << " (" << s.width << "x"
                               << s.height << ") is not centred over its owner at " << o.x << ","
                               << o.y << " (" << o.width << "x" << o.height << ")";
    const int cx = o.x + o.width / 2;
    const int cy = o.y + o.height / 2;
    for (const ScreenBox& m : Monitors()) {
        if (cx < m.x || cx >= m.x + m.width || cy < m.y || cy >= m.y + m.height)
            continue;
        EXPECT_TRUE(s.x >= m.x && s.y >= m.y && s.x + s.width <= m.x + m.width &&
                    s.y + s.height <= m.y + m.height)
            << what << " at " << s.x << "," << s.y << " (" << s.width << "x" << s.height
            << ") is not wholly on its owner's monitor " << m.width << "x" << m.height << "+" << m.x
            << "+" << m.y;
        return;
    }
}

void PointerAway() {
    // "WIDTH HEIGHT" of the whole X screen.
    int width = 0, height = 0;
    std::istringstream(Xdo({"getdisplaygeometry"})) >> width >> height;
    Xdo({"mousemove", QString::number(width - 1), QString::number(height - 1)});
}

int MainWindowAt::Bar() const {
    return w.height - 376;
}

void ClickIn(const XWindow& w, int x, int y) {
    Xdo({"mousemove", "--window", QString::fromStdString(w.id), QString::number(x),
         QString::number(y), "click", "1"});
}

void MainWindowAt::Click(int x, int y) const {
    ClickIn(w, x, y + Bar());
}

std::string BoxText(const XWindow& box) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The text begins at the box's upper left, beside its icon when it has one.
    ClickIn(box, box.width / 2, 22);
    Keys({"ctrl+a", "ctrl+c"});
    std::string text;
    testsupport::WaitUntil([&] {
        text = clipboard->text().toStdString();
        return !text.empty();
    });
    return text;
}

void Type(const std::string& text) {
    Xdo({"type", "--delay", "2", QString::fromStdString(text)});
}

void Keys(const QStringList& keys) {
    Xdo(QStringList{"key"} + keys);
}

Program::Program(const std::filesystem::path& home, const std::map<std::string, std::string>& extra,
                 const QStringList& args, const std::filesystem::path& errorFile,
                 const std::function<void()>& inChild, const std::filesystem::path& program) {
    namespace fs = std::filesystem;
    const auto path = [&home](const char* name) {
        return QString::fromStdString((home / name).string());
    };
    fs::create_directories(home / "app");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", path("cfg"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("XDG_RUNTIME_DIR", path("run"));
    env.insert("MALVOREN_APP_DIR", path("app"));
    env.insert("MALVOREN_OFFLINE", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MALVOREN_SCREEN", "1280x800");
    // Whatever the caller's environment: a run on this X server, never headless.
    env.remove("MALVOREN_HEADLESS");
    env.remove("WAYLAND_DISPLAY");
    for (const auto& [name, value] : extra)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_process.setProcessEnvironment(env);
    if (errorFile.empty()) {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QString::fromStdString(errorFile.string()));
    }
    if (inChild)
        m_process.setChildProcessModifier(inChild);
    m_process.start(
        program.empty() ? QStringLiteral(MALVOREN_EXE) : QString::fromStdString(program.string()),
        args);
}

Program::~Program() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<XWindow> PassFirstStart(const std::string& shotPrefix) {
    // The language box, alone, holds up the opening; a message box is titled as the tool.
    const auto box = WaitForWindow("Malvoren Tool");
    if (!box) {
        ADD_FAILURE() << "no \"Press F8\" box";
        return std::nullopt;
    }
    if (!shotPrefix.empty())
        Shot(shotPrefix, "1_press_f8_box");
    if (!WaitForFocus(box->id)) {
        ADD_FAILURE() << "the \"Press F8\" box never took the keyboard";
        return std::nullopt;
    }
    Keys({"Return"});
    if (!WaitUntilGone(box->id)) {
        ADD_FAILURE() << "the \"Press F8\" box stayed";
        return std::nullopt;
    }
    // Then the window and the start-up notice beside it.
    const auto main = WaitForWindow("Malvoren Tool", 560);
    if (!main) {
        ADD_FAILURE() << "no main window";
        return std::nullopt;
    }
    const auto notice = WaitForWindow("Malvoren Tool", 367);
    if (!notice) {
        ADD_FAILURE() << "no start-up notice";
        return std::nullopt;
    }
    if (!shotPrefix.empty())
        Shot(shotPrefix, "2_first_start_with_notice");
    ExpectCentredOver(*notice, *main, "the start-up notice");
    // The notice's "Ok", at its lower right corner; then the pointer away from every window, so
    // that only the program (or the window manager) can give the keyboard back to the window.
    ClickIn(*notice, notice->width - 60, notice->height - 35);
    if (!WaitUntilGone(notice->id)) {
        ADD_FAILURE() << "the start-up notice stayed";
        return std::nullopt;
    }
    PointerAway();
    if (!WaitForFocus(main->id)) {
        ADD_FAILURE() << "the main window did not get the keyboard back from the start-up notice";
        return std::nullopt;
    }
    return main;
}

bool WaitForFocus(const std::string& id) {
    const bool came = testsupport::WaitUntil([&id] {
        std::string focused = Xdo({"getwindowfocus"});
        if (!focused.empty() && focused.back() == '\n')
            focused.pop_back();
        return focused == id;
    });
    if (came)
        return true;
    // Who has the keyboard instead, for the failure's reader.
    std::string at = Xdo({"getwindowfocus", "-f"});
    std::printf("waited for the keyboard at %s; it is at %s (%s)\n", id.c_str(), at.c_str(),
                Xdo({"getwindowfocus"}).c_str());
    // And which windows are on the screen then, to tell the one that has it.
    for (const XWindow& w : VisibleWindows()) {
        std::printf("  on the screen: %s \"%s\" %d x %d at %d,%d\n", w.id.c_str(), w.name.c_str(),
                    w.width, w.height, w.x, w.y);
    }
    std::fflush(stdout);
    return false;
}

namespace {

// What the focused text field holds, copied as a user copies it (Ctrl+A, Ctrl+C) and read back
// from the clipboard: once it is in, the program has taken every key sent before. Empty when
// nothing came before `gone` held or the bound passed.
std::string CopiedField(const std::function<bool()>& gone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    Keys({"ctrl+a", "ctrl+c"});
    std::string text;
    testsupport::WaitUntil([&] {
        if (gone())
            return true;
        text = clipboard->text().toStdString();
        return !text.empty();
    });
    return text;
}

}  // namespace

std::string CopyFocusedField() {
    return CopiedField([] { return false; });
}

bool ChooseInput(const MainWindowAt& w, const std::filesystem::path& skin,
                 const std::string& shotPrefix) {
    w.Click(500, 137);  // "..." of the input
    const auto dialog = WaitForWindow("Select an XML Skin file");
    if (!dialog) {
        ADD_FAILURE() << "no open dialog";
        return false;
    }
    // Typed keys go to the window that has the keyboard: the dialog, once the program has
    // given it the focus.
    if (!WaitForFocus(dialog->id)) {
        ADD_FAILURE() << "the open dialog never took the keyboard";
        return false;
    }
    const auto shown = [&dialog] {
        for (const XWindow& x : VisibleWindows())
            if (x.id == dialog->id)
                return true;
        return false;
    };
    const auto goneNow = [&shown] { return !shown(); };
    const std::string path = skin.string();
    Type(path);
    if (!shotPrefix.empty())
        Shot(shotPrefix, "3_file_dialog");
    // Two things of Qt's file dialog can undo a typed path, both late on a busy machine: it
    // moves into a folder as soon as the typed path names one ("/tmp/x/"), which has been seen
    // to land after the rest of the path was typed and clear it; and its completion list opens
    // when the folder's listing comes in, and then takes the Return for itself. So the path is
    // checked in the field once the program has taken every key, typed again where it was
    // undone, and Return is pressed until the dialog goes, each time only once the program has
    // shown that it took the last one with the dialog still up.
    const auto end = Clock::now() + kPatience;
    int returns = 0;
    while (Clock::now() < end) {
        const std::string field = CopiedField(goneNow);
        if (!shown())
            return true;
        if (field != path) {
            std::printf("the open dialog's name field held \"%s\"; typed again\n", field.c_str());
            Keys({"ctrl+a"});
            Type(path);
            continue;
        }
        if (returns == 1) {
            Shot("choose_input_", "dialog_stayed");
            std::printf("the open dialog stayed after the path and Return; Return again\n");
        }
        Keys({"Return"});
        ++returns;
        // Gone, or the program shows (the field copied) that it took the Return and the dialog
        // stayed.
    }
    ADD_FAILURE() << "the open dialog stayed after the path and " << returns << " Returns";
    return false;
}

void FillFilesPage(const MainWindowAt& w, const std::filesystem::path& output,
                   const std::string& width) {
    w.Click(250, 261);  // the output file
    // Keys typed before the main window has the keyboard back (a file dialog that just closed,
    // a click not yet taken) are lost: the field would stay empty and no job could start.
    if (!WaitForFocus(w.w.id))
        ADD_FAILURE() << "the main window never took the keyboard for the output's name";
    Type(output.string());
    w.Click(159, 299);  // the width
    Type(width);
}

void ChooseResize(const MainWindowAt& w, Resize resize) {
    w.Click(248, 32);                                  // "Resizing"
    w.Click(31, resize == Resize::Simple ? 82 : 222);  // "Simple Resize" or "Smart Resize"
    w.Click(475, 32);                                  // "Generating"
}

void DoTheJob(const MainWindowAt& w) {
    w.Click(436, 333);
}

bool IsMinimised(const std::string& id) {
    return Output("xprop", {"-id", QString::fromStdString(id), "WM_STATE"}).find("Iconic") !=
           std::string::npos;
}

bool WaitForMinimised(const std::string& id) {
    return testsupport::WaitUntil([&id] { return IsMinimised(id); });
}

bool WaitForAnswers(const std::string& id) {
#ifdef MALVOREN_HAVE_XCB
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    };
    const auto window = static_cast<xcb_window_t>(std::stoul(id));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    const xcb_atom_t netWmState = atom("_NET_WM_STATE");
    const xcb_atom_t attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
    // A pong goes to the root, for those who listen for its own changes.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const std::uint32_t propertyMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &propertyMask);
    const auto send = [&](xcb_window_t to, std::uint32_t eventMask, xcb_atom_t type,
                          std::uint32_t d0, std::uint32_t d1, std::uint32_t d2) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = d0;
        event.data.data32[1] = d1;
        event.data.data32[2] = d2;
        xcb_send_event(c, 0, to, eventMask, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    };
    // Each ping carries its own number where a window manager puts the time, to know its pong.
    const auto pinged = [&](std::uint32_t number) {
        send(window, XCB_EVENT_MASK_NO_EVENT, protocols, ping, number, window);
        return testsupport::WaitUntil([&] {
            bool pong = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    pong = pong || (m->type == protocols && m->data.data32[0] == ping &&
                                    m->data.data32[1] == number);
                }
                std::free(event);
            }
            return pong;
        });
    };
    const auto asksForAttention = [&] {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, netWmState, XCB_ATOM_ATOM, 0, 32), nullptr);
        bool asks = false;
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            asks = std::find(atoms, atoms + count, attention) != atoms + count;
        }
        std::free(reply);
        return asks;
    };
    bool answered = pinged(1) && pinged(2);
    if (answered) {
        // _NET_WM_STATE_ADD, then _NET_WM_STATE_REMOVE to leave the window as it was.
        send(root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
             netWmState, 1, attention, 0);
        answered = testsupport::WaitUntil(asksForAttention);
        send(root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
             netWmState, 0, attention, 0);
        testsupport::WaitUntil([&] { return !asksForAttention(); });
    }
    xcb_disconnect(c);
    return answered;
#else
    (void)id;
    return false;
#endif
}

// Asks the window `id` to close as a window manager's close box does, from a connection of its
// own: once the window is viewable and lists WM_DELETE_WINDOW in its WM_PROTOCOLS, the request
// goes to the window's owner (no event mask), and a round trip makes sure that the server has
// taken it before the connection ends. False when the window never got that far.
bool CloseBox(const std::string& id) {
#ifdef MALVOREN_HAVE_XCB
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    };
    const auto window = static_cast<xcb_window_t>(std::stoul(id));
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const auto ready = [&] {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            return false;
        xcb_get_property_reply_t* listed = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        bool takesDelete = false;
        if (listed) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(listed));
            const int count = xcb_get_property_value_length(listed) / 4;
            takesDelete = std::find(atoms, atoms + count, deleteWindow) != atoms + count;
        }
        std::free(listed);
        return takesDelete;
    };
    bool sent = false;
    if (testsupport::WaitUntil(ready)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                        reinterpret_cast<const char*>(&event)));
        sent = error == nullptr;
        std::free(error);
    }
    // The round trip: the request above has been handled once this answer is in.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return sent;
#else
    (void)id;
    return false;
#endif
}

}  // namespace xdriver
