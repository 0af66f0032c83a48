#include "engine/picture/output_caps.h"

#include "engine/picture/bitmap_files.h"
#include "engine/picture/method_lines.h"
#include "engine/picture/method_report.h"
#include "engine/picture/simple_bitmap.h"
#include "engine/picture/smart_resize.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "platform/base/checked.h"
#include "platform/base/exceptions.h"
#include "platform/base/memory_limits.h"
#include "platform/base/text.h"
#include "platform/files/whole_file.h"
#include "platform/job/thread_memory.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>

namespace Variables {

namespace {

// The ratio as the XML job stores it, in single precision: the bitmap side tests against it.
float Ratio(std::int64_t out, std::int64_t in) {
    return static_cast<float>(static_cast<double>(out) / static_cast<double>(in));
}

// A side of a planned picture, rounded as the methods round it. It is not narrowed to 32 bits:
// a side beyond them is planned as it is, and refused by the caps as too large.
std::int64_t Scaled(std::int64_t source, std::int64_t in, std::int64_t out) {
    return std::llround(static_cast<double>(source) / static_cast<double>(in) *
                        static_cast<double>(out));
}

// The "Simple" canvas without the custom elements' margins: the bitmap scaled as the skin,
// with the icon strip below in a shrinking job.
PlannedPicture SimpleCanvas(PlannedPicture source, std::int32_t inW, std::int32_t inH,
                            std::int32_t outW, std::int64_t outH) {
    const bool shrinking = Ratio(outW, inW) < 1 || Ratio(outH, inH) < 1;
    return {Scaled(source.width, inW, outW),
            Scaled(source.height, inH, outH) + (shrinking ? kIconStripRows : 0)};
}

// The "Browser" canvas (the bitmap's width, its height plus the height gained) and the work
// band of the skin's width at the output height.
void BrowserPictures(PlannedPicture source, std::int64_t inW, std::int64_t inH, std::int64_t outH,
                     std::vector<PlannedPicture>& into) {
    into.push_back({source.width, source.height + (outH - inH)});
    into.push_back({inW, outH});
}

std::vector<PlannedPicture> Plan(const std::string& method, PlannedPicture source) {
    std::vector<PlannedPicture> pictures;
    if (platform::TextEquals(method, "Simple")) {
        pictures.push_back(SimpleCanvas(source, inWidth, inHeight, outWidth, outHeight));
    } else if (platform::TextEquals(method, "Border")) {
        // The output width, and the bitmap's height plus the vertical shift above and below;
        // the skin's own rectangle is copied through a picture of the input size.
        const std::int64_t shift = (static_cast<std::int64_t>(outHeight) - inHeight) / 2;
        pictures.push_back({outWidth, source.height + 2 * shift});
        pictures.push_back({inWidth, inHeight});
    } else if (platform::TextEquals(method, "Browser")) {
        BrowserPictures(source, inWidth, inHeight, outHeight, pictures);
    } else if (platform::TextEquals(method, "Smart")) {
        if (platform::TextEquals(SkinName, "RekordBox") && inWidth < outWidth &&
            inHeight < outHeight)
            return pictures;
        // Proportional first when the proportions differ, then the browsers take the height
        // that is left, on the scaled bitmap. A job that keeps the input's size composes no
        // picture larger than the input bitmap.
        const bool differ = smartrules::AspectsDiffer(inWidth, inHeight, outWidth, outHeight);
        if (!differ && outWidth == inWidth && outHeight == inHeight)
            return pictures;
        const std::int64_t height =
            differ ? std::llround(static_cast<double>(std::int64_t{outWidth} * inHeight) / inWidth)
                   : std::int64_t{outHeight};
        const PlannedPicture scaled = SimpleCanvas(source, inWidth, inHeight, outWidth, height);
        pictures.push_back(scaled);
        if (differ)
            BrowserPictures(scaled, outWidth, height, outHeight, pictures);
    }
    return pictures;
}

}  // namespace

bool SurelyOutOfRoom(const std::vector<PlannedPicture>& planned, PlannedPicture source,
                     std::uint64_t workers, std::optional<std::uint64_t> room) noexcept {
    if (!room || planned.empty())
        return false;
    const auto bytes = [](PlannedPicture p) {
        return static_cast<long double>(p.width) * static_cast<long double>(p.height) *
               kBytesPerPixel;
    };
    long double largest = 0;
    for (const PlannedPicture& picture : planned)
        largest = std::max(largest, bytes(picture));
    return bytes(source) + largest + static_cast<long double>(workers) >
           static_cast<long double>(*room);
}

std::vector<PlannedPicture> PlannedPictures(const std::string& method, std::int64_t sourceWidth,
                                            std::int64_t sourceHeight) noexcept {
    if (inWidth <= 0 || inHeight <= 0 || outWidth <= 0 || outHeight <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0)
        return {};
    try {
        return Plan(method, {sourceWidth, sourceHeight});
    } catch (...) {
        return {};
    }
}

BitmapVerdict RefuseUnusableBitmapOrOversizedPictures(const std::string& method,
                                                      const std::optional<DecodedBitmap>& decoded) {
    std::optional<std::string> bitmap;
    try {
        bitmap = BitmapBesideInput();
    } catch (const platform::RuntimeException&) {
        return BitmapVerdict{};  // the job's own steps report a path that does not resolve
    }
    if (!bitmap)
        return BitmapVerdict{};
    // The picture the opener decoded from the version of the file there now, its pixels as
    // decoded (the window reads its skin's bitmap for the previews just before its job checks
    // it): that file was read, checked and decoded whole a moment ago, and is not again.
    const platform::FileStamp stamp = platform::StampOf(*bitmap);
    platform::PicturePtr opened = PictureOpenedFrom(*bitmap, stamp, decoded);
    platform::CheckedPictureFile checked;
    if (!opened)
        checked = platform::CheckPictureFile(*bitmap);
    switch (checked.problem) {
        case platform::PictureReadProblem::None:
        case platform::PictureReadProblem::TooLarge:
            break;
        case platform::PictureReadProblem::Missing:
            return BitmapVerdict{};
        case platform::PictureReadProblem::Folder:
        case platform::PictureReadProblem::Unreadable:
        case platform::PictureReadProblem::Damaged:
            ReportPictureRefused(checked.refusal);
            return BitmapVerdict{.refused = true, .bitmap = {}};
        case platform::PictureReadProblem::OutOfMemory:
            // No memory for the bitmap's bytes: the job could not read it either.
            methodreport::ReportOutOfMemory("Checking the bitmap.", false);
            return BitmapVerdict{.refused = true, .bitmap = {}};
    }
    const std::optional<QSize> source =
        opened ? std::optional<QSize>(opened->Image().size()) : checked.Size();
    if (!source)
        return BitmapVerdict{};
    for (const PlannedPicture& picture :
         PlannedPictures(method, source->width(), source->height())) {
        if (picture.width <= 0 || picture.height <= 0 ||
            platform::PictureSizeRefusal(picture.width, picture.height).empty())
            continue;
        // A bitmap above the caps itself makes pictures above them: no output size mends that,
        // so the bitmap is what the message names.
        if (checked.problem == platform::PictureReadProblem::TooLarge) {
            ReportPictureRefused(checked.refusal);
            return BitmapVerdict{.refused = true, .bitmap = {}};
        }
        JobLog log;
        methodreport::ReportPictureTooLarge(
            log, platform::PictureTooLargeException(picture.width, picture.height));
        return BitmapVerdict{.refused = true, .bitmap = {}};
    }
    if (SurelyOutOfRoom(PlannedPictures(method, source->width(), source->height()),
                        {source->width(), source->height()}, platform::JobWorkersAddressSpace(),
                        platform::AddressSpaceRoom())) {
        methodreport::ReportOutOfMemory("Checking the bitmap.", false);
        return BitmapVerdict{.refused = true, .bitmap = {}};
    }
    if (checked.problem != platform::PictureReadProblem::None) {
        // Above the caps alone: the opener refuses it, from this check.
        return BitmapVerdict{
            .refused = false,
            .bitmap = CheckedBitmap{
                *bitmap,
                platform::PictureRead{nullptr, checked.problem, std::move(checked.refusal), {}}}};
    }
    if (opened)
        return BitmapVerdict{
            .refused = false,
            .bitmap = CheckedBitmap{
                *bitmap, platform::PictureRead{
                             std::move(opened), platform::PictureReadProblem::None, {}, stamp}}};
    return BitmapVerdict{.refused = false, .bitmap = UndecodedBitmap{*bitmap, std::move(checked)}};
}

BitmapCheck DecodePassedBitmap(PassedBitmap passed) {
    if (auto* taken = std::get_if<CheckedBitmap>(&passed))
        return BitmapCheck{.refused = false, .bitmap = std::move(*taken)};
    auto* undecoded = std::get_if<UndecodedBitmap>(&passed);
    if (!undecoded)
        return BitmapCheck{};
    // The file's bytes go with the decoding.
    platform::PictureRead read = platform::ReadPictureFile(std::move(undecoded->file));
    if (!read.picture) {
        if (read.problem == platform::PictureReadProblem::OutOfMemory)
            methodreport::ReportOutOfMemory("Opening Skin Picture File", false);
        else
            ReportPictureRefused(read.refusal);
        return BitmapCheck{.refused = true, .bitmap = std::nullopt};
    }
    return BitmapCheck{.refused = false,
                       .bitmap = CheckedBitmap{std::move(undecoded->path), std::move(read)}};
}

}  // namespace Variables
