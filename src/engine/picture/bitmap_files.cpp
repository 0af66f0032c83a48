#include "engine/picture/bitmap_files.h"

#include "engine/picture/bitmap_lookup.h"
#include "engine/picture/method_report.h"
#include "engine/picture/pictures.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/files/leftovers.h"
#include "platform/files/pair_commit.h"
#include "platform/job/signals.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace Variables {

namespace {

constexpr const char* kCandidateTypes[] = {"bmp", "png", "jpg"};

/// A path the tool can resolve to a file: an absolute one. Throws NilObjectException.
platform::FolderItem Resolve(const std::string& path) {
    if (!platform::IsAbsolutePath(path))
        throw platform::NilObjectException("no file for \"" + path + "\"");
    return platform::FolderItem(path);
}

std::string LastThree(const std::string& name) {
    return name.size() <= 3 ? name : name.substr(name.size() - 3);
}

/// Reports a failure of a bitmap step the way the job's steps do.
void ReportStepFailure(const std::string& step, const std::string& detail = {}) {
    LogException({step, "--"});
    std::string text = "An error occured when " + step + ", please retry the process." + RC;
    if (!detail.empty())
        text += detail;
    platform::MsgBox(text);
    Job_Ok = false;
}

}  // namespace

bool DecodedBitmap::operator==(const DecodedBitmap& other) const noexcept {
    return path == other.path && stamp == other.stamp && pixels == other.pixels &&
           !picture.owner_before(other.picture) && !other.picture.owner_before(picture);
}

platform::PicturePtr PictureOpenedFrom(const std::string& path, const platform::FileStamp& stamp,
                                       const std::optional<DecodedBitmap>& decoded) {
    if (!decoded || stamp == platform::FileStamp{} || stamp != decoded->stamp ||
        path != decoded->path)
        return nullptr;
    const platform::PicturePtr picture = decoded->picture.lock();
    if (!picture || picture != BMP_picture || picture->HasMask() ||
        picture->Image().cacheKey() != decoded->pixels)
        return nullptr;
    return picture;
}

void ReportPictureRefused(const std::string& refusal) {
    ReportStepFailure("Opening Skin Picture File", refusal);
}

