#pragma once

#include "platform/pictures/picturefile.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>

/// The skin bitmap between disk and memory: opening, writing, copying.
namespace Variables {

/// The input skin's bitmap as a job's up-front check read it
/// (`RefuseUnusableBitmapOrOversizedPictures`) and decoded it (`DecodePassedBitmap`), handed to
/// the opener so that the job reads the file once and decodes it once.
struct CheckedBitmap {
    std::string path;            ///< the file read
    platform::PictureRead read;  ///< its picture, or why it gives none
};

/// A bitmap as the opener decoded it: the file, the version of it that was read, and the key of
/// the picture's pixels as decoded (any drawing on them changes it). The record does not keep
/// the picture alive.
struct DecodedBitmap {
    std::string path;
    platform::FileStamp stamp;
    std::weak_ptr<platform::Picture> picture;
    qint64 pixels = 0;

    /// The same file, version and pixels, and the same picture (or both gone).
    bool operator==(const DecodedBitmap& other) const noexcept;
};

/// Opens the job's bitmap into `BMP_picture`: the file at `path`, or with an empty path the
/// input skin's bitmap: the one `checked` holds when there is one, else `FindSkinBitmap`'s (its
/// name with "bmp", "png", "jpg", whatever the case); when there is none or the file at `path`
/// does not exist, an open-file dialog asks for one (batch mode too). Sets `PictureType` to the
/// last three characters of the file's name and `OpenedPictureFile`. A bitmap in `checked` is
/// taken as its check left it, picture or refusal, without reading the file again, when it is
/// the file opened; any other file is read here. A file that gives no picture (cut short,
/// damaged, above the size caps, no picture at all) is refused with its reason
/// (`ReportPictureRefused`) and leaves `BMP_picture` none. Every other failure (a cancelled
/// dialog, an unusable path) is reported here (job log, message box), makes `Job_Ok` false and
/// gives false, `BMP_picture` keeping what it held. When it opens a picture and `decoded` is
/// given, `*decoded` says what was decoded from which version of which file.
bool Open_Picture(const std::string& path, std::optional<CheckedBitmap> checked = std::nullopt,
                  DecodedBitmap* decoded = nullptr);

/// The picture of `decoded` when it is still `BMP_picture`, was decoded from the file at `path`
/// in the version `stamp` (not all zeros) and its pixels are as decoded; else none. A check that
/// read that very version would decode the same picture again.
platform::PicturePtr PictureOpenedFrom(const std::string& path, const platform::FileStamp& stamp,
                                       const std::optional<DecodedBitmap>& decoded);

/// Reports a bitmap file refused as it was opened, `refusal` naming the file and saying why:
/// job log "**Exception", "Opening Skin Picture File", "--"; the opener's message box with the
/// refusal on its next line; `Job_Ok` false.
void ReportPictureRefused(const std::string& refusal);

/// The input skin's bitmap (`FindSkinBitmap`), else none: the bitmap the opener takes
/// without asking. Throws NilObjectException when the input path is
/// not absolute.
std::optional<std::string> BitmapBesideInput();

/// True when `path` is a file of the input skin at `inputXml`: the skin itself or a bitmap of
/// its name beside it ("bmp", "png", "jpg"), by `SameSkinFile`.
bool IsInputSkinFile(const std::string& path, const std::string& inputXml);

/// True when a bitmap of the output skin's name, of any type the bitmap writers write ("bmp",
/// "png", "jpg", "jpeg"), would be a file of the input skin: an output named so that its
/// bitmap takes the input bitmap's name ("skin.myxml" beside "skin.xml" gives "skin.png").
/// `inputBitmap` is the input skin's bitmap as `FindSkinBitmap(inputXml)` found it, which the
/// caller looks for once and hands on.
bool OutputBitmapWouldBeAnInput(const std::string& outputXml, const std::string& inputXml,
                                const std::optional<std::string>& inputBitmap);

/// The output bitmap's path for `type`: `FileName` followed by the type, where the type
/// "peg" (from a ".jpeg" file) stands for "jpeg".
std::string OutputPicturePath(const std::string& type);

/// Writes `BMP_picture` whole under `FileName` + `PictureType` in the format the type names
/// ("bmp", "png", "jpg" or "peg" for ".jpeg", any case), then leaves its output-size part in
/// `New_picture` (none when a picture of the output size cannot be had: above the caps or out
/// of memory) and empties `BMP_picture`. Writes only under a name that this job's XML
/// writer set, and nothing after a failed bitmap step (`ComposeFailed`, already reported) or
/// once any step has failed the job (`Job_Ok` false, already reported), so that a failed job
/// never puts a skin in place;
/// without a name, without a picture, with a type it cannot write, or when the output path is a
/// file of the input skin (its XML, the opened bitmap or a bitmap beside the XML), it reports
/// the failure, makes `Job_Ok` false and gives false, writing nothing. A file that cannot be
/// written (full disk, read-only folder, a folder of the name) is reported the same way, its
/// message naming the file and the system's reason; an earlier file of the name is kept.
/// An earlier file of the bitmap's name is kept aside until the output skin held beside its
/// target has followed the bitmap into place (`PlaceOutputXML`); when that rename fails, it is
/// reported the same way and the bitmap goes back to what it was: the earlier file returns, and
/// a bitmap that replaced none is taken away, so that the output's name never holds a skin and
/// a bitmap of two jobs. An earlier bitmap of the output's name in another type that the
/// lookup (`FindSkinBitmap`) would pair with the new skin ahead of the new bitmap goes once the
/// new pair is in place, and stays when it fails: the new pair replaces the earlier one whole.
/// The two renames are made under the folder's commit lock (`platform::PairCommit`). Throws
/// RuntimeException when the picture cannot be encoded.
bool Save_Picture();

/// Copies the bitmap file of this job byte for byte to `FileName` followed by its type,
/// replacing an earlier file: the file the opener read, or else the input skin's bitmap
/// (`FindSkinBitmap`). Sets `PictureType` to its type. Copies
/// only under a name that this job's XML writer set, and nothing once the job has failed;
/// without one, without a file to copy, or
/// when the target is another file of the input skin, it reports the failure and makes
/// `Job_Ok` false; so does a copy that cannot be written or read, which leaves an earlier
/// file of the target's name whole. Once the copy is in place, the held output skin follows
/// it, and a failure to place it puts the earlier bitmap back, as in `Save_Picture`.
void CopyPicture();

}  // namespace Variables
