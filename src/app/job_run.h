#pragma once

#include "engine/picture/bitmap_files.h"
#include "engine/xml/analysis.h"
#include "platform/base/color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One resize job, for the wizard window and for batch mode alike: the refusals a job meets
/// before it writes anything, the method steps, the job log's records, how a failure that gets
/// past the steps is reported, and what a failed job leaves behind. The two modes differ only
/// through `Mode`; the window and batch mode read their inputs and show the refusals. A job
/// takes its inputs once, as a `Request`, and nothing the user does while it runs changes them.
namespace jobrun {

/// The input of a job that a refusal points at (in the window: the control of the bubble).
enum class Culprit {
    InputButton,
    OutputButton,
    OutputField,
    WidthField,
    HeightField,
    PagePanel,
};

/// Everything a job reads that the user chooses: paths, sizes, method and options. The window
/// keeps one as the user's choices and hands a copy to the job it starts; batch mode builds one
/// from the command. A job puts its request in the job state at its start, and only there.
struct Request {
    std::string inputXml;
    std::string outputXml;
    /// The input skin's file name, extension included.
    std::string inputName;
    std::int32_t inWidth = 0;
    std::int32_t inHeight = 0;
    std::int32_t outWidth = 0;
    std::int32_t outHeight = 0;
    std::string method;

    bool macEnhance = false;
    bool moreOptions = false;
    bool outdoorPicture = false;
    bool noFontChange = false;
    bool noLogoChange = false;
    bool changeFontSize = false;
    std::int32_t fontSizeValue = 100;
    bool changeGain = false;
    std::int32_t gainValue = 750;
    bool oldRenderer = true;
    bool useExternPicture = false;
    std::string externPictureFile;
    platform::Color borderColor;

    /// The browser restyle.
    struct Browser {
        bool change = false;
        bool colorChange = false;
        bool pictureChange = false;
        bool xmlChange = false;
        platform::Color color;
        bool forceColor = false;
        bool adaptPicture = false;
        bool tilePicture = false;
        std::string backgroundPicture;
        std::int32_t picturePosition = 5;
        std::string textFont;
        std::int32_t textSize = 0;
        platform::Color textColor;
        platform::Color selectedColor;
        platform::Color stripesColor;

        bool operator==(const Browser&) const = default;
    } browser;

    /// The tool's settings that a window job reads, as they stood at the press: whether its
    /// successful end opens the output folder, and the message windows turned off (every one,
    /// or by id, as `INI_Read_Write::IsSuppressed` reads the list). Settings changed while the
    /// job runs wait for the next job.
    bool openFolderAtEnd = false;
    std::vector<std::int32_t> suppressedMessages{0};

    /// The input skin as read at the press (the window) or for its analysis (batch mode), which
    /// the job then resizes without reading the file again; none: the job reads it once, at
    /// its start.
    std::shared_ptr<const Variables::SkinSnapshot> skin;

    /// The input skin's bitmap as the window decoded it (for its previews, and again as the job
    /// starts: `Mode::reanalyse`), with the version of the file it came from. The job's check
    /// takes that picture, instead of reading and decoding the file again, while the file is
    /// that version and the pixels are as decoded; none: the check reads the file.
    std::optional<Variables::DecodedBitmap> decodedBitmap;
    /// The job leaves the full-size preview's picture once its bitmap is written
    /// (`Variables::New_picture`): the window asks for it, batch mode does not.
    bool wantsPreview = false;

    bool operator==(const Request&) const = default;
};

/// Takes into `request` what `analysis` found: the input's size and the browser text style.
void UseAnalysis(Request& request, const Variables::Analysis& analysis);

/// Why a job is refused: the wizard page to show, the message number and the culprit; a refused
/// "Browser" job also proposes an output height. A refusal
/// that has no numbered message carries its own `text` (message 0); batch mode shows only
/// those, the numbered ones being the window's.
struct Refusal {
    std::int32_t page = 0;
    std::int32_t message = 0;
    Culprit culprit = Culprit::InputButton;
    std::optional<std::int32_t> proposedHeight = std::nullopt;
    std::string text = {};