namespace {

/// True when this job's XML writer has set `FileName`. Without it the name is empty or an
/// earlier job's, and writing there would overwrite that job's output: the step then writes
/// nothing, logs why and fails the job (the XML step has already shown its message).
bool OutputNamedThisJob(const std::string& step) {
    if (!XMLSavedThisJob) {
        LogException({step, "No XML was written in this job, so no bitmap is written.", "--"});
        Job_Ok = false;
        return false;
    }
    // A job that has failed (and said so) commits nothing: the bitmap's rename would put the
    // skin held beside it in place too, over an earlier pair that must stay whole.
    if (!Job_Ok) {
        LogException({step, "The job has failed, so no bitmap is written.", "--"});
        return false;
    }
    return true;
}

/// True when `target` is a file of the input skin or the bitmap this job opened.
bool IsAnInputFile(const std::string& target) {
    return IsInputSkinFile(target, InputXMLPath) || SameSkinFile(target, OpenedPictureFile);
}

std::string InputFileDetail(const std::string& target) {
    return "The output bitmap \"" + target +
           "\" is a file of the input skin; it is not written over.";
}

/// The written bitmap as the full-size preview shows it: its colour plane, which the file holds,
/// to the output's size at most (the preview paints white where a narrower bitmap ends). The
/// view shares the picture's pixels and keeps them alive; the written bitmap is let go right
/// after, so nothing else writes to them. None when even the view cannot be had.
platform::PicturePtr PreviewOf(const platform::Picture& picture, int width, int height) noexcept {
    try {
        const int w = std::max(0, std::min(width, picture.Width()));
        const int h = std::max(0, std::min(height, picture.Height()));
        if (w == 0 || h == 0)
            return nullptr;
        auto keeper = std::make_unique<QImage>(picture.Image());
        // Read through constBits: the shared pixels are not copied for the keeper.
        QImage view(
            const_cast<uchar*>(keeper->constBits()), w, h, keeper->bytesPerLine(), keeper->format(),
            [](void* info) { delete static_cast<QImage*>(info); }, keeper.get());
        keeper.release();
        return std::make_shared<platform::Picture>(view);
    } catch (...) {
        return nullptr;
    }
}

/// The earlier bitmaps of the output's name in other types that the lookup would pair with the
/// new skin instead of `target`: they go with the new pair, and stay if it fails. They are
/// looked at now and again at the commit, under the folder's lock, where another job's pair of
/// another type may have come meanwhile.
using OthersAside = std::vector<std::unique_ptr<platform::KeptAside>>;

/// The bitmaps of the output `skinXml` the lookup would find ahead of `target`, less the files of
/// the input skin, which a job never removes.
std::vector<std::string> OthersAhead(const std::string& skinXml, const std::string& target) {
    std::vector<std::string> others;
    for (const std::string& other : BitmapsFoundAhead(skinXml, target)) {
        if (!IsAnInputFile(other))
            others.push_back(other);
    }
    return others;
}

OthersAside KeepOthersAside(platform::PairCommit& pair, const std::string& target) {
    // A writer of this output killed outright while it wrote another type left its hidden files
    // under that type's name, which this job's own writers never look at.
    for (const char* type : {"bmp", "png", "jpg", "jpeg"}) {
        const std::string other = ReplaceExtension(OutputXMLPath, type);
        if (other != target)
            platform::SweepLeftovers(other);
    }
    OthersAside others;
    for (const std::string& other : OthersAhead(OutputXMLPath, target)) {
        others.push_back(
            std::make_unique<platform::KeptAside>(other, platform::KeptAside::Role::Dropped));
        pair.Keep(*others.back());
    }
    pair.LookAgainAtCommit([skinXml = OutputXMLPath, target] {
        const std::vector<std::string> found = OthersAhead(skinXml, target);
        return std::vector<std::filesystem::path>(found.begin(), found.end());
    });
    return others;
}

/// The bitmap `bitmap` is in place: the output skin held beside its target follows it. When the
/// skin cannot be put in place, that is the job's failure, and the bitmap goes back to what it
/// was, so that a skin and a bitmap of the output's name always belong together: the earlier
/// bitmap kept aside by `earlier` returns, and a bitmap that had no earlier file of its name
/// goes. Without `earlier` the bitmap was not replaced (it already was the output) and stays.
/// Should the earlier bitmap fail to return, the new one still goes and the message says where
/// the earlier one is kept. The earlier bitmaps of other types in `others` go once the skin is
/// in place, and stay otherwise.
bool PlaceSkinBeside(const std::string& bitmap, platform::KeptAside* earlier, OthersAside& others) {
    try {
        PlaceOutputXML();
        // The new pair is in place: the job is done, and nothing after this can stop or fail it.
        platform::MarkWorkFinal();
        if (earlier)
            earlier->Release();
        for (const auto& other : others)
            other->Release();
        return true;
    } catch (const platform::FileWriteException& e) {
        std::error_code ec;
        std::string kept;
        if (earlier && earlier->Holds()) {
            if (earlier->Restore() != 0) {
                // The new bitmap goes first, then the earlier one tries again for the free name.
                std::filesystem::remove(bitmap, ec);
                if (earlier->Restore() != 0)
                    kept = earlier->KeptAs().string();
            }
        } else if (earlier) {
            std::filesystem::remove(bitmap, ec);
        }
        for (const auto& other : others)
            other->Restore();
        ReportWriteFailure(e);
        if (!kept.empty()) {
            LogException({"The earlier bitmap is kept as " + kept, "--"});
            platform::MsgBox("The earlier bitmap " + bitmap +
                             " could not take its name again: it is kept as " + kept + ".");
        }
        return false;
    }
}

std::optional<platform::PictureFormat> FormatOfType(const std::string& type) {
    if (platform::Lowercase(type) == "peg")
        return platform::PictureFormat::JPEG;
    return platform::PictureFormatFromName("." + type);
}

}  // namespace

