/*
 * Shared failure reporting for the resize methods. The reports log the failure, show a message and
 * turn Job_Ok false; those made while composing also set ComposeFailed. RunLinesThenBitmap runs a
 * method's steps in a fixed order (line rewrite, browser XML, options, XML save, then the bitmap)
 * and picks the report by the kind of exception caught. Memory messages appear at most once inside
 * any OneMemoryMessage span, through a nesting count and a shown flag kept at file scope.
 */
#include "engine/picture/method_report.h"

#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/browser_text.h"
#include "engine/xml/options.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "messages/messages.h"
#include "platform/base/checked.h"
#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/job/signals.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"

namespace methodreport {

void ReportMissingObject(Variables::JobLog& log, int firstMessage) {
    Variables::LogException(log, {"Unable to open or save the file", "--"});
    platform::MarkWorkFailed();
    // Message 14 follows the caller's own message, which RunLinesThenBitmap passes as
    // missingObjectMessage.
    platform::MsgBox(Language::Message(firstMessage) + Language::Message(14));
    Variables::Job_Ok = false;
}

void ReportLineFailure(Variables::JobLog& log, const methodlines::RunningLine& cursor) {
    const std::string number = methodlines::Dec(cursor.index + 1);
    Variables::LogException(log, {"Line " + number, cursor.text, "--"});
    platform::MarkWorkFailed();
    platform::MsgBox(Language::Message(3) + Language::Message(7) + number + ".");
    Variables::Job_Ok = false;
}

void MarkComposeFailed(bool composing) {
    // This only ever sets the flag; it never clears it.
    if (composing)
        Variables::ComposeFailed = true;
}

void RunLinesThenBitmap(const std::string& name, int missingObjectMessage,
                        const std::function<void(methodlines::RunningLine&)>& rewriteLines,
                        const std::function<void(methodlines::RunningLine&)>& compose) {
    Variables::JobLog log;
    log.Write(name);
    log.Write("Total lines = " +
              methodlines::Dec(static_cast<long long>(Variables::Str_Line.size())));

    methodlines::RunningLine cursor;
    // Becomes true only once the XML is saved, so the handlers below set ComposeFailed only for
    // failures in compose. ReportPictureTooLarge is the exception: it always sets the flag.
    bool composing = false;
    try {
        rewriteLines(cursor);
        if (Browser::Browser_XML_Change)
            Browser::Change_Browser_XML();
        if (Variables::MoreOptions)
            Variables::More_Options();
        Variables::SaveXML();
        log.Write("Finished with XML");
        log.Write("--");
        composing = true;
        // compose gets the same cursor, so a bitmap failure reports the index and text it last
        // set.
        compose(cursor);
    } catch (const platform::PictureTooLargeException& e) {
        ReportPictureTooLarge(log, e);
    } catch (const platform::FileWriteException& e) {
        // The output could not be written: no line of the skin is at fault.
        Variables::ReportWriteFailure(log, e);
        MarkComposeFailed(composing);
    } catch (const platform::NilObjectException&) {
        ReportMissingObject(log, missingObjectMessage);
        MarkComposeFailed(composing);
    } catch (const platform::ThreadEndException&) {
        // Rethrown before the general handler can take it, so stopping a job is never reported as
        // a line failure.
        throw;
    } catch (const std::exception&) {
        // Memory running out is no fault of the line being rewritten; every other failure is
        // reported with the line.
        if (platform::HandlingMemoryFailure()) {
            ReportOutOfMemory(log, name, composing);
        } else {
            ReportLineFailure(log, cursor);
            MarkComposeFailed(composing);
        }
    }
}

bool SizesUsable() {
    using namespace Variables;
    // All four sizes must be above 0. Otherwise the message names both sizes, such as "0 x 480",
    // and the job is marked failed.
    if (inWidth > 0 && inHeight > 0 && outWidth > 0 && outHeight > 0)
        return true;
    const auto size = [](std::int32_t w, std::int32_t h) {
        return std::to_string(w) + " x " + std::to_string(h);
    };
    platform::MarkWorkFailed();
    platform::MsgBox("The input skin's size is " + size(inWidth, inHeight) +
                     " and the output size " + size(outWidth, outHeight) +
                     ": both need a width and a height above 0 to be resized.");
    Job_Ok = false;
    return false;
}

void ReportPictureTooLarge(Variables::JobLog& log, const platform::PictureTooLargeException& e) {
    Variables::LogException(log, {"Picture too large", e.what(), "--"});
    const std::string& rc = Variables::RC;
    platform::MarkWorkFailed();
    platform::MsgBox("The resized graphics would be too large, so they are not made." + rc +
                     e.what() + rc + "Choose a smaller output size.");
    Variables::Job_Ok = false;
    MarkComposeFailed(true);
}

void ReportStepFailure(Variables::JobLog& log, const std::string& step) {
    Variables::LogException(log, {step, "--"});
    platform::MarkWorkFailed();
    platform::MsgBox("An error occured when " + step + ", please retry the process." +
                     Variables::RC);
    Variables::Job_Ok = false;
    MarkComposeFailed(true);
}

namespace {

// The number of OneMemoryMessage objects alive. While it is above 0, the memory message is limited
// to one box.
int g_oneMessageSpans = 0;
// Whether that one box has already been shown in the current span.
bool g_memoryMessageShown = false;

}  // namespace

void ShowMemoryMessage() {
    // Outside any span, every call shows the box and the flag stays false. Inside one, calls after
    // the first return at once: two memory failures under one OneMemoryMessage give one box.
    if (g_oneMessageSpans > 0 && g_memoryMessageShown)
        return;
    g_memoryMessageShown = g_oneMessageSpans > 0;
    // The job has failed on its own: a stop signal over the box does not stop it.
    platform::MarkWorkFailed();
    platform::MsgBox(kNotEnoughMemory);
}

OneMemoryMessage::OneMemoryMessage() noexcept {
    // Only the outermost span resets the flag, so nested spans share one message.
    if (g_oneMessageSpans++ == 0)
        g_memoryMessageShown = false;
}

OneMemoryMessage::~OneMemoryMessage() {
    // When the last span ends, the flag resets, so the next span starts with no box shown.
    if (--g_oneMessageSpans == 0)
        g_memoryMessageShown = false;
}

void ReportNoCanvas() {
    // Unlike ReportOutOfMemory, this writes no log entry.
    ShowMemoryMessage();
    Variables::Job_Ok = false;
    MarkComposeFailed(true);
}

void ReportOutOfMemory(Variables::JobLog& log, const std::string& step, bool composing) {
    Variables::LogException(log, {step, "Not enough memory", "--"});
    ShowMemoryMessage();
    Variables::Job_Ok = false;
    MarkComposeFailed(composing);
}

void ReportOutOfMemory(const std::string& step, bool composing) {
    // Uses a log of its own, for callers that hold none.
    Variables::JobLog log;
    ReportOutOfMemory(log, step, composing);
}

platform::PicturePtr NewCanvas(long long width, long long height, CanvasStart start) {
    // No memory would help a canvas of no pixels: say what is wrong with the size instead.
    if (width <= 0 || height <= 0) {
        platform::MsgBox("The resized graphics would be " + std::to_string(width) + " x " +
                         std::to_string(height) +
                         " pixels: a picture needs a width and a height above 0." + Variables::RC +
                         "Choose another output size or method.");
        Variables::Job_Ok = false;
        MarkComposeFailed(true);
        return nullptr;
    }
    try {
        // A RuntimeException thrown here, by the conversion or the allocation, is reported below
        // as a shortage of memory and gives null.
        const std::int32_t w = platform::CheckedInt32(width);
        const std::int32_t h = platform::CheckedInt32(height);
        return start == CanvasStart::Unset ? platform::Picture::NewUnset(w, h)
                                           : platform::Picture::New(w, h);
    } catch (const platform::PictureTooLargeException&) {
        throw;  // refused before it was allocated; the method reports it as such
    } catch (const platform::RuntimeException&) {
        ReportNoCanvas();
        return nullptr;
    }
}

platform::PicturePtr NewCanvas(Variables::JobLog& log, long long width, long long height,
                               CanvasStart start) {
    try {
        // A too-large picture is reported here as such; other failures were already reported
        // inside and arrive as null.
        return NewCanvas(width, height, start);
    } catch (const platform::PictureTooLargeException& e) {
        ReportPictureTooLarge(log, e);
        return nullptr;
    }
}

}  // namespace methodreport
