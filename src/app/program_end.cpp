#include "app/program_end.h"

#include "platform/job/close_rule.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/process/std_streams.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <utility>

namespace App {
namespace {

WindowCloser& Closer() {
    static WindowCloser closer;
    return closer;
}

// A stop signal's quit may come from a box's loop inside the main window's opening, or from
// one of batch mode's boxes: no loop is there to leave, so the process ends where it is, its
// windows closed and its settings written, with nothing under way that could leave a file.
void EndProcessNow(int status) {
    platform::FlushStandardStreams();
    std::_Exit(status);
}

ProcessEnder& Ender() {
    static ProcessEnder ender = EndProcessNow;
    return ender;
}

// A quit waits for the job's end at most once, however often it is asked for meanwhile.
bool g_quitAfterJob = false;

/// Says that a stop signal cut the job short, or that the job it met had failed already, once:
/// the job may have ended at the signal before the loop heard of it, and the quit then finds no
/// job.
void SayTheJobWasStopped() {
    const int signal = platform::LastJobCutBySignal();
    if (signal == 0)
        return;
    const bool hadFailed = platform::LastJobHadFailed();
    platform::NoteJobCutBySignal(0);
    std::cerr << platform::JobEndLine(signal, hadFailed) << std::endl;
}

}  // namespace

WindowCloser SetWindowCloser(WindowCloser closer) {
    auto previous = std::move(Closer());
    Closer() = std::move(closer);
    return previous;
}

ProcessEnder SetProcessEnder(ProcessEnder ender) {
    auto previous = std::move(Ender());
    Ender() = std::move(ender);
    return previous;
}

void Quit(int status) {
    const bool stopped = platform::StopSignal() != 0;
    if (stopped)
        status = platform::StopStatus();
    // Batch mode's work has no window job: it ends by itself at the signal, and App::Run
    // returns its status; only a box it waits for is answered here.
    if (!platform::JobRunning() && platform::StoppableWorkUnderWay()) {
        if (platform::CurrentClose().steps.answerBoxes)
            platform::CurrentDialogs().EndAll();
        return;
    }
    const platform::CloseRoute route =
        stopped ? platform::CloseRoute::StopSignal : platform::CloseRoute::Quit;
    // Once the job has ended the quit runs again, as asked; a quit asked for again meanwhile
    // waits for the same end.
    std::function<void()> again;
    if (!g_quitAfterJob) {
        again = [status] {
            g_quitAfterJob = false;
            SayTheJobWasStopped();
            Quit(status);
        };
    }
    const platform::CloseSteps steps = platform::BeginClose(route, std::move(again));
    if (steps.answerBoxes)
        platform::CurrentDialogs().EndAll();
    if (steps.afterJob) {
        g_quitAfterJob = true;
        return;
    }
    // A stop signal's close: the windows close, refusals or not, and the program ends.
    if (steps.overrideRefusals) {
        SayTheJobWasStopped();
        if (Closer())
            Closer()();
        Ender()(status);
        return;
    }
    if (Closer() && !Closer()())
        return;
    QCoreApplication::exit(status);
}

}  // namespace App
