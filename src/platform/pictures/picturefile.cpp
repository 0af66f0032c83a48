#include "platform/pictures/picturefile.h"

#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/files/atomic_file.h"
#include "platform/files/folderitem.h"
#include "platform/files/whole_file.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/bmp_bitfields.h"
#include "platform/pictures/bmp_palette.h"
#include "platform/pictures/jpegdecoder.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/pngdecoder.h"
#include "platform/pictures/pngencoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace platform {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

/// The image opaque: each colour blended on white by its alpha, c * a / 255 + 255 - a to the
/// nearest level (a transparent pixel is white), as every viewer shows it on a white page. One
/// rule for every format, worked out here rather than by a painter, whose blending is a level
/// off here and there.
QImage FlattenOnWhite(QImage image) {
    if (!image.hasAlphaChannel())
        return ConvertedInBands(image, QImage::Format_RGB32);
    image = ConvertedInBands(image, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const int width = image.width();
    uchar* const bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    ForEachBand(
        image.height(), BandRows(std::int64_t{width} * 4), std::int64_t{width} * image.height(),
        [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                auto* row = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * line);
                for (int x = 0; x < width; ++x) {
                    const QRgb p = row[x];
                    const int a = qAlpha(p);
                    const auto on = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                    row[x] = qRgb(on(qRed(p)), on(qGreen(p)), on(qBlue(p)));
                }
            }
        });
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

/// A buffer whose reads and writes fail once the job's stop came: Qt's BMP reader and its
/// writers, which nothing else stops, then end within a row or a block of theirs.
class StoppableBuffer : public QBuffer {
protected:
    qint64 readData(char* data, qint64 size) override {
        return StopRequested() ? -1 : QBuffer::readData(data, size);
    }
    qint64 writeData(const char* data, qint64 size) override {
        return StopRequested() ? -1 : QBuffer::writeData(data, size);
    }
};

PictureRead Refused(PictureReadProblem problem, std::string refusal) {
    return PictureRead{nullptr, problem, std::move(refusal), {}};
}

// A failure that escaped the decoding: memory that ran out, or a file that could not be read.
PictureRead RefusedFor(const std::exception& e) {
    return Refused(
        HandlingMemoryFailure() ? PictureReadProblem::OutOfMemory : PictureReadProblem::Unreadable,
        e.what());
}

CheckedPictureFile Refuse(CheckedPictureFile file, PictureReadProblem problem,
                          std::string refusal) {
    file.problem = problem;
    file.refusal = std::move(refusal);
    file.bytes.clear();
    file.bytes.shrink_to_fit();
    return file;
}

/// A file whose kind is not read, well formed or not, is a file its decoder refused.
PictureReadProblem ProblemOf(const PictureCheck& check) {
    return check.fault == PictureCheck::Fault::NotAPicture ||
                   check.fault == PictureCheck::Fault::Unsupported
               ? PictureReadProblem::Unreadable
               : PictureReadProblem::Damaged;
}

CheckedPictureFile RefuseFault(CheckedPictureFile file, const PictureCheck& check) {
    file.check = check;
    const std::string text = PictureFaultText(file.path.string(), check);
    return Refuse(std::move(file), ProblemOf(check), text);
}

CheckedPictureFile RefuseTooLarge(CheckedPictureFile file, const PictureCheck& check,
                                  const std::string& tooLarge) {
    file.check = check;
    const std::string text = file.path.string() + ": " + tooLarge;
    return Refuse(std::move(file), PictureReadProblem::TooLarge, text);
}

/// The refusal of a file of `size` bytes, more than `maxBytes`, which a picture of the
/// header's size never needs.
CheckedPictureFile RefuseLarger(CheckedPictureFile file, PictureCheck check, std::uintmax_t size) {
    check.fault = PictureCheck::Fault::Damaged;
    check.reason = "it takes " + std::to_string(size) + " bytes, more than " +
                   (check.Sized() ? "a picture of " + std::to_string(check.width) + " x " +
                                        std::to_string(check.height) + " pixels"
                                  : std::string("any picture this tool handles")) +
                   " needs";
    return RefuseFault(std::move(file), check);
}