    bool operator==(const Refusal&) const = default;
};

/// The smallest output a job makes.
inline constexpr double kMinJobWidth = 640;
inline constexpr double kMinJobHeight = 480;

/// The paths and output sizes of a job as the user gave them.
struct JobFields {
    std::string inputXml;
    std::string outputXml;
    std::string widthOutput;
    std::string heightOutput;
};

/// Mends what jobs of the output `outputXml` that were killed outright (SIGKILL, a power loss)
/// left beside it, as the job's writing step would before its first write
/// (`platform::SweepLeftovers`): their hidden files of the output skin and of its bitmap (of the
/// input bitmap's type, and of every type a job writes) go, an earlier bitmap one of them kept
/// aside takes its name again where that name stands empty, and a pair one of them was
/// committing in that folder is mended whole (the earlier bitmap back in place of the new one);
/// a running job's files are never touched. Nothing else is: not the input, even when the output
/// names it. Only an output whose folder and base name are known is mended, an absolute path
/// whose file name holds a "."; any other does nothing. Failures are ignored: what cannot be
/// mended waits for the next job. Every job of the output runs it once, as soon as the output's
/// name is known and before anything can refuse the job: batch mode before it reads its command
/// line, on the names `App::SkinsNamed` takes from the whole of it; the window at the press,
/// before `CheckPathsAndSizes` (and again only for an output typed while the press's skin was
/// read).
void MendOutput(const std::string& inputXml, const std::string& outputXml) noexcept;

/// Hears each mend `MendOutput` makes (an output it goes on to mend), with the output's path:
/// tests count them. The program installs none; an empty hook removes it.
using MendHook = std::function<void(const std::string& outputXml)>;
void SetMendHook(MendHook hook);

/// The first check on the paths and output sizes that fails: no input (message 2), no output
/// (15), the same skin file by any path (16), a width under 640 (17), a height under 480 (18),
/// a width or height beyond the 32-bit range (its own text), an output whose file name holds no
/// "." (its own text: its bitmap is named by the extension it lacks), an output whose path, or
/// its bitmap's (of the input bitmap's type; of any type without one), is longer than the system
/// takes (its own text), a name in the output's path or its bitmap's longer than its folder
/// takes (NAME_MAX, asked of the nearest folder that exists; its own text), an output whose
/// bitmap would be a file of the input skin (its own text), an output folder marked append-only or
/// immutable (its own text for each), an output skin or bitmap that is a symbolic link (its own
/// text: neither written through nor replaced), an output skin that could not be replaced at the
/// job: a folder of its name, a locked file, a write-protected file, another user's file in a
/// shared folder (its own text for each), then the same for the output bitmap of the type of the
/// bitmap beside the input skin. The sizes are the numbers as given, fractions kept:
/// 639.5 is refused, 640.9 passes, and a number too large for a size is refused, never read as
/// another. It reads and decides, and writes nothing: what killed jobs of the output left is
/// `MendOutput`'s, which the caller runs first. The input's bitmap is looked for once, and only
/// once the checks that need no file have passed.
std::optional<Refusal> CheckPathsAndSizes(const std::string& inputXml, const std::string& outputXml,
                                          double width, double height);
/// The same on the texts of the fields, read as their leading numbers (0 when none).
std::optional<Refusal> CheckPathsAndSizes(const JobFields& fields);

/// The "Browser" method's guard on the current job state: the text that refuses a job whose
/// skin has no first browser with a position and a height, or whose first browser would lose
/// more rows than it has; nothing when the method can run.
std::optional<std::string> BrowserGuard();

/// What the "Border" refusal proposes instead.
inline constexpr const char* kUseAMethodThatShrinks =
    "Use the \"Simple\" or \"Smart\" method to make a skin smaller.";

/// The "Border" method's guard: the text that refuses a job whose output is narrower or lower
/// than the input skin, saying why and which methods can; nothing when the method can run. The
/// method keeps every element at its size and only adds borders: a smaller output would cut the
/// skin's edges off the bitmap, move positions of the skin and of its sprites out of it (to
/// negative coordinates), draw the sprite rows over the skin rows its lines still point at, and
/// with a large enough shrink ask for a canvas of no height at all.
std::optional<std::string> BorderGuard(std::int32_t inWidth, std::int32_t inHeight,
                                       std::int32_t outWidth, std::int32_t outHeight);

/// The header of the job log, one record per element (each written after a line terminator):
/// the blank line and "----New Job----" with the date and time, then the input name, the
/// sizes, the method, the Mac option and "--".
std::vector<std::string> JobLogHeader(std::string_view rc, std::string_view date,
                                      std::string_view time, std::string_view inputName,
                                      std::int32_t inWidth, std::int32_t inHeight,
                                      std::int32_t outWidth, std::int32_t outHeight,
                                      std::string_view method, bool macEnhance);

/// The duration record: "Finished in " seconds (ticks / 60) " seconds".
std::string DurationRecord(std::int64_t ticks);

/// What the window's analysis of the skin a job has read gives back: the analysis (none when it
/// failed), and the skin's bitmap as the window decoded it then (none when it decoded none).
struct Reanalysis {
    Reanalysis(std::optional<Variables::Analysis> analysis = std::nullopt,
               std::optional<Variables::DecodedBitmap> bitmap = std::nullopt)
        : analysis(std::move(analysis))
        , bitmap(std::move(bitmap)) {}
    std::optional<Variables::Analysis> analysis;
    std::optional<Variables::DecodedBitmap> bitmap;
};

/// Where a window job and a batch job differ.
struct Mode {
    enum class Kind {
        /// The wizard: the job log gets the job's header and duration; "Simple" copies a
        /// bitmap that nothing changes; a failure that no step handles ends the job with a
        /// message; a job whose bitmap failed keeps a new output skin that had no earlier file
        /// of its name (a stopped job keeps none).
        Window,
        /// The command line: no records of its own; the bitmap is always scaled; a failure that
        /// no step handles goes on to the unhandled-failure report; a failed job leaves no new
        /// output skin.
        Batch,
    };
    Kind kind = Kind::Batch;
    /// Shows the name of the step about to run (the window's status line).
    std::function<void(const std::string& text)> status;
    /// Runs on the skin the job has just read, before its lines are taken (the window analyses
    /// the input skin again and shows it); null when the skin could not be read. The size in
    /// the analysis it gives back is the one the job resizes from, and the bitmap it gives back
    /// becomes the request's `decodedBitmap`.
    std::function<Reanalysis(std::shared_ptr<const Variables::SkinSnapshot>)> reanalyse;
    /// Shows a notice in the program's message window as message `id` (the aspect notice of a
    /// "Simple" job whose sizes are out of proportion); the shell installs its message window
    /// here, which skips the suppressed ids. None: the notice is not shown.
    using Notice = std::function<void(const std::string& text, std::int32_t id)>;
    Notice notice;
};

/// How a job ended.
struct Outcome {
    /// `Variables::Job_Ok` at the end.
    bool ok = false;
    /// The text of a failure that no step handled, in window mode (empty text: none given).
    std::optional<std::string> unexpected;
};

/// Runs one job on its own copy of `request`, which it alone puts in the job state, at its
/// start: what the user changes meanwhile goes to the caller's choices, never to the running job.
/// Reads the input skin once (unless the request holds it), and every step works on those lines;
/// a skin that changed while it was read, or that is beyond the skin limits, is refused with
/// its message before anything is written. Runs the method's steps and leaves the outputs by
/// one rule. At the job's end, each value of the request that no step rewrites and that the
/// job state no longer holds is told to the hook of `SetInputsWrittenHook`, when one is
/// installed. The output skin waits beside its target until the bitmap is in place; when the job
/// fails before that, an earlier file of the output skin's name stays whole, and a new one is kept
/// only in window mode, after a failed bitmap. A job stopped before its pair's commit (a close,
/// a quit or a stop signal, `platform::StopRequested`), whatever step it was in and however that
/// step ended, commits nothing in either mode: the earlier pair stays as it was, and a new
/// output leaves no file at all. After the commit nothing stops a job. An output that cannot be
/// written is reported as "Unable to write PATH: REASON." and fails the job; so does memory
/// running out wherever no step reported it, with the memory message, in both modes. No
/// temporary file is left. Throws what batch mode passes on (a failure no step handles), after
/// the outputs are left by the same rule, and `platform::ThreadEndException` (a stopped job),
/// after the held skin is dropped.
Outcome RunJob(Request request, const Mode& mode);

/// Hears, at a job's end, the name of each input of the job state (such as "Input_Filename")
/// that something other than the job's steps wrote while the job ran. Tests install one that
/// fails them; the program installs none and never checks. An empty hook removes it.
using InputsWrittenHook = std::function<void(const char* name)>;
void SetInputsWrittenHook(InputsWrittenHook hook);

}  // namespace jobrun
