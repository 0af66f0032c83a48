#pragma once

#include "engine/picture/method_lines.h"
#include "platform/pictures/picture.h"

#include <functional>
#include <string>

namespace Variables {
class JobLog;
}
namespace platform {
class PictureTooLargeException;
}

/// The failure reports that the "Border" and "Browser" methods share: each method catches
/// what its steps raise, writes the records to its own job log stream, shows one message box
/// and marks the job failed.
namespace methodreport {

/// Runs a method that rewrites the skin lines and then composes the bitmap ("Border",
/// "Browser"), on its own job log stream: the records `name` and "Total lines = ", then
/// `rewriteLines`, the browser text restyle and the font-size and gain options when asked, the
/// XML writer, the records "Finished with XML" and "--", then `compose`. Both steps keep
/// `cursor` on what they work on. A failure ends the run: a missing object is reported with
/// message table entry `missingObjectMessage` (`ReportMissingObject`), a picture above
/// the size caps as such (`ReportPictureTooLarge`), memory running out as such
/// (`ReportOutOfMemory`), any other with its line (`ReportLineFailure`); a failure while composing
/// also releases the bitmap
/// (`MarkComposeFailed`). Only a killed job's ThreadEndException passes.
void RunLinesThenBitmap(const std::string& name, int missingObjectMessage,
                        const std::function<void(methodlines::RunningLine&)>& rewriteLines,
                        const std::function<void(methodlines::RunningLine&)>& compose);

/// The message box text of canvases that cannot be had.
inline constexpr const char* kNotEnoughMemory =
    "Not enough memory to resize the graphics. Please reboot your computer or close some "
    "programs and retry the process.";

/// True when the input and output sizes are all above 0. Otherwise shows a message box that
/// says so, makes `Variables::Job_Ok` false and gives false: the ratios would not be numbers.
bool SizesUsable();

/// A missing object (no input bitmap, no folder for the output): records "**Exception",
/// "Unable to open or save the file" and "--"; the message box shows message table
/// entry `firstMessage` followed by entry 14; `Variables::Job_Ok` becomes false.
void ReportMissingObject(Variables::JobLog& log, int firstMessage);

/// Any other failure: records "**Exception", "Line " and the cursor's index plus 1, the
/// cursor's text and "--"; the message box shows entries 3 and 7, the number and ".";
/// `Variables::Job_Ok` becomes false.
void ReportLineFailure(Variables::JobLog& log, const methodlines::RunningLine& cursor);

/// A step of a bitmap method failed: records "**Exception", `step` and "--"; the message box
/// says "An error occured when STEP, please retry the process."; `Variables::Job_Ok` becomes
/// false and `MarkComposeFailed` marks the bitmap step failed.
void ReportStepFailure(Variables::JobLog& log, const std::string& step);

/// A canvas that cannot be created: the memory message box, `Variables::Job_Ok` false and
/// `MarkComposeFailed`; no record.
void ReportNoCanvas();

/// Memory ran out in `step` (std::bad_alloc, platform::OutOfMemoryException), whatever the
/// step was doing: records "**Exception", `step`, "Not enough memory" and "--"; the memory
/// message box (kNotEnoughMemory); `Variables::Job_Ok` false and `MarkComposeFailed(composing)`.
void ReportOutOfMemory(Variables::JobLog& log, const std::string& step, bool composing = true);

/// The same, on a job log stream of its own.
void ReportOutOfMemory(const std::string& step, bool composing = true);

/// The memory message box (kNotEnoughMemory), unless a `OneMemoryMessage` span has shown it
/// already: what reports a shortage that left a step unreported (the window's report of a
/// failure that escaped a handler during the job) says it through here.
void ShowMemoryMessage();

/// Marks one job (in the window, from the press on, the skin's reading for the previews
/// included): while one lives, the memory message box is shown once; the job's later shortages
/// are recorded and fail it as before, without a second box. Nests: the outermost counts.
class OneMemoryMessage {
public:
    OneMemoryMessage() noexcept;
    ~OneMemoryMessage();
    OneMemoryMessage(const OneMemoryMessage&) = delete;
    OneMemoryMessage& operator=(const OneMemoryMessage&) = delete;
};

/// How a new canvas starts: white, or unset for one whose every pixel the method replaces
/// before it reads any (its memory then costs nothing until it is).
enum class CanvasStart { White, Unset };

/// The canvas a method composes its bitmap on, `width` x `height` pixels. Null when it cannot
/// be had: a side of 0 or less, after a message box that gives the size and `Job_Ok` false; a
/// side outside the 32-bit range or memory running out, after `ReportNoCanvas`.
/// Throws PictureTooLargeException, before anything is allocated, when the size lies above the
/// picture size caps: the caller reports it on the job log it holds (`ReportPictureTooLarge`).
platform::PicturePtr NewCanvas(long long width, long long height,
                               CanvasStart start = CanvasStart::White);

/// The same for a step that holds its job log open: a size above the picture size caps is
/// reported there (`ReportPictureTooLarge`) and gives null as well.
platform::PicturePtr NewCanvas(Variables::JobLog& log, long long width, long long height,
                               CanvasStart start = CanvasStart::White);

/// A picture the job would compose lies above the picture size caps, so it was refused
/// before it was made: records "**Exception", "Picture too large", the reason and "--"; the
/// message box says that the graphics are not resized, why, and what to do;
/// `Variables::Job_Ok` becomes false and `MarkComposeFailed` marks the bitmap step failed, so
/// that no bitmap is written.
void ReportPictureTooLarge(Variables::JobLog& log, const platform::PictureTooLargeException& e);

/// After a failure while the bitmap was being composed (`composing`), marks the bitmap step
/// failed (`Variables::ComposeFailed`): `BMP_picture` still holds the input bitmap, which the
/// bitmap writer must not write as this job's output.
void MarkComposeFailed(bool composing);

}  // namespace methodreport
