#pragma once

#include "engine/picture/bitmap_files.h"
#include "platform/pictures/picturefile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// Refusing, before a job writes anything, a bitmap the opener would refuse and the pictures
/// its method would make above the picture size caps; then decoding the bitmap, once.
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

/// The input skin's bitmap read and checked before a job's first step, its pixels still to
/// decode.
struct UndecodedBitmap {
    std::string path;                   ///< the file read
    platform::CheckedPictureFile file;  ///< its bytes, checked and found sound
};

/// What a bitmap the refusal check let through leaves to the opener: nothing (there is no bitmap
/// beside the input skin, so the opener asks for one; or its path does not resolve, which the
/// steps report), a bitmap the opener takes as it is (the picture the opener decoded before, or
/// the refusal of a bitmap above the caps whose pictures fit), or one still to decode.
using PassedBitmap = std::variant<std::monostate, CheckedBitmap, UndecodedBitmap>;

/// What the refusal check before a job's first step found.
struct BitmapVerdict {
    /// The job ends here: the check reported why.
    bool refused = false;
    /// What goes on to the decoding when the job does; nothing when it ends.
    PassedBitmap bitmap;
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
///   message, before the kernel would end it for taking more.
/// Each report goes to the job log and a message box and makes `Job_Ok` false; the result is
/// then `refused`. The job goes on when every planned picture fits, there is no bitmap (the
/// opener asks for one) or the path does not resolve (the steps report it), or the bitmap
/// alone is above the caps with pictures that fit (the opener refuses it); the result then
/// holds what goes on to `DecodePassedBitmap`. The methods still refuse any picture above the
/// caps when they come to make it. The bitmap the caller hands in `decoded` (the window's read of
/// its skin's bitmap), when the opener decoded it from the version of the file there now and its
/// pixels are untouched since (`PictureOpenedFrom`), is taken as it is: neither read nor checked
/// again, and left to the opener as it is. Decodes no pixels but a JPEG's, whose check is its
/// decoding.
BitmapVerdict RefuseUnusableBitmapOrOversizedPictures(
    const std::string& method, const std::optional<DecodedBitmap>& decoded = std::nullopt);

/// What the decoding after the refusal check found.
struct BitmapCheck {
    /// The job ends here: the decoding reported why.
    bool refused = false;
    /// What the opener takes when the job goes on (`Open_Picture`): the decoded picture, or the
    /// refusal of a bitmap above the caps; none without a bitmap or when the job ends.
    std::optional<CheckedBitmap> bitmap;
};

/// Decodes, once, the bitmap the refusal check let through still undecoded, so that whether
/// its pixel data is whole is known before anything is written, and hands the picture to the
/// opener: the job reads the file once and decodes it once. A bitmap whose pixels do not decode
/// (pixel data that stops short or cannot be inflated, memory that runs out) is reported with
/// the opener's report, to the job log and a message box, makes `Job_Ok` false, and the result
/// is `refused`. What the check left to the opener as it is, or nothing, is handed on as it is.
BitmapCheck DecodePassedBitmap(PassedBitmap passed);

}  // namespace Variables