/// The refusal of a file that could not be read as one version.
CheckedPictureFile RefuseUnread(CheckedPictureFile file, const WholeFile& read,
                                const PictureCheck& head) {
    const std::string name = file.path.string();
    switch (read.problem) {
        case WholeFileProblem::None:
        case WholeFileProblem::Unreadable:
            break;
        case WholeFileProblem::Missing:
            return Refuse(std::move(file), PictureReadProblem::Missing, name + " does not exist.");
        // A named pipe, a socket or a device holds no picture: it is said as what it is, never
        // as a missing file, which the user would look for in vain.
        case WholeFileProblem::NotRegular:
            return Refuse(std::move(file), PictureReadProblem::Unreadable,
                          name + " is " + read.kind + ", not a picture file.");
        case WholeFileProblem::Folder:
            return Refuse(std::move(file), PictureReadProblem::Folder,
                          name + " is a folder, not a picture.");
        case WholeFileProblem::TooLarge:
            return RefuseLarger(std::move(file), head, read.stamp.size);
        case WholeFileProblem::Changed:
            return Refuse(std::move(file), PictureReadProblem::Unreadable,
                          name + " changed while it was being read.");
        case WholeFileProblem::OutOfMemory:
            return Refuse(std::move(file), PictureReadProblem::OutOfMemory,
                          "Not enough memory to read " + name + ".");
    }
    return Refuse(std::move(file), PictureReadProblem::Unreadable,
                  name + " cannot be read: " + std::strerror(read.error) + ".");
}

CheckedPictureFile CheckHere(const std::filesystem::path& path, PictureFileDepth depth) {
    CheckedPictureFile file;
    file.path = path;
    file.depth = depth;
    try {
        // What the header claims is checked against the file before any decoder sees it, and
        // the file is read whole only up to what a picture of the header's size can take. The
        // bytes come from one version of the file: a file written while it is read is read
        // again, and refused when it goes on changing.
        PictureCheck check;
        bool headOnly = false;
        WholeFile read = ReadFileHeadFirst(
            path, kPictureHeadBytes, [&](std::string_view head, std::uintmax_t fileSize) {
                check = CheckPictureBytes(head, fileSize);
                // A JPEG that ends in its pixel data is judged below, once it has been read whole.
                headOnly =
                    (check.fault != PictureCheck::Fault::None && !check.endsInPixelData) ||
                    (check.Sized() && !PictureSizeRefusal(check.width, check.height).empty()) ||
                    (depth == PictureFileDepth::Header && check.Sized() &&
                     check.fault == PictureCheck::Fault::None);
                return HeadVerdict{!headOnly, check.Sized()
                                                  ? MaxPictureFileBytes(check.width, check.height)
                                                  : MaxPictureFileBytes(MaxPicturePixels(), 1)};
            });
        if (!read.Ok())
            return RefuseUnread(std::move(file), read, check);
        file.stamp = read.stamp;
        std::string bytes = std::move(read.bytes);
        if (headOnly) {
            if (check.fault != PictureCheck::Fault::None)
                return RefuseFault(std::move(file), check);
            const std::string tooLarge = PictureSizeRefusal(check.width, check.height);
            if (!tooLarge.empty())
                return RefuseTooLarge(std::move(file), check, tooLarge);
            file.check = check;
            file.bytes = std::move(bytes);
            return file;
        }

        // The bytes checked are the bytes decoded: the file is never read again behind them.
        check = CheckPictureBytes(bytes, bytes.size());
        if (check.fault == PictureCheck::Fault::None && !check.Sized()) {
            check.fault = PictureCheck::Fault::Damaged;
            check.reason = "it gives no size";
        }
        QImage decodedJpeg;
        if (check.kind == PictureKind::JPEG &&
            (check.fault == PictureCheck::Fault::None || check.endsInPixelData) && check.Sized() &&
            PictureSizeRefusal(check.width, check.height).empty()) {
            // Only decoding tells whether a JPEG's pixel data is whole: the decode is the check,
            // and its picture is kept for the job.
            JpegDecode jpeg = DecodeJpeg(bytes, MaxPicturePixels());
            switch (jpeg.refusal) {
                case JpegDecode::Refusal::None:
                    break;
                case JpegDecode::Refusal::Fault:
                    return RefuseFault(std::move(file), jpeg.check);
                case JpegDecode::Refusal::TooLarge:
                    return RefuseTooLarge(std::move(file), jpeg.check, jpeg.tooLarge);
                case JpegDecode::Refusal::OutOfMemory:
                    return Refuse(std::move(file), PictureReadProblem::OutOfMemory,
                                  "Not enough memory to read " + path.string() + ".");
                case JpegDecode::Refusal::Stopped:
                    throw ThreadEndException();
            }
            // Cameras, editors and interrupted copies leave JPEG files without their end
            // marker, which other readers take; the bytes kept are those of a whole file.
            if (check.endsInPixelData) {
                bytes.append("\xFF\xD9", 2);
                check = CheckPictureBytes(bytes, bytes.size());
            }
            decodedJpeg = std::move(jpeg.image);
        }
        if (check.fault != PictureCheck::Fault::None)
            return RefuseFault(std::move(file), check);
        const std::string tooLarge = PictureSizeRefusal(check.width, check.height);
        if (!tooLarge.empty())
            return RefuseTooLarge(std::move(file), check, tooLarge);
        file.check = check;
        file.bytes = std::move(bytes);
        file.decodedJpeg = std::move(decodedJpeg);
        return file;
    } catch (const ThreadEndException&) {
        throw;
    } catch (const std::bad_alloc&) {
        return Refuse(std::move(file), PictureReadProblem::OutOfMemory,
                      "Not enough memory to read " + path.string() + ".");
    } catch (const std::exception& e) {
        return Refuse(std::move(file), PictureReadProblem::Unreadable, e.what());
    }
}

}  // namespace

