#include "platform/picturefile.h"

#include "platform/atomic_file.h"
#include "platform/exceptions.h"
#include "platform/folderitem.h"
#include "platform/out_of_memory.h"
#include "platform/parallel.h"
#include "platform/picturecheck.h"
#include "platform/pngdecoder.h"
#include "platform/pngencoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace platform {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

/// The image opaque: transparent pixels become white, partly transparent ones are blended
/// on white.
QImage FlattenOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    flat.fill(0xFFFFFFFFu);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

PictureRead Refused(PictureReadProblem problem, std::string refusal) {
    return PictureRead{nullptr, problem, std::move(refusal)};
}

PictureCheck Found(PictureCheck check, PictureCheck::Fault fault, std::string reason) {
    check.fault = fault;
    check.reason = std::move(reason);
    return check;
}

/// The first bytes of a file of `fileSize` bytes, as many as a header may need.
std::string ReadHead(const std::filesystem::path& path, std::uintmax_t fileSize) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw IOException(errno, "cannot open " + path.string());
    std::string head(
        static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, kPictureHeadBytes)), '\0');
    const std::size_t got = std::fread(head.data(), 1, head.size(), f);
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed)
        throw IOException(EIO, "cannot read " + path.string());
    head.resize(got);
    return head;
}

}  // namespace

std::optional<QSize> PictureFileSize(const std::filesystem::path& path) noexcept {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            return std::nullopt;
        const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
        if (ec)
            return std::nullopt;
        PictureCheck check = CheckPictureBytes(ReadHead(path, fileSize), fileSize);
        if (check.fault == PictureCheck::Fault::None && !check.Sized())
            check = CheckPictureBytes(
                ReadFileBytes(path, MaxPictureFileBytes(MaxPicturePixels(), 1)), fileSize);
        if (check.fault != PictureCheck::Fault::None || !check.Sized())
            return std::nullopt;
        return QSize(static_cast<int>(check.width), static_cast<int>(check.height));
    } catch (...) {
        return std::nullopt;
    }
}

std::string PictureFileFault(const std::filesystem::path& path) noexcept {
    try {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            return path.string() + " is a folder, not a picture.";
        if (!std::filesystem::is_regular_file(path, ec))
            return {};
        const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
        if (ec)
            return {};
        std::string head = ReadHead(path, fileSize);
        PictureCheck check = CheckPictureBytes(head, fileSize);
        if (check.fault == PictureCheck::Fault::None && head.size() < fileSize) {
            const std::uintmax_t maxBytes = check.Sized()
                                                ? MaxPictureFileBytes(check.width, check.height)
                                                : MaxPictureFileBytes(MaxPicturePixels(), 1);
            // Above the caps or larger than its size needs: the reader says which.
            if (fileSize > maxBytes || !PictureSizeRefusal(std::max<std::int64_t>(check.width, 1),
                                                           std::max<std::int64_t>(check.height, 1))
                                            .empty())
                return {};
            check = CheckPictureBytes(ReadFileBytes(path, maxBytes), fileSize);
        }
        return PictureFaultText(path.string(), check);
    } catch (...) {
        return {};
    }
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
    return Refused(check.fault == PictureCheck::Fault::NotAPicture ? PictureReadProblem::Unreadable
                                                                   : PictureReadProblem::Damaged,
                   PictureFaultText(name, check));
}

const char* QtFormatName(PictureKind kind) {
    switch (kind) {
        case PictureKind::BMP:
            return "bmp";
        case PictureKind::JPEG:
            return "jpeg";
        case PictureKind::PNG:
        case PictureKind::None:
            break;
    }
    return "png";
}

/// Decodes bytes that passed the structure check with Qt's reader for their format.
QImage DecodeWithQt(const std::string& bytes, const PictureCheck& check, std::string& error) {
    const QByteArray data =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QtFormatName(check.kind));
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(false);
    // Qt refuses to decode above 128 MB by default, which a 6000 x 6000 skin passes. The limit
    // is Qt's one for every reader, so it follows the caps (4 bytes a pixel, plus one MB); what
    // Qt allocates follows the header, whose size was checked against the caps.
    QImageReader::setAllocationLimit(static_cast<int>(MaxPicturePixels() * 4 / (1024 * 1024) + 1));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        error = reader.errorString().toStdString();
        return {};
    }
    return image;
}

