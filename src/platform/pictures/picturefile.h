#pragma once

#include "platform/files/whole_file.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturecheck.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class PictureFormat { BMP, PNG, JPEG };

/// What reading does with a picture file's transparency.
enum class PictureAlpha {
    /// Skin bitmaps: the alpha is flattened on white, the picture is opaque.
    FlattenOnWhite,
    /// Shipped pictures whose transparency matters.
    Keep,
};

/// Why a picture file gave no picture.
enum class PictureReadProblem {
    None,
    Missing,
    Folder,
    Unreadable,  ///< not readable, no BMP, PNG or JPEG picture, one of a kind not read (a
                 ///< 12-bit JPEG), or one its decoder refused
    Damaged,     ///< a picture file that is cut short or contradicts its format
    TooLarge,
    OutOfMemory,  ///< the memory to decode or hold it could not be had
};

/// The JPEG quality (0 to 100) every JPEG is written with.
inline constexpr int kJpegQuality = 90;

/// The format a file name's extension names: "bmp", "png", "jpg" or "jpeg" in any case.
std::optional<PictureFormat> PictureFormatFromName(std::string_view fileName);

/// What reading a picture file gave: the picture, or none and why.
struct PictureRead {
    PicturePtr picture;  ///< none when the file holds no readable picture
    PictureReadProblem problem = PictureReadProblem::None;  ///< the kind of refusal
    std::string refusal;  ///< the refusal in words, naming the file; empty with a picture
    FileStamp stamp;      ///< the version of the file the picture came from; zeros when none
};

/// How much of a picture file `CheckPictureFile` reads.
enum class PictureFileDepth {
    /// As far as its header: its first bytes (kPictureHeadBytes), or the whole file when a
    /// JPEG's frame header lies beyond them. Blocks past the bytes read are not judged.
    Header,
    /// The whole file, once its header's size is known to fit the caps and only up to what a
    /// picture of that size can take (`MaxPictureFileBytes`): every block's length and
    /// checksum is checked against it (`PictureCheckDepth::Structure`).
    Whole,
};

/// A picture file as `CheckPictureFile` read it: what it holds or why it is refused, and the
/// bytes read, which `ReadPictureFile` decodes without reading the file again.
struct CheckedPictureFile {
    std::filesystem::path path;
    PictureFileDepth depth = PictureFileDepth::Header;
    PictureReadProblem problem = PictureReadProblem::None;  ///< the kind of refusal
    std::string refusal;  ///< the refusal in words, naming the file; empty when none
    PictureCheck check;   ///< its kind and its header's size, as far as the bytes read give them
    /// The bytes read: the whole file after a check of depth Whole that passed, the end marker
    /// added to a JPEG that lacks only that.
    std::string bytes;
    /// A JPEG's picture: only its decoding tells whether its pixel data is whole, so a JPEG
    /// that passed its check was decoded by it, once. Null for the other formats.
    QImage decodedJpeg;
    FileStamp stamp;  ///< the file read, one version of it; all zeros when none was read

    /// The size the header gives, when the bytes read reach it and contradict nothing; also
    /// above the caps, which the refusal then names.
    std::optional<QSize> Size() const;
};

/// Reads a BMP, PNG or JPEG file once, as one version (`ReadFileHeadFirst`: a file written
/// while it is read is read again once, then refused as Unreadable, "NAME changed while it was
/// being read."; other formats are refused, whatever Qt could decode) and checks it at
/// `depth`. Every length the file gives is checked against the file before any
/// decoder sees it: a file cut short or damaged is refused as such, a picture above the caps
/// (kMaxPictureSide, MaxPicturePixels()) is refused from its header's size before the rest is
/// read, and nothing larger than a picture of that size can take is read. A JPEG that ends in
/// its pixel data passes when only its end marker is missing, and is refused as cut short when
/// its data stops short of its last row. A missing file, a folder, a file that cannot be read
/// or holds no picture of these formats is refused with the kind of problem and the reason in
/// words: an unreadable file is an answer here, which each caller weighs. It runs on a worker
/// while a job's window is served (RunOnWorker). Throws only ThreadEndException, at the job's
/// stop (a JPEG's decoding stops at it).
CheckedPictureFile CheckPictureFile(const std::filesystem::path& path,
                                    PictureFileDepth depth = PictureFileDepth::Whole);

/// The picture of a file checked by `CheckPictureFile`, decoded from the bytes read then,
/// whatever the file holds now: a file checked whole is never read again behind them. Only a
/// file checked as far as its header is read (and checked) whole here. A refused check gives
/// its refusal. The bytes are let go once decoded. Decoding runs on a worker (`RunOnWorker`)
/// while a job's window is served, in bands where it can. Throws only ThreadEndException, at the
/// job's stop, which ends the decoding within a band of rows.
PictureRead ReadPictureFile(CheckedPictureFile file,
                            PictureAlpha alpha = PictureAlpha::FlattenOnWhite);

/// Checks the file at `path` whole and decodes it: `ReadPictureFile(CheckPictureFile(path))`.
/// A file that holds no readable picture (missing, a folder, empty, garbage, refused by its
/// decoder) gives no picture, the kind of problem and the reason in words. Throws only
/// ThreadEndException, at the job's stop.
PictureRead ReadPictureFile(const std::filesystem::path& path,
                            PictureAlpha alpha = PictureAlpha::FlattenOnWhite);

/// The picture `ReadPictureFile` reads, for callers that need no reason: none when the file holds
/// no readable picture. Throws only ThreadEndException, at the job's stop.
PicturePtr OpenAsPicture(const std::filesystem::path& path,
                         PictureAlpha alpha = PictureAlpha::FlattenOnWhite);

/// The size the header gives (`CheckPictureFile` at depth Header, `Size()`), read without
/// decoding the picture. Throws only ThreadEndException, at the job's stop.
std::optional<QSize> PictureFileSize(const std::filesystem::path& path);

/// The picture's colour plane, opaque, encoded: BMP as 24 bits a pixel, PNG as 8-bit RGB,
/// JPEG at kJpegQuality. Throws RuntimeException when encoding fails, ThreadEndException at the
/// job's stop.
std::string EncodePicture(const Picture& picture, PictureFormat format);

/// Writes the encoded picture through the atomic writer (WriteFileAtomic), so a failure never
/// leaves half a bitmap nor loses an earlier file of the name. Throws FileWriteException (a
/// folder in the way, a missing or read-only folder, a full disk), RuntimeException when
/// encoding fails.
void SavePicture(const Picture& picture, const std::filesystem::path& path, PictureFormat format);

}  // namespace platform
