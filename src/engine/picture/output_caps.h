#pragma once

#include "engine/picture/bitmap_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Refusing, before a job writes anything, a bitmap the opener would refuse and the pictures
/// its method would make above the picture size caps.
namespace Variables {

/// A picture a job will compose, in pixels.
struct PlannedPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PlannedPicture&) const = default;
};

/// Pictures that `method` ("Simple", "Border", "Browser" or "Smart", any case) will surely
/// compose for the current job (`inWidth`, `inHeight`, `outWidth`, `outHeight`, `SkinName`)
/// from a bitmap of `sourceWidth` × `sourceHeight`, each no larger than the real one: the
/// margins that custom elements add are known only once the skin is rewritten, and the wide
/// resize of a growing "RekordBox" skin is left out. A side past 32 bits is planned as it
/// is, so that the caps refuse it as too large. None for an unknown method or sizes not above
/// 0; the method reports those itself. Never throws.
std::vector<PlannedPicture> PlannedPictures(const std::string& method, std::int64_t sourceWidth,
                                            std::int64_t sourceHeight) noexcept;

/// The bytes a picture takes in memory: one 32-bit pixel each.
inline constexpr int kBytesPerPixel = 4;

/// True when the job surely cannot have its pictures within `room` bytes (the address space left
/// under its limit, which stands for a control group's memory limit too; none: no limit): the
/// decoded input bitmap `source` and the largest picture of `planned` are held together by every
/// method, while the job's workers take `workers` bytes beside them (their stacks and heaps,
/// platform::JobWorkersAddressSpace), and these alone do not fit.
bool SurelyOutOfRoom(const std::vector<PlannedPicture>& planned, PlannedPicture source,
                     std::uint64_t workers, std::optional<std::uint64_t> room) noexcept;

/// What the check before a job's first step found.
struct BitmapCheck {
    /// The job ends here: the check reported why.
    bool refused = false;
    /// What the opener takes when the job goes on (`Open_Picture`): the decoded picture, or the
    /// refusal of a bitmap above the caps; none without a bitmap or when the job ends.
    std::optional<CheckedBitmap> bitmap;
};

/// Called before a job's first step, so that the job can end before anything is written.
/// Reads the bitmap the opener would take (the input skin's bitmap, `FindSkinBitmap`) once, as
/// one version (`platform::CheckPictureFile`), and refuses:
/// - a bitmap the opener would refuse as it stands (cut short, damaged, a folder, unreadable,
///   changed while it was read, no picture), with the opener's report (`ReportPictureRefused`);
/// - a job of which a picture in `PlannedPictures` for the header's size lies above the caps,
///   reported as the methods do (`methodreport::ReportPictureTooLarge`), or with the opener's
///   report of the bitmap when the bitmap itself is above them;
/// - a job that surely cannot fit the memory it may take (`SurelyOutOfRoom`), with the memory
///   message, before the kernel would end it for taking more;
/// - a bitmap whose pixels do not decode (pixel data that stops short or cannot be inflated,
///   memory that runs out), with the opener's report: the one decoding of the job is this one.
/// Each report goes to the job log and a message box and makes `Job_Ok` false; the result is
/// then `refused`. The job goes on when every planned picture fits, there is no bitmap (the
/// opener asks for one) or the path does not resolve (the steps report it), or the bitmap
/// alone is above the caps with pictures that fit (the opener refuses it); the result then
/// holds what the opener takes. The methods still refuse any picture above the caps when they
/// come to make it. The bitmap the caller hands in `decoded` (the window's read of its skin's
/// bitmap), when the opener decoded it from the version of the file there now and its pixels are
/// untouched since (`PictureOpenedFrom`), is taken as it is: neither read, checked nor decoded
/// again.
BitmapCheck RefuseUnusableBitmapOrOversizedPictures(
    const std::string& method, const std::optional<DecodedBitmap>& decoded = std::nullopt);

}  // namespace Variables
