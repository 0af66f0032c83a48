#include "windows/info/update_check.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "messages/line_terminator.h"
#include "platform/base/clock.h"
#include "platform/base/version.h"
#include "platform/network/http_socket.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/window.h"

#include <QObject>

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

void Decide(const platform::HttpReply& reply, const LocalVersion& local) {
    try {
        if (WhyNoDescription(reply))
            App::DebugLog(NoDescriptionLogLine(reply));
        const Description description = ReadDescription(reply.Ok() ? reply.body : std::string(),
                                                        INI_Read_Write::Lang, Variables::RC);
        const Verdict verdict = Judge(description, local);
        const Settings before = CurrentSettings();
        Answer answer = Answer::None;
        if (verdict == Verdict::Offered) {
            // Recorded before the dialog, so that a failure in it leaves the offer known.
            INI_Read_Write::Latest_Version = false;
            const platform::DialogButton pressed = platform::CurrentDialogs().ShowMessageDialog(
                UpdateDialog(description, "New Version"));
            if (pressed == platform::DialogButton::Action) {
                answer = Answer::Download;
                platform::ShowURL(description.address);
                if (const auto problem = DownloadAddressProblem(description.address))
                    platform::MsgBox(*problem);
            } else if (pressed == platform::DialogButton::Alternate) {
                answer = Answer::Later;
            }
        }
        StoreSettings(AfterStartupCheck(before, verdict, answer, platform::Now()));
    } catch (const std::exception&) {
        // The start-up check never troubles the user: a failure ends it where it happens.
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
    switch (reply.failure) {
        case platform::HttpFailure::None:
            if (reply.body.empty())
                return NoDescription::NoContact;
            return std::nullopt;
        case platform::HttpFailure::BodyTooLong:
        case platform::HttpFailure::HeadTooLong:
            return NoDescription::TooLong;
        default:
            return NoDescription::NoContact;
    }
}

std::string NoDescriptionLogLine(const platform::HttpReply& reply) {
    std::string line = "Update check: " + platform::UpdateAddress(std::string(kDescriptionPath));
    if (reply.Ok())
        return line + ": the server sent an empty reply (HTTP status " +
               std::to_string(reply.status) + ")";
    line += ": " + reply.reason;
    if (reply.status != 0)
        line += " (HTTP status " + std::to_string(reply.status) + ")";
    return line;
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
    // The dialog provider places its dialog over the active window, the open main window.
    auto* pending = new PendingCheck(parent);
    FetchDescription(pending->socket,
                     [pending, local, finished = std::move(finished)](platform::HttpReply reply) {
                         // Gone with the answer: the dialog below may outlast it, so nothing here
                         // reads it afterwards.
                         pending->deleteLater();
                         Decide(reply, local);
                         if (finished)
                             finished();
                     });
}

}  // namespace updatecheck