namespace {

// `IsInputSkinFile` with the input's bitmap as the lookup found it.
bool IsInputSkinFile(const std::string& path, const std::string& inputXml,
                     const std::optional<std::string>& inputBitmap) {
    if (inputXml.empty())
        return false;
    if (SameSkinFile(path, inputXml))
        return true;
    for (const char* type : kCandidateTypes) {
        if (SameSkinFile(path, ReplaceExtension(inputXml, type)))
            return true;
    }
    // A bitmap whose name differs from the skin's in case is the skin's too.
    return inputBitmap && SameSkinFile(path, *inputBitmap);
}

}  // namespace

bool IsInputSkinFile(const std::string& path, const std::string& inputXml) {
    return !inputXml.empty() && IsInputSkinFile(path, inputXml, FindSkinBitmap(inputXml));
}

bool OutputBitmapWouldBeAnInput(const std::string& outputXml, const std::string& inputXml,
                                const std::optional<std::string>& inputBitmap) {
    for (const char* type : {"bmp", "png", "jpg", "jpeg"}) {
        if (IsInputSkinFile(ReplaceExtension(outputXml, type), inputXml, inputBitmap))
            return true;
    }
    return false;
}

std::optional<std::string> BitmapBesideInput() {
    Resolve(InputXMLPath);
    return FindSkinBitmap(InputXMLPath);
}

bool Open_Picture(const std::string& path, std::optional<CheckedBitmap> checked,
                  DecodedBitmap* decoded) {
    ComposeFailed = false;
    std::string step = "Getting Skin Graphics File";
    try {
        std::string current;
        if (path.empty() && checked) {
            // The bitmap the job checked, whatever its folder holds now: no second look.
            current = checked->path;
        } else {
            current = BitmapBesideInput().value_or(std::string());
            if (!path.empty())
                current = path;
            if (current.empty() || !Resolve(current).Exists()) {
                platform::FileDialogSpec spec;
                spec.filter = "bmp;jpg;png";
                // The skin's bitmap is looked for beside the skin: the dialog starts there.
                spec.initialFolder = std::filesystem::path(InputXMLPath).parent_path().string();
                const std::optional<std::string> chosen =
                    platform::CurrentDialogs().GetOpenFile(spec);
                // Batch mode and a user who cancels come here: the report names the files
                // that were looked for, so that the user can tell which one is missing.
                if (!chosen) {
                    ReportStepFailure(step, path.empty() ? NoSkinBitmapText(InputXMLPath)
                                                         : path + " does not exist.");
                    return false;
                }
                current = *chosen;
            }
        }
        const std::string name = Resolve(current).Name();
        Log_Out("Picture file is " + name, true);
        PictureType = LastThree(name);

        step = "Opening Skin Picture File";
        platform::PictureRead read = checked && checked->path == current
                                         ? std::move(checked->read)
                                         : platform::ReadPictureFile(current);
        checked.reset();
        // A file that gives no picture (cut short, damaged, above the caps, no picture at all)
        // is refused with its reason, which names the file; no stale picture stays behind.
        if (!read.picture) {
            BMP_picture.reset();
            if (read.problem == platform::PictureReadProblem::OutOfMemory)
                methodreport::ReportOutOfMemory(step, false);
            else
                ReportPictureRefused(read.refusal);
            return false;
        }
        BMP_picture = std::move(read.picture);
        OpenedPictureFile = current;
        if (decoded)
            *decoded = {current, read.stamp, BMP_picture, BMP_picture->Image().cacheKey()};
        Log_Out("Picture opened succesfully", true);
        return true;
    } catch (const platform::OutOfMemoryException&) {
        methodreport::ReportOutOfMemory(step, false);
        return false;
    } catch (const platform::RuntimeException&) {
        ReportStepFailure(step);
        return false;
    } catch (const std::bad_alloc&) {
        methodreport::ReportOutOfMemory(step, false);
        return false;
    }
}

std::string OutputPicturePath(const std::string& type) {
    const std::string lower = platform::Lowercase(type);
    if (lower == "peg")
        return FileName + (type == lower ? "jpeg" : "JPEG");
    return FileName + type;
}

