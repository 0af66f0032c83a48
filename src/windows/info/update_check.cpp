#include "windows/info/update_check.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "messages/line_terminator.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/version.h"
#include "platform/network/http_socket.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/window.h"

#include <QObject>
#include <QPointer>

#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

namespace updatecheck {
namespace {

/// The start-up check while its request runs: a child of the window that started it, so that
/// the window's going ends the request with it.
class PendingCheck : public QObject {
public:
    explicit PendingCheck(QObject* parent)
        : QObject(parent) {}
    platform::HTTPSocket socket;
};

/// The packing a reply names, as the log shows it: a name of letters, digits and "-", "_", "."
/// as it stands, any other text (the server's own words, which the program never writes) as
/// "a packing of an odd name".
std::string EncodingForLog(const std::string& encoding) {
    bool plain = encoding.size() <= 32;
    for (const char c : encoding) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        plain = plain && (letter || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
    }
    return plain ? encoding : std::string("a packing of an odd name");
}

void ActOnAnswer(const Description& description, const Settings& before, Verdict verdict,
                 platform::DialogButton pressed, QWidget* owner) {
    Answer answer = Answer::None;
    if (pressed == platform::DialogButton::Action) {
        answer = Answer::Download;
        platform::ShowURL(description.address);
        if (const auto problem = DownloadAddressProblem(description.address))
            platform::MsgBox(*problem, owner);
    } else if (pressed == platform::DialogButton::Alternate) {
        answer = Answer::Later;
    }
    StoreSettings(AfterStartupCheck(before, verdict, answer, platform::Now()));
}

void Decide(const platform::HttpReply& reply, const LocalVersion& local, platform::Window* owner,
            const std::function<void()>& finished) {
    try {
        const bool noDescription = WhyNoDescription(reply).has_value();
        const Description description = ReadDescription(noDescription ? std::string() : reply.body,
                                                        INI_Read_Write::Lang, Variables::RC);
        const Verdict verdict = Judge(description, local);
        if (noDescription || verdict == Verdict::Failed)
            App::DebugLog(FailedCheckLogLine(reply));
        const Settings before = CurrentSettings();
        if (verdict != Verdict::Offered) {
            StoreSettings(AfterStartupCheck(before, verdict, Answer::None, platform::Now()));
            if (finished)
                finished();
            return;
        }
        // Recorded before the dialog, so that a failure in it leaves the offer known.
        INI_Read_Write::Latest_Version = false;
        platform::MessageDialogSpec spec = UpdateDialog(description, "New Version");
        // Modal within the main window, whose keys it takes: Escape says "Later", Return its
        // default.
        spec.owner = owner;
        const QPointer<platform::Window> alive(owner);
        platform::CurrentDialogs().OpenMessageDialog(
            spec, [description, before, verdict, alive, hadOwner = owner != nullptr,
                   finished](platform::DialogButton pressed) {
                if (hadOwner && (!alive || alive->IsClosed()))
                    return;  // the window went while the offer waited: nothing to record
                try {
                    ActOnAnswer(description, before, verdict, pressed, alive.data());
                } catch (const std::exception&) {
                    // As below: the start-up check never troubles the user.
                }
                if (finished)
                    finished();
            });
    } catch (const std::exception&) {
        // The start-up check never troubles the user: a failure ends it where it happens.
        if (finished)
            finished();
    }
}

}  // namespace

LocalVersion CurrentVersion() {
    return {platform::MajorVersion(), platform::MinorVersion(), platform::BugVersion()};
}

void FetchDescription(platform::HTTPSocket& socket,
                      std::function<void(platform::HttpReply reply)> done) {
    socket.Get(platform::UpdateAddress(std::string(kDescriptionPath)), kTimeoutSeconds,
               std::move(done), kDescriptionCap);
}

std::optional<NoDescription> WhyNoDescription(const platform::HttpReply& reply) {
    if (reply.status == 0) {
        // No answer to the request: a proxy that refused its tunnel answered all the same, as
        // a forward proxy's refusal over plain http does.
        if (reply.proxyStatus != 0 && reply.proxyStatus / 100 != 2)
            return NoDescription::NotFound;
        // Bytes came that made no reply (no valid status line, the proxy's as the server's, or
        // no TLS): something answered.
        if (reply.Unreadable())
            return NoDescription::Broken;
        return NoDescription::NoContact;
    }
    switch (reply.failure) {
        case platform::HttpFailure::None:
            if (reply.status != 200)
                return NoDescription::NotFound;
            if (!reply.encoding.empty() && !platform::TextEquals(reply.encoding, "identity"))
                return NoDescription::Packed;
            if (reply.body.empty())
                return NoDescription::NoContact;
            return std::nullopt;
        case platform::HttpFailure::BodyTooLong:
        case platform::HttpFailure::HeadTooLong:
            return NoDescription::TooLong;
        default:
            return NoDescription::Broken;
    }
}

std::string FailedCheckLogLine(const platform::HttpReply& reply) {
    // Under the address whose request ended the check: after redirections, the last hop's,
    // which the reason is about.
    const std::string asked = reply.address.empty()
                                  ? platform::UpdateAddress(std::string(kDescriptionPath))
                                  : reply.address;
    std::string line = "Update check: " + platform::AddressForLog(asked) + ": ";
    // The library that asked, where one did: its builds behave differently in places (the
    // GnuTLS one by way of an https:// proxy), and the log is read far from the machine.
    const std::string library =
        reply.library.empty() ? std::string() : "; asked by " + reply.library;
    if (reply.failure == platform::HttpFailure::Address) {
        // The address comes from the setting when one is made, else from the build, whose own
        // address is sound.
        const char* setting = std::getenv("MALVOREN_UPDATE_URL");
        if (setting && *setting)
            return line + reply.reason + " (the address MALVOREN_UPDATE_URL sets)" + library;
    }
    if (!reply.Ok())
        return line + reply.reason + library;
    const std::string who = platform::AnsweredBy(reply);
    if (reply.body.empty() && reply.status == 200)
        return line + "the server sent an empty reply (" + who + ")" + library;
    // A complete reply that is no description: an error page, a proxy's refusal, a packed body.
    line += "the answer is no update description to compare (" + who + ", " +
            std::to_string(reply.body.size()) + " bytes";
    if (!reply.encoding.empty())
        line += ", packed as " + EncodingForLog(reply.encoding) + ", never unpacked";
    return line + ")" + library;
}

Settings CurrentSettings() {
    return {INI_Read_Write::Latest_Version, INI_Read_Write::UpdateLater, INI_Read_Write::LastCheck};
}

void StoreSettings(const Settings& settings) {
    INI_Read_Write::Latest_Version = settings.latestVersion;
    INI_Read_Write::UpdateLater = settings.updateLater;
    INI_Read_Write::LastCheck = settings.lastCheck;
}

void Check(platform::Window* parent, const LocalVersion& local, std::function<void()> finished) {
    if (!platform::IsConnected()) {
        if (finished)
            finished();
        return;
    }
    auto* pending = new PendingCheck(parent);
    FetchDescription(pending->socket, [pending, parent, local,
                                       finished = std::move(finished)](platform::HttpReply reply) {
        // Gone with the answer: the dialog below may outlast it, so nothing here reads it
        // afterwards. The answer comes only while `parent` lives (its going ends the request).
        pending->deleteLater();
        Decide(reply, local, parent, finished);
    });
}

}  // namespace updatecheck
