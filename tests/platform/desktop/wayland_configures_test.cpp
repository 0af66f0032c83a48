#include "platform/desktop/wayland_configures.h"

#include "platform/desktop/xdg_shell.h"

#include <gtest/gtest.h>
#include <wayland-util.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Stand-ins for libwayland's proxies: the filter asks for a proxy's class and version through
// the dynamic linker, and finds these, which the test executable exports.
namespace {

struct FakeProxy {
    const char* kind;
    std::uint32_t version;
};

wl_proxy* AsProxy(FakeProxy& fake) {
    return reinterpret_cast<wl_proxy*>(&fake);
}

}  // namespace

extern "C" const char* wl_proxy_get_class(wl_proxy* proxy) {
    return reinterpret_cast<FakeProxy*>(proxy)->kind;
}

extern "C" std::uint32_t wl_proxy_get_version(wl_proxy* proxy) {
    return reinterpret_cast<FakeProxy*>(proxy)->version;
}

// A stand-in proxy cannot be sent on a connection: the filter's requests to enter a state
// again are kept here, each as the proxy and the request's opcode.
std::vector<std::pair<wl_proxy*, std::uint32_t>>& Requests() {
    static std::vector<std::pair<wl_proxy*, std::uint32_t>> requests;
    return requests;
}

extern "C" wl_proxy* wl_proxy_marshal_flags(wl_proxy* proxy, std::uint32_t opcode, const void*,
                                            std::uint32_t, std::uint32_t, ...) {
    Requests().emplace_back(proxy, opcode);
    return nullptr;
}

