#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct wl_proxy;

/// The configure filter: under Wayland, a configure that asks for a maximised or full-screen
/// window of 0 x 0 after the window has been on the screen is never passed to Qt, nor the
/// configure of the window's own xdg_surface that completes it, so Qt never acknowledges it.
///
/// One compositor's desktop shell (Weston 10's) sends one when a person's keys (or a client's
/// requests) toggle the states faster than the window commits: its key bindings toggle the
/// state the window has committed, and a state left while the other one is still only
/// configured gets the size 0 x 0. It then disconnects a window whose next commit after
/// acknowledging it is not 0 x 0 (a maximised window must match the size exactly, a
/// full-screen one must not be larger), which no window can be; left unacknowledged, the
/// configure is overtaken by the next one, and the window keeps the state it had until then.
/// The filter then asks for the large state the configure had (full screen if it had that, else
/// maximised), which the compositor answers with a size: it only ever asks to enter a state,
/// never to leave one. It does not ask when the window itself (Qt's title bar, a test playing a
/// person) has asked to leave that state since its last configure without it: that request is
/// still on its way, the compositor answers it after the configure held back, and a request to
/// enter the state sent now would come after it and put the window back in the state it was
/// asked out of.
///
/// The filter also counts the configures the program acknowledges (ConfiguresAcknowledged): Qt
/// acknowledges one at the end of a paint or in a call it queues, and tells the window of its
/// state only in an event delivered later, so a window that takes its own size back in the
/// normal state waits until every configure acknowledged has been reported.
///
/// The filter also hears, for the windows (PersonResizesAWindow), whether the compositor is
/// sizing a window at a person's drag: Qt does not say.
///
/// And it says whether a window's request to leave a large state is still unanswered
/// (LeavingALargeState), so that a window of fixed size keeps the large state's size until the
/// compositor has answered (ReadStateReport): Qt reports a state of its own as its title bar
/// asks for a minimise.
///
/// May go once the program no longer meets a compositor that configures a large state of 0 x 0
/// for a state a window is leaving (Weston 10's desktop shell does), Qt tells a window that a
/// person resizes it, and Qt reports a window's state as it acknowledges the configure that
/// holds it (6.4 reports it in an event delivered later) and only the states a configure gave
/// (6.4 reports a minimise of its own at once).
namespace platform {

/// How many events the listener table that Qt's xdg-shell gives an xdg_toplevel of `version`
/// holds: configure and close (versions 1 to 3), configure_bounds (4), wm_capabilities (5).
/// None for any other version (0 from a libwayland that keeps none, 6 and later): the filter
/// leaves such a toplevel, and its xdg_surface, to Qt's own table untouched.
std::optional<int> KnownToplevelEvents(std::uint32_t version) noexcept;

/// What the filter does with an event.
enum class ConfigureAnswer {
    Pass,  ///< Qt's own handler has it
    Drop,  ///< nobody has it, and the xdg_surface configure that completes it neither
};

/// One xdg_toplevel configure, as the filter sees it.
struct ToplevelConfigure {
    /// The toplevel's first configure: answered whatever it says, the window is not mapped
    /// before it.
    bool first = false;
    /// The toplevel's own xdg_surface is known, so that its configure can be left out with
    /// this one: a toplevel configure left out while its surface's is answered would leave Qt
    /// acknowledging a state it never heard of.
    bool paired = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// Maximised or full screen among its states.
    bool large = false;
};

/// The filter's rule: Drop a configure of a large state without a size (width or height 0 or
/// less) after the first one, for a toplevel whose surface is known; Pass everything else.
ConfigureAnswer AnswerToplevelConfigure(const ToplevelConfigure& configure) noexcept;

/// A large state that the filter asks a compositor for.
enum class LargeState { Maximised, FullScreen };

/// The large states the filter has asked a toplevel's compositor for since it last passed a
/// configure of that toplevel.
struct AskedStates {
    bool maximised = false;
    bool fullScreen = false;
};

/// The large state to ask for after a configure left out: full screen when its states held it
/// (`fullScreen`), else maximised; none when that state is in `asked` already, or in `leaving`
/// (the states the window has asked to leave since its last configure without them). So a
/// compositor that answers the request without a size again is asked once for each state it
/// holds back, never for ever; a request to leave that is still on its way is never overtaken
/// by one to enter; and the window keeps the state it has until a configure with a size.
std::optional<LargeState> StateToAskFor(bool fullScreen, AskedStates asked,
                                        AskedStates leaving = {}) noexcept;

/// True when `states` (an xdg_toplevel configure's array of states, `count` of them) holds
/// maximised or full screen.
bool HasLargeState(const std::uint32_t* states, std::size_t count) noexcept;

/// True when `states` (as for HasLargeState) holds resizing: the compositor sizes the window at
/// a person's drag of its edge, and configures it without the state once the drag ends.
bool HasResizingState(const std::uint32_t* states, std::size_t count) noexcept;

/// Whether a person is resizing a window of the program's now, as the compositor says: the
/// latest configure of some toplevel that the filter watches held the resizing state. None
/// while the filter has watched no toplevel's configure (X, a Qt whose xdg-shell version it
/// does not know): the compositor's word is not heard. Qt keeps no such state (6.4 at least),
/// and the buttons it says are down may still hold a press whose release no window of Qt's had
/// (a menu opened at the press and closed before it, on a busy machine).
std::optional<bool> PersonResizesAWindow() noexcept;

/// The filter hears a request the program sends on `proxy` (`opcode` as xdg_shell.h numbers
/// them): an xdg_surface's acknowledgement of a configure is counted; an xdg_toplevel's request
/// to leave a large state is noted for that toplevel until a configure without the state comes,
/// and its request to enter the state again undoes the note. A request to leave a state that the
/// last configure passed to Qt did not hold is not one the compositor answers (Qt asks from the
/// state it has applied, which may be behind a configure already come): it is noted as on its
/// way, but not as unanswered. Any other request or proxy is
/// nothing to it. The program's own definition of libwayland's wl_proxy_marshal_array_flags
/// (wayland_listener.cpp) calls it for each request, before libwayland sends it.
void NoteRequest(wl_proxy* proxy, std::uint32_t opcode) noexcept;

/// Whether some window of the program has asked the compositor to leave a maximised or
/// full-screen state that the last configure passed to Qt held, and no configure without that
/// state has reached Qt since (one the filter leaves out is never acknowledged): the compositor
/// still holds the window to the large state's size. False on X and with no window watched.
bool LeavingALargeState() noexcept;

/// What a report of a window's state tells a window of fixed size that is maximised or full
/// screen.
enum class StateReport {
    /// The compositor holds the window maximised or full screen: it keeps the size given.
    Large,
    /// The compositor's configure gave the normal state: the window takes its own size back.
    NormalCame,
    /// Not the compositor's word yet: the window keeps the large state's size, which its
    /// commits must match, until the report of the configure that answers.
    NotAnswered,
};

/// How a window reads a report of its state (`large`: maximised or full screen in it;
/// `minimised`: minimised in it; `leaving`: LeavingALargeState()). A configure never holds a
/// minimised state (xdg-shell has none), so a report with one is Qt's own, made as its title
/// bar's button asks for the minimise, after it asked to leave the large state: the compositor
/// answers that request later, and a commit at another size before it ends the connection
/// (Weston 10's desktop shell). While a request to leave is unanswered, a report without the
/// state is Qt's record of its request, or a configure that the answer overtakes.
StateReport ReadStateReport(bool large, bool minimised, bool leaving) noexcept;

/// How many configures the program has acknowledged to the compositor, for all of its windows,
/// since it started: 0 while none (X, or a libwayland whose requests the program does not
/// hear). Qt reports the state of a configure it acknowledged only later, in an event: while
/// this grows during a pass of events, a state may still be unreported.
std::uint64_t ConfiguresAcknowledged() noexcept;

/// The filter forgets `proxy`, an xdg_toplevel or xdg_surface that is being destroyed (any
/// other proxy is not known to it): a window closed during a drag no longer counts as resized
/// by a person, and an address that libwayland gives again starts with nothing of the old one.
/// The program's own definitions of libwayland's destroying functions (wayland_listener.cpp)
/// call it before the proxy goes.
void ForgetProxy(wl_proxy* proxy) noexcept;

using WaylandEvent = void (*)();
using AddListener = int (*)(wl_proxy*, WaylandEvent*, void*);

/// libwayland's wl_proxy_add_listener with the filter: an xdg_toplevel and an xdg_surface of a
/// version it knows get a table of its own, which passes every event on to Qt's `implementation`
/// but the configures the rule leaves out; every other proxy goes to `next` as it is. A
/// toplevel is paired with the xdg_surface whose listener came last before its own and has no
/// toplevel yet: Qt's xdg-shell makes each toplevel from its surface right after the surface
/// (xdg_surface.get_toplevel), and gives both their listeners then, on the thread that makes
/// the window. The program's own wl_proxy_add_listener (wayland_listener.cpp) calls this with
/// libwayland's; the in-process Wayland smokes with their own recorder after it.
int AddFilteredListener(wl_proxy* proxy, WaylandEvent* implementation, void* data,
                        AddListener next);

}  // namespace platform
