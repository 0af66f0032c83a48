#pragma once

#include "windows/info/update_rules.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class HTTPSocket;
struct HttpReply;
class Window;
}  // namespace platform

namespace updatecheck {

/// The running tool's version, as the build fixed it.
LocalVersion CurrentVersion();

/// Starts requesting the update description from the update server (80-second time-out) on
/// `socket` and returns at once; `done` runs on the main loop with the reply. The body is
/// capped at kDescriptionCap, what comes around it at platform::kHttpHeadCap. Dropping or
/// cancelling `socket` ends the request, and `done` never runs.
void FetchDescription(platform::HTTPSocket& socket,
                      std::function<void(platform::HttpReply reply)> done);

/// What a reply that gives no description to read means for the user. The rule, the same over
/// http and https and for a proxy as for the server, is "did any byte come back?": NoContact
/// when no byte of an answer to the request came (nothing sent for a refused address or proxy
/// variable, no connection, no name, a refused certificate, a time-out before the first byte
/// of an answer, a proxy that opened its tunnel and then nothing came), or the answer is a
/// success with nothing in it (the empty reply); every other value when bytes came, from the
/// server or from a proxy in its place, that give no description to compare.
enum class NoDescription {
    NoContact,
    TooLong,   // the answer is longer than a description holds
    NotFound,  // its status is not success, 200 (a 404 page, a 204, a 304), or a proxy refused
               // the request (a 407, over plain http or to the tunnel request alike): its body
               // is no description, whatever it reads as
    Packed,    // the body came packed (Content-Encoding: gzip), which the check never undoes
    Broken,    // the answer began but did not come whole: cut short, malformed (bytes with no
               // valid status line among them), stopped for longer than the pause allowed, or
               // a redirection that is not followed
};

/// Why `reply` gives no description: nothing when its body is one to read.
std::optional<NoDescription> WhyNoDescription(const platform::HttpReply& reply);
/// The line the debug log gets for a check that failed: a reply that gives no description, or
/// one whose description cannot be compared. It names the address (as platform::AddressForLog
/// shows it: never a user name or password) and says why, as the HTTP client said it (the
/// library's error, the cap passed, the time-out, the refused address or proxy variable by
/// its name, and who answered with what), or what came (the HTTP status and who gave it, the
/// body's size, a packing that is never undone), and ends with the HTTP library that asked
/// ("; asked by libcurl.so.4 (libcurl 7.88.1, OpenSSL/3.0.17)") where one did; only words the
/// program forms itself.
std::string FailedCheckLogLine(const platform::HttpReply& reply);

/// The settings values that the checks change, read from and written to the settings module.
Settings CurrentSettings();
void StoreSettings(const Settings& settings);

/// The start-up check, which the main window starts inside its opening when a check is due:
/// silent unless a release is offered. Not connected, nothing happens. Otherwise it starts
/// reading the update description and returns at once, so that the main window opens and
/// stays the user's while the request runs. When the answer comes and the release is newer
/// than `local` or its notes hold the "Downgrade" marker, it asks "Download" or "Later" in the
/// update dialog (key "New Version"), modal within `parent`, whose keyboard it takes (Escape
/// answers "Later", Return its default) and gives back once answered; the address opens for
/// "Download".
/// Once answered it records the settings: no release offered, or not, "Later", and the time
/// of the check; an offer left unanswered when `parent` goes records nothing more. Every failure
/// ends it quietly where it happens, keeping what was set before (a reply that cannot be compared
/// leaves `Latest_Version` true and the time of the last check as it was); a failed request says
/// why in the debug log. The pending check belongs to `parent` (may be nullptr), whose going ends
/// it. `finished` runs when the check is over, whatever its outcome (at once when not connected;
/// tests wait for it), never when it was ended.
void Check(platform::Window* parent, const LocalVersion& local = CurrentVersion(),
           std::function<void()> finished = {});

}  // namespace updatecheck