std::optional<QSize> CheckedPictureFile::Size() const {
    if (check.fault != PictureCheck::Fault::None || !check.Sized())
        return std::nullopt;
    return QSize(static_cast<int>(check.width), static_cast<int>(check.height));
}

CheckedPictureFile CheckPictureFile(const std::filesystem::path& path, PictureFileDepth depth) {
    CheckedPictureFile file;
    try {
        // Reading and checking a large bitmap takes a while: a job's window is served meanwhile.
        RunOnWorker([&] { file = CheckHere(path, depth); });
    } catch (const ThreadEndException&) {
        throw;
    } catch (const std::exception& e) {
        file = CheckedPictureFile{};
        file.path = path;
        file.depth = depth;
        file.problem = PictureReadProblem::Unreadable;
        file.refusal = e.what();
    }
    return file;
}

std::optional<QSize> PictureFileSize(const std::filesystem::path& path) {
    return CheckPictureFile(path, PictureFileDepth::Header).Size();
}

std::optional<PictureFormat> PictureFormatFromName(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string ext = Lower(fileName.substr(dot + 1));
    if (ext == "bmp")
        return PictureFormat::BMP;
    if (ext == "png")
        return PictureFormat::PNG;
    if (ext == "jpg" || ext == "jpeg")
        return PictureFormat::JPEG;
    return std::nullopt;
}