namespace {

using platform::AnswerToplevelConfigure;
using platform::AskedStates;
using platform::ConfigureAnswer;
using platform::LargeState;
using platform::ToplevelConfigure;
using platform::WaylandEvent;
using platform::xdg::kActivated;
using platform::xdg::kFullscreen;
using platform::xdg::kMaximized;
using platform::xdg::kResizing;

TEST(WaylandConfiguresTest, OnlyTheVersionsWhoseEventsAreKnownGetATableOfTheFilters) {
    struct Case {
        const char* name;
        std::uint32_t version;
        std::optional<int> events;
    };
    const Case cases[] = {
        {"none kept by libwayland", 0, std::nullopt},
        {"first", 1, 2},  // configure, close
        {"third", 3, 2},
        {"fourth adds configure_bounds", 4, 3},
        {"fifth adds wm_capabilities", 5, 4},
        // A newer one may add an event that a table of four would not hold.
        {"sixth", 6, std::nullopt},
        {"far later", 40, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::KnownToplevelEvents(c.version), c.events) << c.name;
}

TEST(WaylandConfiguresTest, OnlyALargeStateWithoutASizeAfterTheFirstIsLeftOut) {
    struct Case {
        const char* name;
        ToplevelConfigure configure;
        ConfigureAnswer answer;
    };
    // {first, paired, width, height, large}
    const Case cases[] = {
        {"maximised 0 x 0 on the screen", {false, true, 0, 0, true}, ConfigureAnswer::Drop},
        {"width alone 0", {false, true, 0, 968, true}, ConfigureAnswer::Drop},
        {"height alone 0", {false, true, 1600, 0, true}, ConfigureAnswer::Drop},
        {"a negative size", {false, true, -1, -1, true}, ConfigureAnswer::Drop},
        {"the first configure", {true, true, 0, 0, true}, ConfigureAnswer::Pass},
        {"its surface unknown", {false, false, 0, 0, true}, ConfigureAnswer::Pass},
        {"maximised with a size", {false, true, 1600, 968, true}, ConfigureAnswer::Pass},
        {"normal 0 x 0: the window chooses", {false, true, 0, 0, false}, ConfigureAnswer::Pass},
        {"normal with a size", {false, true, 640, 480, false}, ConfigureAnswer::Pass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswerToplevelConfigure(c.configure), c.answer) << c.name;
}

TEST(WaylandConfiguresTest, MaximisedOrFullScreenAmongTheStatesIsLargeAndResizingIsADrag) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> states;
        bool large;
        bool resizing;
    };
    const Case cases[] = {
        {"none", {}, false, false},
        {"activated", {kActivated}, false, false},
        {"resizing and activated", {kResizing, kActivated}, false, true},
        {"maximised", {kMaximized}, true, false},
        {"full screen after others", {kActivated, kResizing, kFullscreen}, true, true},
        {"resizing last", {kActivated, kMaximized, kResizing}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::HasLargeState(c.states.data(), c.states.size()), c.large) << c.name;
        EXPECT_EQ(platform::HasResizingState(c.states.data(), c.states.size()), c.resizing)
            << c.name;
    }
}

// Qt's side: its handlers say which proxy's event they had, and the filter's next step
// (libwayland's wl_proxy_add_listener) keeps the table each proxy was given.
std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

std::vector<std::pair<wl_proxy*, WaylandEvent*>>& Given() {
    static std::vector<std::pair<wl_proxy*, WaylandEvent*>> given;
    return given;
}

int Next(wl_proxy* proxy, WaylandEvent* implementation, void*) {
    Given().emplace_back(proxy, implementation);
    return 0;
}

WaylandEvent* TableOf(wl_proxy* proxy) {
    for (auto it = Given().rbegin(); it != Given().rend(); ++it) {
        if (it->first == proxy)
            return it->second;
    }
    return nullptr;
}

// The data Qt gives with a listener is its own object: here the window's name.
void QtToplevelConfigure(void* data, wl_proxy*, std::int32_t width, std::int32_t height,
                         wl_array*) {
    Heard().push_back(std::string(static_cast<const char*>(data)) + " toplevel " +
                      std::to_string(width) + "x" + std::to_string(height));
}

void QtClose(void* data, wl_proxy*) {
    Heard().push_back(std::string(static_cast<const char*>(data)) + " close");
}

void QtBounds(void*, wl_proxy*, std::int32_t, std::int32_t) {
}

void QtCapabilities(void*, wl_proxy*, wl_array*) {
}

void QtSurfaceConfigure(void* data, wl_proxy*, std::uint32_t serial) {
    Heard().push_back(std::string(static_cast<const char*>(data)) + " surface " +
                      std::to_string(serial));
}

WaylandEvent g_qtToplevel[] = {
    reinterpret_cast<WaylandEvent>(&QtToplevelConfigure),
    reinterpret_cast<WaylandEvent>(&QtClose),
    reinterpret_cast<WaylandEvent>(&QtBounds),
    reinterpret_cast<WaylandEvent>(&QtCapabilities),
};
WaylandEvent g_qtSurface[] = {reinterpret_cast<WaylandEvent>(&QtSurfaceConfigure)};

// The compositor's side: the events through the table the filter gave libwayland.
void SendToplevelConfigure(wl_proxy* toplevel, const char* data, std::int32_t width,
                           std::int32_t height, std::vector<std::uint32_t> states) {
    wl_array array{states.size() * sizeof(std::uint32_t), states.size() * sizeof(std::uint32_t),
                   states.data()};
    using Configure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
    reinterpret_cast<Configure>(TableOf(toplevel)[platform::xdg::kConfigure])(
        const_cast<char*>(data), toplevel, width, height, &array);
}

void SendSurfaceConfigure(wl_proxy* surface, const char* data, std::uint32_t serial) {
    using Configure = void (*)(void*, wl_proxy*, std::uint32_t);
    reinterpret_cast<Configure>(TableOf(surface)[platform::xdg::kSurfaceConfigure])(
        const_cast<char*>(data), surface, serial);
}

void SendClose(wl_proxy* toplevel, const char* data) {
    using Close = void (*)(void*, wl_proxy*);
    reinterpret_cast<Close>(TableOf(toplevel)[platform::xdg::kClose])(const_cast<char*>(data),
                                                                      toplevel);
}

void Add(wl_proxy* proxy, WaylandEvent* table, const char* data) {
    platform::AddFilteredListener(proxy, table, const_cast<char*>(data), &Next);
}

TEST(WaylandConfiguresTest, AnotherProxyOrAnUnknownVersionKeepsQtsOwnTable) {
    struct Case {
        const char* name;
        FakeProxy proxy;
    };
    Case cases[] = {
        {"a frame callback", {"wl_callback", 1}},
        {"a seat's pointer", {"wl_pointer", 7}},
        {"a popup", {"xdg_popup", 3}},
        {"a toplevel of the sixth version", {"xdg_toplevel", 6}},
        {"a surface of the sixth version", {"xdg_surface", 6}},
        {"a toplevel of no version", {"xdg_toplevel", 0}},
        {"a surface of no version", {"xdg_surface", 0}},
    };
    for (Case& c : cases) {
        Add(AsProxy(c.proxy), g_qtToplevel, "window");
        EXPECT_EQ(TableOf(AsProxy(c.proxy)), g_qtToplevel) << c.name;
    }
}

TEST(WaylandConfiguresTest, AKnownToplevelKeepsQtsHandlersOfItsVersionButTheConfigure) {
    struct Case {
        const char* name;
        FakeProxy proxy;
        int events;
    };
    Case cases[] = {
        {"first", {"xdg_toplevel", 1}, 2},
        {"fourth", {"xdg_toplevel", 4}, 3},
        {"fifth", {"xdg_toplevel", 5}, 4},
    };
    for (Case& c : cases) {
        Add(AsProxy(c.proxy), g_qtToplevel, "window");
        WaylandEvent* table = TableOf(AsProxy(c.proxy));
        ASSERT_NE(table, g_qtToplevel) << c.name;
        EXPECT_NE(table[platform::xdg::kConfigure], g_qtToplevel[platform::xdg::kConfigure])
            << c.name;
        for (int i = platform::xdg::kConfigure + 1; i < c.events; ++i)
            EXPECT_EQ(table[i], g_qtToplevel[i]) << c.name << ", event " << i;
    }
}

TEST(WaylandConfiguresTest, EachSurfacesConfigureIsLeftOutWithItsOwnToplevels) {
    // Two windows, each made as Qt's xdg-shell makes it: the surface, then its toplevel.
    FakeProxy surfaceA{"xdg_surface", 4};
    FakeProxy toplevelA{"xdg_toplevel", 4};
    FakeProxy surfaceB{"xdg_surface", 4};
    FakeProxy toplevelB{"xdg_toplevel", 4};
    Add(AsProxy(surfaceA), g_qtSurface, "A");
    Add(AsProxy(toplevelA), g_qtToplevel, "A");
    Add(AsProxy(surfaceB), g_qtSurface, "B");
    Add(AsProxy(toplevelB), g_qtToplevel, "B");
    Heard().clear();

    // Each window's first configure, maximised without a size as it may be, is answered.
    SendToplevelConfigure(AsProxy(toplevelA), "A", 0, 0, {kMaximized});
    SendSurfaceConfigure(AsProxy(surfaceA), "A", 1);
    SendToplevelConfigure(AsProxy(toplevelB), "B", 640, 480, {});
    SendSurfaceConfigure(AsProxy(surfaceB), "B", 2);
    // A's large configure without a size is left out with A's surface configure, even while B's
    // surface configure comes between them; B's is answered.
    SendToplevelConfigure(AsProxy(toplevelA), "A", 0, 0, {kFullscreen, kActivated});
    SendSurfaceConfigure(AsProxy(surfaceB), "B", 3);
    SendSurfaceConfigure(AsProxy(surfaceA), "A", 4);
    // The next configure of A is answered whole, and a close goes through as it is.
    SendToplevelConfigure(AsProxy(toplevelA), "A", 800, 600, {kActivated});
    SendSurfaceConfigure(AsProxy(surfaceA), "A", 5);
    SendClose(AsProxy(toplevelA), "A");

    const std::vector<std::string> expected = {
        "A toplevel 0x0", "A surface 1",        "B toplevel 640x480", "B surface 2",
        "B surface 3",    "A toplevel 800x600", "A surface 5",        "A close",
    };
    EXPECT_EQ(Heard(), expected);
}

TEST(WaylandConfiguresTest, APersonResizesWhileTheLatestConfigureOfAWindowSaysSo) {
    FakeProxy surfaceA{"xdg_surface", 3};
    FakeProxy toplevelA{"xdg_toplevel", 3};
    FakeProxy surfaceB{"xdg_surface", 3};
    FakeProxy toplevelB{"xdg_toplevel", 3};
    Add(AsProxy(surfaceA), g_qtSurface, "A");
    Add(AsProxy(toplevelA), g_qtToplevel, "A");
    Add(AsProxy(surfaceB), g_qtSurface, "B");
    Add(AsProxy(toplevelB), g_qtToplevel, "B");

    // Each step: the configure sent, then what the filter says.
    struct Step {
        const char* name;
        FakeProxy* toplevel;
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint32_t> states;
        bool resizing;
    };
    const Step steps[] = {
        {"A shown", &toplevelA, 540, 343, {kActivated}, false},
        // The kiosk shell's growth of a window after its first commit: no drag.
        {"A given the output", &toplevelA, 1280, 800, {kActivated}, false},
        {"B shown", &toplevelB, 316, 307, {}, false},
        {"a drag of A's edge", &toplevelA, 700, 500, {kResizing, kActivated}, true},
        // B's configure during A's drag leaves A's drag on.
        {"B deactivated", &toplevelB, 316, 307, {}, true},
        {"A's drag goes on", &toplevelA, 720, 510, {kActivated, kResizing}, true},
        {"the drag ends", &toplevelA, 720, 510, {kActivated}, false},
    };
    for (const Step& step : steps) {
        SendToplevelConfigure(AsProxy(*step.toplevel), step.name, step.width, step.height,
                              step.states);
        EXPECT_EQ(platform::PersonResizesAWindow(), std::optional<bool>(step.resizing))
            << step.name;
    }
}

TEST(WaylandConfiguresTest, AToplevelWhoseSurfaceIsUnknownHasEveryConfigure) {
    // A surface that took its toplevel already: the next toplevel has none to pair with, so its
    // configures are all answered rather than one half of a pair left out.
    FakeProxy surface{"xdg_surface", 5};
    FakeProxy first{"xdg_toplevel", 5};
    FakeProxy second{"xdg_toplevel", 5};
    Add(AsProxy(surface), g_qtSurface, "S");
    Add(AsProxy(first), g_qtToplevel, "first");
    Add(AsProxy(second), g_qtToplevel, "second");
    Heard().clear();

    SendToplevelConfigure(AsProxy(second), "second", 320, 200, {});
    SendToplevelConfigure(AsProxy(second), "second", 0, 0, {kMaximized});
    SendSurfaceConfigure(AsProxy(surface), "S", 7);

    const std::vector<std::string> expected = {"second toplevel 320x200", "second toplevel 0x0",
                                               "S surface 7"};
    EXPECT_EQ(Heard(), expected);
}

// Each state held back is asked for once, and never one the window asked to leave.
TEST(WaylandConfiguresTest, EachLargeStateHeldBackIsAskedForOnceUnlessTheWindowLeavesIt) {
    struct Case {
        const char* name;
        bool fullScreen;
        AskedStates asked;
        AskedStates leaving;
        std::optional<LargeState> ask;
    };
    // asked, leaving: {maximised, full screen}
    // clang-format off
    const Case cases[] = {
        {"maximised, nothing asked yet",   false, {false, false}, {false, false}, LargeState::Maximised},
        {"full screen, nothing asked yet", true,  {false, false}, {false, false}, LargeState::FullScreen},
        {"maximised again",                false, {true, false},  {false, false}, std::nullopt},
        {"full screen again",              true,  {false, true},  {false, false}, std::nullopt},
        {"full screen after maximised",    true,  {true, false},  {false, false}, LargeState::FullScreen},
        {"maximised after full screen",    false, {false, true},  {false, false}, LargeState::Maximised},
        {"both asked",                     true,  {true, true},   {false, false}, std::nullopt},
        {"full screen, its leaving on the way", true,  {false, false}, {false, true},  std::nullopt},
        {"maximised, its leaving on the way",   false, {false, false}, {true, false},  std::nullopt},
        // The other state's leaving is what the compositor answered without a size.
        {"full screen, the maximised state left", true,  {false, false}, {true, false},  LargeState::FullScreen},
        {"maximised, full screen left",           false, {false, false}, {false, true},  LargeState::Maximised},
        {"both on the way",                       true,  {false, false}, {true, true},   std::nullopt},
        // Asked for once already, and left since: neither lets it be asked again.
        {"maximised asked, then left",            false, {true, false},  {true, false},  std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(platform::StateToAskFor(c.fullScreen, c.asked, c.leaving), c.ask) << c.name;
}

// A window of fixed size reads a report of its state: only the compositor's configure of the
// normal state gives it its size back.
TEST(WaylandConfiguresTest, OnlyTheCompositorsNormalStateEndsALargeOne) {
    using platform::StateReport;
    struct Case {
        const char* name;
        bool large;
        bool minimised;
        bool leaving;
        StateReport means;
    };
    // clang-format off
    const Case cases[] = {
        {"a maximised configure",                         true,  false, false, StateReport::Large},
        // Qt's minimise of a window it keeps maximised sends set_minimized alone.
        {"minimised while maximised",                     true,  true,  false, StateReport::Large},
        // The compositor configured the state again before it answered the request to leave.
        {"maximised while its leaving is on the way",     true,  false, true,  StateReport::Large},
        {"minimised and maximised, leaving on the way",   true,  true,  true,  StateReport::Large},
        {"the compositor's normal state",                 false, false, false, StateReport::NormalCame},
        // No configure holds a minimised state: Qt made this report itself.
        {"Qt's own minimise",                             false, true,  false, StateReport::NotAnswered},
        {"Qt's record of its request to leave",           false, false, true,  StateReport::NotAnswered},
        // The title bar's minimise of a maximised window: unset_maximized, set_minimized.
        {"the title bar's minimise after a maximise",     false, true,  true,  StateReport::NotAnswered},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReadStateReport(c.large, c.minimised, c.leaving), c.means) << c.name;
}

// A request to leave a large state stays unanswered until a configure without that state.
TEST(WaylandConfiguresTest, ARequestToLeaveIsUnansweredUntilAConfigureWithoutTheState) {
    FakeProxy surfaceA{"xdg_surface", 5};
    FakeProxy toplevelA{"xdg_toplevel", 5};
    FakeProxy surfaceB{"xdg_surface", 5};
    FakeProxy toplevelB{"xdg_toplevel", 5};
    Add(AsProxy(surfaceA), g_qtSurface, "A");
    Add(AsProxy(toplevelA), g_qtToplevel, "A");
    Add(AsProxy(surfaceB), g_qtSurface, "B");
    Add(AsProxy(toplevelB), g_qtToplevel, "B");
    SendToplevelConfigure(AsProxy(toplevelA), "A", 322, 340, {});
    SendToplevelConfigure(AsProxy(toplevelB), "B", 640, 480, {});

    using platform::xdg::kSetFullscreen;
    using platform::xdg::kSetMaximized;
    using platform::xdg::kSetMinimized;
    using platform::xdg::kUnsetFullscreen;
    using platform::xdg::kUnsetMaximized;
    // Each step: the requests a window sends, then a configure of it (none: no configure) at
    // 1600 x 1000 or without a size, then whether some request to leave is unanswered.
    struct Step {
        const char* name;
        FakeProxy* toplevel;
        std::vector<std::uint32_t> sent;
        bool configured;
        std::vector<std::uint32_t> states;
        bool leaving;
        bool sizeless = false;
    };
    const Step steps[] = {
        {"A maximised", &toplevelA, {kSetMaximized}, true, {kMaximized}, false},
        // Qt's title bar: the minimise button of a maximised window.
        {"A's title bar minimises", &toplevelA, {kUnsetMaximized, kSetMinimized}, false, {}, true},
        // Another window's configure answers nothing of A's.
        {"B configured meanwhile", &toplevelB, {}, true, {kActivated}, true},
        // The answer comes as a full screen without a size, which the filter leaves out: Qt
        // never acknowledges it, and the compositor holds the window to the maximised size.
        {"a sizeless full screen left out", &toplevelA, {}, true, {kFullscreen}, true, true},
        {"A's answer", &toplevelA, {}, true, {}, false},
        {"A full screen", &toplevelA, {kSetFullscreen}, true, {kFullscreen}, false},
        {"A leaves full screen", &toplevelA, {kUnsetFullscreen}, false, {}, true},
        // A configure that still holds the state answers nothing yet.
        {"A still full screen", &toplevelA, {}, true, {kFullscreen}, true},
        {"A enters it again", &toplevelA, {kSetFullscreen}, false, {}, false},
        // The compositor holds A full screen, never maximised, as far as Qt heard: a request to
        // leave the maximised state is not answered by any configure.
        {"A maximised and left", &toplevelA, {kSetMaximized, kUnsetMaximized}, false, {}, false},
        {"A leaves full screen again", &toplevelA, {kUnsetFullscreen}, false, {}, true},
        {"A's answer without either", &toplevelA, {}, true, {kActivated}, false},
        {"A maximised once more", &toplevelA, {kSetMaximized}, true, {kMaximized}, false},
        {"A's request to leave it", &toplevelA, {kUnsetMaximized}, false, {}, true},
        {"the normal state, not yet applied", &toplevelA, {}, true, {}, false},
        // Qt asks again from the maximised state it still has applied: the compositor holds the
        // normal state already and sends no configure for it; waiting for one waits for ever.
        {"asked again behind the answer", &toplevelA, {kUnsetMaximized}, false, {}, false},
        {"and with a minimise", &toplevelA, {kUnsetMaximized, kSetMinimized}, false, {}, false},
    };
    for (const Step& step : steps) {
        for (const std::uint32_t opcode : step.sent)
            platform::NoteRequest(AsProxy(*step.toplevel), opcode);
        if (step.configured)
            SendToplevelConfigure(AsProxy(*step.toplevel), step.name, step.sizeless ? 0 : 1600,
                                  step.sizeless ? 0 : 1000, step.states);
        EXPECT_EQ(platform::LeavingALargeState(), step.leaving) << step.name;
    }
    // A window that goes with a request unanswered takes it with it.
    SendToplevelConfigure(AsProxy(toplevelB), "B maximised", 1600, 1000, {kMaximized});
    platform::NoteRequest(AsProxy(toplevelB), kUnsetMaximized);
    EXPECT_TRUE(platform::LeavingALargeState());
    platform::ForgetProxy(AsProxy(toplevelB));
    EXPECT_FALSE(platform::LeavingALargeState());
    platform::ForgetProxy(AsProxy(toplevelA));
    platform::ForgetProxy(AsProxy(surfaceA));
    platform::ForgetProxy(AsProxy(surfaceB));
}

// The window's own requests, heard as the program sends them, against the configures that
// come after: a request to leave the state a configure held back still has on its way is
// answered after it, and the filter's request to enter it again would overtake that answer.
TEST(WaylandConfiguresTest, ARequestToLeaveOnItsWayIsNeverOvertaken) {
    FakeProxy surface{"xdg_surface", 4};
    FakeProxy toplevel{"xdg_toplevel", 4};
    Add(AsProxy(surface), g_qtSurface, "W");
    Add(AsProxy(toplevel), g_qtToplevel, "W");
    SendToplevelConfigure(AsProxy(toplevel), "W", 640, 480, {});
    SendSurfaceConfigure(AsProxy(surface), "W", 1);

    using platform::xdg::kSetFullscreen;
    using platform::xdg::kSetMaximized;
    using platform::xdg::kUnsetFullscreen;
    using platform::xdg::kUnsetMaximized;
    // Each step: the requests the window sends, then a configure and its surface's, then the
    // requests the filter sent for it.
    struct Step {
        const char* name;
        std::vector<std::uint32_t> sent;
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint32_t> states;
        std::vector<std::uint32_t> asked;
    };
    const Step steps[] = {
        {"full screen", {kSetFullscreen}, 1920, 1080, {kFullscreen}, {}},
        {"and maximised, drawn in the bands",
         {kSetMaximized},
         1920,
         1048,
         {kFullscreen, kMaximized},
         {}},
        // The person unmaximises, then leaves full screen before the answer came: the
        // configure of the first is full screen without a size, the second still on its way.
        {"unmaximised, full screen left meanwhile",
         {kUnsetMaximized, kUnsetFullscreen},
         0,
         0,
         {kFullscreen},
         {}},
        {"the answer to leaving full screen", {}, 0, 0, {}, {}},
        // Answered: the next full screen held back is asked for as before.
        {"full screen and maximised again",
         {kSetFullscreen, kSetMaximized},
         1920,
         1048,
         {kFullscreen, kMaximized},
         {}},
        {"unmaximised", {kUnsetMaximized}, 0, 0, {kFullscreen}, {kSetFullscreen}},
        {"the full screen asked for", {}, 1920, 1080, {kFullscreen}, {}},
        // Left, then entered again before either was answered: the window wants the state.
        {"maximised", {kSetMaximized}, 1920, 1048, {kFullscreen, kMaximized}, {}},
        {"full screen left and entered",
         {kUnsetFullscreen, kSetFullscreen, kUnsetMaximized},
         0,
         0,
         {kFullscreen},
         {kSetFullscreen}},
    };
    for (const Step& step : steps) {
        for (const std::uint32_t opcode : step.sent)
            platform::NoteRequest(AsProxy(toplevel), opcode);
        Requests().clear();
        SendToplevelConfigure(AsProxy(toplevel), "W", step.width, step.height, step.states);
        SendSurfaceConfigure(AsProxy(surface), "W", 2);
        std::vector<std::uint32_t> asked;
        for (const auto& [proxy, opcode] : Requests())
            asked.push_back(opcode);
        EXPECT_EQ(asked, step.asked) << step.name;
    }
    platform::ForgetProxy(AsProxy(toplevel));
    platform::ForgetProxy(AsProxy(surface));
}

// Qt acknowledges a configure on the window's xdg_surface; nothing else counts, a toplevel's
// request of the same number (its window menu) neither.
TEST(WaylandConfiguresTest, EveryConfigureAcknowledgedIsCounted) {
    FakeProxy surface{"xdg_surface", 5};
    FakeProxy toplevel{"xdg_toplevel", 5};
    FakeProxy unknown{"wl_surface", 5};
    Add(AsProxy(surface), g_qtSurface, "W");
    Add(AsProxy(toplevel), g_qtToplevel, "W");
    using platform::xdg::kSurfaceAckConfigure;
    using platform::xdg::kSurfaceSetWindowGeometry;
    struct Case {
        const char* name;
        FakeProxy* proxy;
        std::uint32_t opcode;
        std::uint64_t counted;
    };
    const Case cases[] = {
        {"an acknowledgement", &surface, kSurfaceAckConfigure, 1},
        {"the window geometry", &surface, kSurfaceSetWindowGeometry, 0},
        {"the toplevel's window menu", &toplevel, kSurfaceAckConfigure, 0},
        {"a proxy the filter does not know", &unknown, kSurfaceAckConfigure, 0},
        {"another acknowledgement", &surface, kSurfaceAckConfigure, 1},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = platform::ConfiguresAcknowledged();
        platform::NoteRequest(AsProxy(*c.proxy), c.opcode);
        EXPECT_EQ(platform::ConfiguresAcknowledged() - before, c.counted) << c.name;
    }
    platform::ForgetProxy(AsProxy(toplevel));
    platform::ForgetProxy(AsProxy(surface));
    // A surface forgotten is not counted any more.
    const std::uint64_t before = platform::ConfiguresAcknowledged();
    platform::NoteRequest(AsProxy(surface), kSurfaceAckConfigure);
    EXPECT_EQ(platform::ConfiguresAcknowledged(), before);
}

TEST(WaylandConfiguresTest, ACompositorThatAnswersWithoutASizeAgainIsAskedOnce) {
    FakeProxy surface{"xdg_surface", 4};
    FakeProxy toplevel{"xdg_toplevel", 4};
    Add(AsProxy(surface), g_qtSurface, "W");
    Add(AsProxy(toplevel), g_qtToplevel, "W");
    SendToplevelConfigure(AsProxy(toplevel), "W", 640, 480, {});
    SendSurfaceConfigure(AsProxy(surface), "W", 1);
    Requests().clear();
    Heard().clear();

    // Each step: the configure and its surface's, then the requests the filter sent for it.
    struct Step {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint32_t> states;
        std::vector<std::uint32_t> asked;
    };
    using platform::xdg::kSetFullscreen;
    using platform::xdg::kSetMaximized;
    const Step steps[] = {
        {"maximised without a size", 0, 0, {kMaximized}, {kSetMaximized}},
        {"the answer again without a size", 0, 0, {kMaximized, kActivated}, {}},
        {"and again", 0, 0, {kMaximized}, {}},
        {"full screen held back: another state", 0, 0, {kFullscreen}, {kSetFullscreen}},
        {"full screen again", 0, 0, {kFullscreen, kMaximized}, {}},
        // A configure passed ends what was held back: the next one is asked for again.
        {"a size at last", 1280, 800, {kMaximized}, {}},
        {"maximised without a size later", 0, 0, {kMaximized}, {kSetMaximized}},
    };
    for (const Step& step : steps) {
        Requests().clear();
        SendToplevelConfigure(AsProxy(toplevel), "W", step.width, step.height, step.states);
        SendSurfaceConfigure(AsProxy(surface), "W", 2);
        std::vector<std::uint32_t> asked;
        for (const auto& [proxy, opcode] : Requests()) {
            EXPECT_EQ(proxy, AsProxy(toplevel)) << step.name;
            asked.push_back(opcode);
        }
        EXPECT_EQ(asked, step.asked) << step.name;
    }
    // Qt heard only the configure with a size, and its surface's.
    const std::vector<std::string> expected = {"W toplevel 1280x800", "W surface 2"};
    EXPECT_EQ(Heard(), expected);
    platform::ForgetProxy(AsProxy(toplevel));
    platform::ForgetProxy(AsProxy(surface));
}

TEST(WaylandConfiguresTest, AWindowThatGoesIsForgotten) {
    FakeProxy surfaceA{"xdg_surface", 5};
    FakeProxy toplevelA{"xdg_toplevel", 5};
    FakeProxy surfaceB{"xdg_surface", 5};
    FakeProxy toplevelB{"xdg_toplevel", 5};
    Add(AsProxy(surfaceA), g_qtSurface, "A");
    Add(AsProxy(toplevelA), g_qtToplevel, "A");
    Add(AsProxy(surfaceB), g_qtSurface, "B");
    Add(AsProxy(toplevelB), g_qtToplevel, "B");
    SendToplevelConfigure(AsProxy(toplevelB), "B", 316, 307, {});
    SendToplevelConfigure(AsProxy(toplevelA), "A", 540, 343, {kActivated});
    SendToplevelConfigure(AsProxy(toplevelA), "A", 700, 500, {kResizing, kActivated});
    ASSERT_EQ(platform::PersonResizesAWindow(), std::optional<bool>(true));

    // A closes during the drag: its toplevel, then its surface, are destroyed.
    platform::ForgetProxy(AsProxy(toplevelA));
    platform::ForgetProxy(AsProxy(surfaceA));
    EXPECT_EQ(platform::PersonResizesAWindow(), std::optional<bool>(false)) << "A still counted";

    // B's surface goes before its toplevel: the toplevel has no surface to leave a configure
    // out with, so its configures all reach Qt.
    platform::ForgetProxy(AsProxy(surfaceB));
    Heard().clear();
    Requests().clear();
    SendToplevelConfigure(AsProxy(toplevelB), "B", 0, 0, {kMaximized});
    EXPECT_EQ(Heard(), std::vector<std::string>{"B toplevel 0x0"});
    EXPECT_TRUE(Requests().empty());
    platform::ForgetProxy(AsProxy(toplevelB));

    // A proxy the filter never knew is no fault.
    FakeProxy callback{"wl_callback", 1};
    platform::ForgetProxy(AsProxy(callback));
}

}  // namespace