PictureRead ReadHere(const std::filesystem::path& path, PictureAlpha alpha) noexcept {
    try {
        const std::string name = path.string();
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            return Refused(PictureReadProblem::Folder, name + " is a folder, not a picture.");
        if (!std::filesystem::is_regular_file(path, ec))
            return Refused(PictureReadProblem::Missing, name + " does not exist.");
        const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
        if (ec)
            return Refused(PictureReadProblem::Unreadable,
                           name + " cannot be read: " + ec.message() + ".");
        // What the header claims is checked against the file before any decoder sees it, and
        // the file is read whole only up to what a picture of the header's size can take.
        std::string head = ReadHead(path, fileSize);
        PictureCheck check = CheckPictureBytes(head, fileSize);
        if (check.fault != PictureCheck::Fault::None)
            return Refused(name, check);
        if (check.Sized()) {
            const std::string tooLarge = PictureSizeRefusal(check.width, check.height);
            if (!tooLarge.empty())
                return Refused(PictureReadProblem::TooLarge, name + ": " + tooLarge);
        }
        const std::uintmax_t maxBytes = check.Sized()
                                            ? MaxPictureFileBytes(check.width, check.height)
                                            : MaxPictureFileBytes(MaxPicturePixels(), 1);
        if (fileSize > maxBytes) {
            PictureCheck large = check;
            large.fault = PictureCheck::Fault::Damaged;
            large.reason = "it takes " + std::to_string(fileSize) + " bytes, more than " +
                           (check.Sized() ? "a picture of " + std::to_string(check.width) + " x " +
                                                std::to_string(check.height) + " pixels"
                                          : std::string("any picture this tool handles")) +
                           " needs";
            return Refused(name, large);
        }
        // The bytes checked are the bytes decoded, even if the file changes meanwhile.
        const std::string bytes =
            head.size() == fileSize ? std::move(head) : ReadFileBytes(path, maxBytes);
        check = CheckPictureBytes(bytes, bytes.size());
        if (check.fault == PictureCheck::Fault::None && !check.Sized())
            check = Found(check, PictureCheck::Fault::Damaged, "it gives no size");
        if (check.fault != PictureCheck::Fault::None)
            return Refused(name, check);
        const std::string tooLarge = PictureSizeRefusal(check.width, check.height);
        if (!tooLarge.empty())
            return Refused(PictureReadProblem::TooLarge, name + ": " + tooLarge);
        RequireQtPoolFor(check.width, check.height);
        QImage image;
        if (check.kind == PictureKind::PNG) {
            // The common kind of PNG decodes faster without Qt. Any other is Qt's once its pixel
            // data has been seen whole: the PNG library would print its complaints itself.
            if (auto decoded = DecodeCommonPng(bytes, MaxPicturePixels()))
                image = std::move(*decoded);
            else if (const PictureCheck pixels =
                         CheckPictureBytes(bytes, bytes.size(), PictureCheckDepth::Pixels);
                     pixels.fault != PictureCheck::Fault::None)
                return Refused(name, pixels);
        }
        if (image.isNull()) {
            std::string error;
            image = DecodeWithQt(bytes, check, error);
            // The decoders give no reason of their own for memory they could not have. A PNG
            // whose pixel data has been seen whole decodes unless memory runs out; any picture
            // whose pixels cannot even be had now failed for memory.
            if (image.isNull() && (check.kind == PictureKind::PNG ||
                                   QImage(static_cast<int>(check.width),
                                          static_cast<int>(check.height), QImage::Format_RGB32)
                                       .isNull()))
                return Refused(PictureReadProblem::OutOfMemory,
                               "Not enough memory to read " + name + ".");
            if (image.isNull())
                return Refused(PictureReadProblem::Unreadable,
                               name + " holds no readable picture: " + error);
        }
        if (alpha == PictureAlpha::FlattenOnWhite)
            image = FlattenOnWhite(image);
        if (image.isNull())
            return Refused(PictureReadProblem::OutOfMemory,
                           "Not enough memory to read " + name + ".");
        return PictureRead{std::make_shared<Picture>(image), PictureReadProblem::None, {}};
    } catch (const std::exception& e) {
        if (HandlingMemoryFailure())
            return Refused(PictureReadProblem::OutOfMemory,
                           "Not enough memory to read " + path.string() + ".");
        return Refused(PictureReadProblem::Unreadable, e.what());
    }
}

std::string EncodeImage(QImage image, PictureFormat format) {
    if (image.format() != QImage::Format_RGB32)
        image = FlattenOnWhite(image);
    if (format == PictureFormat::PNG)
        return EncodePng(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == PictureFormat::BMP ? QByteArray("bmp") : "jpg");
    if (format == PictureFormat::JPEG)
        writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        throw RuntimeException("The picture cannot be encoded: " +
                               writer.errorString().toStdString());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

PictureRead ReadPictureFile(const std::filesystem::path& path, PictureAlpha alpha) noexcept {
    // Reading and decoding a skin's bitmap takes a while: a job's window is served meanwhile.
    PictureRead read;
    try {
        RunAside([&] { read = ReadHere(path, alpha); });
    } catch (const std::exception& e) {
        return Refused(HandlingMemoryFailure() ? PictureReadProblem::OutOfMemory
                                               : PictureReadProblem::Unreadable,
                       e.what());
    }
    return read;
}

PicturePtr OpenAsPicture(const std::filesystem::path& path, PictureAlpha alpha) noexcept {
    return ReadPictureFile(path, alpha).picture;
}

std::string EncodePicture(const Picture& picture, PictureFormat format) {
    return EncodeImage(picture.Image(), format);
}

void SavePicture(const Picture& picture, const std::filesystem::path& path, PictureFormat format) {
    // Encoding and writing take most of a job's time: a job's window is served meanwhile. The
    // work aside holds its own reference to the pixels, whatever the loop does meanwhile.
    const QImage image = picture.Image();
    RunAside([&] {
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