bool Save_Picture() {
    const std::string step = "Saving Skin Picture File";
    if (!OutputNamedThisJob(step))
        return false;
    // The builder has reported its failure; half a bitmap is never written.
    if (ComposeFailed) {
        Job_Ok = false;
        return false;
    }
    if (!BMP_picture) {
        ReportStepFailure(step, "There is no picture to write.");
        return false;
    }
    const std::optional<platform::PictureFormat> format = FormatOfType(PictureType);
    if (!format) {
        ReportStepFailure(step, "A picture of type \"" + PictureType + "\" cannot be written.");
        return false;
    }
    const std::string target = OutputPicturePath(PictureType);
    if (IsAnInputFile(target)) {
        ReportStepFailure(step, InputFileDetail(target));
        return false;
    }
    try {
        // An earlier bitmap of the name stays at hand until the skin is in place beside the new
        // one.
        // The pair's renames are made under its lock; it outlives what it keeps aside, so that
        // their restores are made under it too.
        platform::PairCommit pair(target, OutputXMLPath);
        platform::KeptAside earlier(target);
        pair.Keep(earlier);
        OthersAside others = KeepOthersAside(pair, target);
        platform::SavePicture(*BMP_picture, target, *format);
        if (!PlaceSkinBeside(target, &earlier, others))
            return false;
    } catch (const platform::FileWriteException& e) {
        ReportStepFailure(step, e.what());
        return false;
    } catch (const platform::OutOfMemoryException&) {
        // The earlier bitmap is back in place, and no part of the new one is left.
        methodreport::ReportOutOfMemory(step, false);
        return false;
    } catch (const std::bad_alloc&) {
        methodreport::ReportOutOfMemory(step, false);
        return false;
    } catch (const platform::RuntimeException& e) {
        ReportStepFailure(step, e.what());
        return false;
    }

    // The job is done. Only the window shows the written bitmap again (its full-size preview),
    // from the picture itself: nothing is drawn or copied here, where nothing may fail or stop.
    New_picture.reset();
    if (PreviewWanted)
        New_picture = PreviewOf(*BMP_picture, outWidth, outHeight);
    BMP_picture.reset();
    return true;
}

void CopyPicture() {
    const std::string step = "Copying Skin Picture File";
    if (!OutputNamedThisJob(step))
        return;
    std::string source;
    std::error_code ec;
    if (!OpenedPictureFile.empty() && std::filesystem::is_regular_file(OpenedPictureFile, ec))
        source = OpenedPictureFile;
    else if (const auto beside = BitmapBesideInput())
        source = *beside;
    if (source.empty()) {
        ReportStepFailure(step, NoSkinBitmapText(InputXMLPath));
        return;
    }
    const std::string name = platform::FolderItem(source).Name();
    PictureType = LastThree(name);
    const std::string target = OutputPicturePath(PictureType);
    if (!platform::IsAbsolutePath(target)) {
        platform::MsgBox("Problem opening picture file");
        return;
    }
    // The chosen bitmap may already be the target; copying a file onto itself would empty it.
    if (std::filesystem::equivalent(source, target, ec)) {
        try {
            platform::PairCommit pair(target, OutputXMLPath);
            OthersAside others = KeepOthersAside(pair, target);
            PlaceSkinBeside(target, nullptr, others);
        } catch (const platform::IOException& e) {
            ReportStepFailure(step, e.what());
        }
        return;
    }
    if (IsAnInputFile(target)) {
        ReportStepFailure(step, InputFileDetail(target));
        return;
    }
    try {
        platform::PairCommit pair(target, OutputXMLPath);
        platform::KeptAside earlier(target);
        pair.Keep(earlier);
        OthersAside others = KeepOthersAside(pair, target);
        platform::FolderItem(source).CopyFileTo(platform::FolderItem(target));
        PlaceSkinBeside(target, &earlier, others);
    } catch (const platform::IOException& e) {
        // The target cannot be written, or the bitmap read a moment ago cannot be read now.
        ReportStepFailure(step, e.what());
    }
}

}  // namespace Variables