namespace {

PictureRead Refused(const std::string& name, const PictureCheck& check) {
    return Refused(ProblemOf(check), PictureFaultText(name, check));
}

/// Decodes a BMP file whose check passed, its run-length data walked whole, with Qt's reader:
/// palette and 24- or 32-bit pixels. Pixels cut by colour masks are ours (DecodeBmpBitFields),
/// the other formats have decoders of their own, which are heard and bounded.
QImage DecodeBmpWithQt(const std::string& bytes, const PictureCheck& check, std::string& error) {
    const QByteArray data =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    StoppableBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(false);
    // Qt refuses to decode above 128 MB by default, which a 6000 x 6000 skin passes. The limit
    // is Qt's one for every reader, so it follows the caps (4 bytes a pixel, plus one MB); what
    // Qt allocates follows the header, whose size was checked against the caps.
    QImageReader::setAllocationLimit(static_cast<int>(MaxPicturePixels() * 4 / (1024 * 1024) + 1));
    QImage image;
    // Run-length data may skip pixels (a move, a row or the picture ended early), which Qt's
    // reader leaves as the memory it was given held. Those pixels are colour 0: the reader
    // decodes into a picture of the file's size and kind when it is handed one, so it is handed
    // one cleared.
    if (check.runLengths) {
        image = QImage(static_cast<int>(check.width), static_cast<int>(check.height),
                       QImage::Format_Indexed8);
        if (!image.isNull())
            image.fill(0);
    }
    const bool read = reader.read(&image);
    ThrowIfStopped();
    if (!read || image.isNull()) {
        error = reader.errorString().toStdString();
        return {};
    }
    return image;
}

/// The refusal of a decoding by libjpeg or libpng (their results have one shape), or nothing
/// when it gave a picture.
template <typename Decoding>
std::optional<PictureRead> RefusalOf(const Decoding& decoding, const std::string& name) {
    if (decoding.refusal == Decoding::Refusal::Fault)
        return Refused(name, decoding.check);
    if (decoding.refusal == Decoding::Refusal::TooLarge)
        return Refused(PictureReadProblem::TooLarge, name + ": " + decoding.tooLarge);
    if (decoding.refusal == Decoding::Refusal::Stopped)
        throw ThreadEndException();
    if (!decoding.Decoded())
        return Refused(PictureReadProblem::OutOfMemory, "Not enough memory to read " + name + ".");
    return std::nullopt;
}

/// Decodes the bytes of a file that passed its check, or gives the check's refusal. The bytes
/// are let go as soon as the picture is had. Throws ThreadEndException at the job's stop.
PictureRead Decode(CheckedPictureFile file, PictureAlpha alpha) {
    if (file.problem != PictureReadProblem::None)
        return Refused(file.problem, file.refusal);
    const std::string name = file.path.string();
    try {
        std::string& bytes = file.bytes;
        QImage image;
        if (file.check.kind == PictureKind::JPEG) {
            // Qt's reader cannot be stopped nor heard: JPEGs are only ever decoded by our own.
            image = file.decodedJpeg;
            if (image.isNull()) {
                JpegDecode jpeg = DecodeJpeg(bytes, MaxPicturePixels());
                if (auto refused = RefusalOf(jpeg, name))
                    return std::move(*refused);
                image = std::move(jpeg.image);
            }
        } else if (file.check.kind == PictureKind::PNG) {
            // Every PNG is libpng's, which is heard and bounded as libjpeg is.
            PngDecode png = DecodePngInPlace(bytes, MaxPicturePixels(), PngChecksums::Checked);
            if (auto refused = RefusalOf(png, name))
                return std::move(*refused);
            image = std::move(png.image);
        }
        if (file.check.kind == PictureKind::BMP && file.check.bitFields.bits != 0) {
            // Pixels cut into channels by colour masks are ours: Qt's reader shows a channel
            // wider than 8 bits black, and a narrower one short of its full level.
            image = DecodeBmpBitFields(bytes, file.check);
            if (image.isNull())
                return Refused(PictureReadProblem::OutOfMemory,
                               "Not enough memory to read " + name + ".");
        } else if (file.check.kind == PictureKind::BMP) {
            std::string error;
            image = DecodeBmpWithQt(bytes, file.check, error);
            // Qt's BMP reader gives no reason of its own for memory it could not have: a
            // picture whose pixels cannot even be had now failed for memory.
            if (image.isNull() && QImage(static_cast<int>(file.check.width),
                                         static_cast<int>(file.check.height), QImage::Format_RGB32)
                                      .isNull())
                return Refused(PictureReadProblem::OutOfMemory,
                               "Not enough memory to read " + name + ".");
            if (image.isNull())
                return Refused(PictureReadProblem::Unreadable,
                               name + " holds no readable picture: " + error);
            if (const auto fault = BmpPaletteFault(image)) {
                PictureCheck damaged = file.check;
                damaged.fault = PictureCheck::Fault::Damaged;
                damaged.reason = *fault;
                return Refused(name, damaged);
            }
        }
        // The file's bytes are not held beside the picture any longer than the decoding.
        std::string().swap(file.bytes);
        if (alpha == PictureAlpha::FlattenOnWhite)
            image = FlattenOnWhite(std::move(image));
        if (image.isNull())
            return Refused(PictureReadProblem::OutOfMemory,
                           "Not enough memory to read " + name + ".");
        return PictureRead{
            std::make_shared<Picture>(image), PictureReadProblem::None, {}, file.stamp};
    } catch (const ThreadEndException&) {
        throw;
    } catch (const std::bad_alloc&) {
        return Refused(PictureReadProblem::OutOfMemory, "Not enough memory to read " + name + ".");
    } catch (const std::exception& e) {
        if (HandlingMemoryFailure())
            return Refused(PictureReadProblem::OutOfMemory,
                           "Not enough memory to read " + name + ".");
        return Refused(PictureReadProblem::Unreadable, e.what());
    }
}

std::string EncodeImage(QImage image, PictureFormat format) {
    if (image.format() != QImage::Format_RGB32)
        image = FlattenOnWhite(image);
    if (format == PictureFormat::PNG)
        return EncodePng(image);
    QByteArray bytes;
    StoppableBuffer buffer;
    buffer.setBuffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == PictureFormat::BMP ? QByteArray("bmp") : "jpg");
    if (format == PictureFormat::JPEG)
        writer.setQuality(kJpegQuality);
    const bool written = writer.write(image);
    ThrowIfStopped();
    if (!written)
        throw RuntimeException("The picture cannot be encoded: " +
                               writer.errorString().toStdString());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

PictureRead ReadPictureFile(CheckedPictureFile file, PictureAlpha alpha) {
    // Reading and decoding a skin's bitmap takes a while: a job's window is served meanwhile.
    PictureRead read;
    try {
        RunOnWorker([&] {
            // Only a file checked as far as its header is read again, whole: anything else is
            // decoded from the bytes its check read, whatever the file holds now.
            if (file.depth == PictureFileDepth::Header && file.problem == PictureReadProblem::None)
                file = CheckHere(file.path, PictureFileDepth::Whole);
            read = Decode(std::move(file), alpha);
        });
    } catch (const ThreadEndException&) {
        throw;
    } catch (const std::exception& e) {
        return RefusedFor(e);
    }
    return read;
}

PictureRead ReadPictureFile(const std::filesystem::path& path, PictureAlpha alpha) {
    PictureRead read;
    try {
        RunOnWorker([&] { read = Decode(CheckHere(path, PictureFileDepth::Whole), alpha); });
    } catch (const ThreadEndException&) {
        throw;
    } catch (const std::exception& e) {
        return RefusedFor(e);
    }
    return read;
}

PicturePtr OpenAsPicture(const std::filesystem::path& path, PictureAlpha alpha) {
    return ReadPictureFile(path, alpha).picture;
}

std::string EncodePicture(const Picture& picture, PictureFormat format) {
    return EncodeImage(picture.Image(), format);
}

void SavePicture(const Picture& picture, const std::filesystem::path& path, PictureFormat format) {
    // Encoding and writing take most of a job's time: a job's window is served meanwhile. The
    // work aside holds its own reference to the pixels, whatever the loop does meanwhile.
    const QImage image = picture.Image();
    RunOnWorker([&] {
        if (format != PictureFormat::PNG) {
            WriteFileAtomic(path, EncodeImage(image, format));
            return;
        }
        // Written as it is deflated, so the encoded file is never held whole. A failed encode
        // leaves no file: the temporary one goes with `file`.
        const QImage flat = image.format() == QImage::Format_RGB32 ? image : FlattenOnWhite(image);
        AtomicFile file(path);
        EncodePng(flat, [&](std::string_view bytes) { file.Write(bytes); });
        file.Commit();
    });
}

}  // namespace platform
