#include "platform/pictures/jpegdecoder.h"

#include "platform/base/hugepages.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

// After <cstdio>: the library's header names FILE and size_t without including them.
#include <jpeglib.h>
// After <jpeglib.h>: which messages it lists follows the library's configuration.
#include <jerror.h>

namespace platform {

namespace {

/// Everything the library's callbacks note, and the way out of it: libjpeg's errors end in
/// `error_exit`, which must not return to it; its warnings and its progress are turned into
/// the same way out when they refuse the file.
struct Trap {
    jpeg_error_mgr errors;  // first: libjpeg's pointer to it is a pointer to the trap
    jpeg_progress_mgr progress;
    std::jmp_buf escape;
    int maxScans = 0;
    bool error = false;         // an error: `code` and `text` say which
    bool warning = false;       // a warning of corrupt or missing data: likewise
    bool tooManyScans = false;  // the progress monitor saw a scan past the cap
    bool outOfMemory = false;   // the picture's own pixels could not be had
    bool sizeRefused = false;   // the frame is above the caps
    bool noFrame = false;       // the file ends before any frame
    bool stopped = false;       // the job's stop came
    // Every scan read was whole, yet a component or a coefficient's last bits never came: the
    // file ends where one of its scans ends, before the last.
    bool scansShort = false;
    unsigned scannedComponents = 0;  // a bit for each component (by index) a scan so far codes
    // An arithmetic-coded scan's data ran out before the file's end.
    bool cutShort = false;
    bool pastEnd = false;  // the source was asked for bytes past the file's end
    int code = 0;
    // The marker the entropy decoder met in a scan's data, or in place of a restart marker, when
    // it warned of one; the marker the library does not know, when that is its error.
    int marker = 0;
    char text[JMSG_LENGTH_MAX] = {};
};

Trap& TrapOf(j_common_ptr info) {
    return *reinterpret_cast<Trap*>(info->err);
}

[[noreturn]] void Escape(j_common_ptr info) {
    std::longjmp(TrapOf(info).escape, 1);
}

void Note(j_common_ptr info) {
    Trap& trap = TrapOf(info);
    trap.code = info->err->msg_code;
    (*info->err->format_message)(info, trap.text);
}

[[noreturn]] void OnError(j_common_ptr info) {
    Note(info);
    // The marker the library does not know, which may name a kind it does not decode.
    if (info->err->msg_code == JERR_UNKNOWN_MARKER)
        TrapOf(info).marker = info->err->msg_parm.i[0];
    TrapOf(info).error = true;
    Escape(info);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;  // trace messages
    // Two warnings say nothing about the pixel data: a JFIF block of a later version, and an
    // Adobe block with a transform code the library does not know (it then goes by the
    // number of components, as the format says).
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
        return;
    // Any other stops the decoding there: the library would go on with made-up data (zeros
    // past the end of a scan's data, grey rows below a cut) and keep working on the rest.
    Note(info);
    // Which marker cut the data short, or stood where a restart marker was due, tells a file
    // that ends there from one that goes on.
    if ((code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) && info->is_decompressor)
        TrapOf(info).marker = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    TrapOf(info).warning = true;
    Escape(info);
}

void Silent(j_common_ptr) {
}

// Each scan may make the decoder go over every block of the picture again; a file of empty
// scans costs next to nothing to write and seconds a scan to decode.
void OnProgress(j_common_ptr info) {
    Trap& trap = TrapOf(info);
    // A scan of a large progressive picture takes a while: the job's stop is heard here too.
    if (StopRequested()) {
        trap.stopped = true;
        Escape(info);
    }
    if (!info->is_decompressor)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > trap.maxScans) {
        trap.tooManyScans = true;
        Escape(info);
    }
    // The library calls this before each row of blocks it reads, so every scan is seen here
    // with its header's components.
    for (int i = 0; i < decompress->comps_in_scan; ++i)
        trap.scannedComponents |= 1u << decompress->cur_comp_info[i]->component_index;
}

const JOCTET kEnd[2] = {0xFF, 0xD9};

// An arithmetic-coded scan that needs a byte past the file's end is cut short, even in a file
// that lacks only its end marker. Its decoder takes zeros past the scan's data, as the standard
// has it, and libjpeg's encoder relies on that: it drops every zero byte its data would end with
// and, when the data ends otherwise, the code register's last bytes. So a whole scan needs one
// to three bytes that are not in the file (every picture measured), while a file cut in its last
// blocks needs as few: decoded from zeros, such a cut reads as a picture whose last blocks differ
// from the whole file's. With its end marker the decoder takes its zeros from the marker, as it
// must; without it, a whole file cannot be told from a cut one, and both are refused rather than
// risk made-up blocks.

void SourceNothing(j_decompress_ptr) {
}

/// Whether the entropy decoder is inside a scan's data, rather than the marker reader between
/// scans: the input controller counts the scan's rows of blocks from its header (and knows
/// none before the first) up to the last.
bool InScanData(j_decompress_ptr info) {
    return info->input_iMCU_row < info->total_iMCU_rows;
}

// Past the file's bytes, an end marker as often as the decoder asks: a file that lacks only
// its end marker decodes, and a Huffman-coded scan cut short meets that marker, which the
// library warns of. An arithmetic-coded scan would take the marker silently and decode the
// rest from zeros: its data is cut short (above).
boolean SourceFill(j_decompress_ptr info) {
    Trap& trap = TrapOf(reinterpret_cast<j_common_ptr>(info));
    trap.pastEnd = true;
    if (info->arith_code && InScanData(info)) {
        trap.cutShort = true;
        Escape(reinterpret_cast<j_common_ptr>(info));
    }
    info->src->next_input_byte = kEnd;
    info->src->bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void SourceSkip(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > 0) {
        if (static_cast<unsigned long>(count) <= source.bytes_in_buffer) {
            source.next_input_byte += count;
            source.bytes_in_buffer -= static_cast<std::size_t>(count);
            return;
        }
        count -= static_cast<long>(source.bytes_in_buffer);
        SourceFill(info);
    }
}

/// Whether the scans read hold the whole picture: every component scanned and, in a progressive
/// file, every coefficient of every component brought to its last bit.
///
/// A file cut where one of its scans ends (or given its end marker back there) gives the
/// library no sign of the cut: each scan it holds is whole, and it paints what the rest would
/// have given from nothing, grey for a colour never scanned, a blurred or blocky picture for
/// coefficients short of their last bits. Its frame header names the components, and a
/// progressive file's scans tell, coefficient by coefficient, the bit each has come down to
/// (the library's own account, which it checks scan by scan and warns of when a scan does not
/// follow on).
bool ScansComplete(const jpeg_decompress_struct& info, const Trap& trap) {
    if (info.progressive_mode) {
        if (info.coef_bits == nullptr)
            return false;
        // -1 before a coefficient's first scan, then the bits its last scan left out: 0 once
        // it is whole.
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.coef_bits[c][k] != 0)
                    return false;
        return true;
    }
    const unsigned every = (1u << info.num_components) - 1;
    return (trap.scannedComponents & every) == every;
}

/// What the decoder takes beside the picture.
struct Setting {
    std::int64_t maxPixels;
    std::size_t memoryLimit;
};

/// Decodes `bytes` into `image`: false when the library or a callback took the way out, which
/// `trap` explains. Only plain objects live in this frame, which an error leaves through
/// longjmp; the picture lives in the caller's.
bool Run(std::string_view bytes, const Setting& setting, jpeg_decompress_struct& info, Trap& trap,
         jpeg_source_mgr& source, QImage& image) {
    info.err = jpeg_std_error(&trap.errors);
    trap.errors.error_exit = OnError;
    trap.errors.emit_message = OnMessage;
    trap.errors.output_message = Silent;
    if (setjmp(trap.escape))
        return false;
    jpeg_create_decompress(&info);
    // libjpeg's large buffers (a progressive picture's coefficients, a colour quantiser's
    // tables) come out of this; past it, the library asks for a backing store it lacks and
    // fails.
    info.mem->max_memory_to_use = static_cast<long>(
        std::min<std::size_t>(setting.memoryLimit, std::numeric_limits<long>::max()));
    trap.progress.progress_monitor = OnProgress;
    info.progress = &trap.progress;
    source.init_source = SourceNothing;
    source.fill_input_buffer = SourceFill;
    source.skip_input_data = SourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = SourceNothing;
    // A 0xFF the file ends in begins a marker whose code is lost: the source's end marker
    // stands for it (the arithmetic decoder would take it and the zero given after it for a
    // byte of data).
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == 0xFF)
        bytes.remove_suffix(1);
    source.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.data());
    source.bytes_in_buffer = bytes.size();
    info.src = &source;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        trap.noFrame = true;
        return false;
    }
    const std::int64_t width = info.image_width;
    const std::int64_t height = info.image_height;
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > setting.maxPixels) {
        trap.sizeRefused = true;
        return false;
    }
    // Qt's reader made CMYK (and YCCK) pictures RGB as Adobe writes them, inverted; every other
    // kind is RGB from the library, in the byte order of an RGB32 row.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // A multi-scan file is read whole here, within the caps on memory and scans, before the
    // picture is made.
    jpeg_start_decompress(&info);
    // Its scans are weighed before anything is painted from them. A file read scan by scan as
    // rows are asked for has one scan that holds every component, and is not progressive:
    // whole once its rows are.
    if (jpeg_input_complete(&info) && !ScansComplete(info, trap)) {
        trap.scansShort = true;
        return false;
    }
    const auto w = static_cast<int>(info.output_width);
    const auto h = static_cast<int>(info.output_height);
    image = QImage(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
        trap.outOfMemory = true;
        return false;
    }
    // Written once, row after row: whole pages spare most of the page faults.
    AdviseHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    // The stop is looked at between bands of rows of the picture made.
    const int bandRows = std::min(BandRows(std::int64_t{w} * 4), std::max(h, 1));
    if (!cmyk) {
        // From the library's pool, which its end frees: a fault leaves through longjmp.
        auto* const rows = static_cast<JSAMPARRAY>(
            (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                     static_cast<std::size_t>(bandRows) * sizeof(JSAMPROW)));
        while (info.output_scanline < info.output_height) {
            if (StopBetweenBands()) {
                trap.stopped = true;
                return false;
            }
            const int first = static_cast<int>(info.output_scanline);
            const int count = std::min(bandRows, h - first);
            for (int i = 0; i < count; ++i)
                rows[i] = image.scanLine(first + i);
            // The library gives a few rows a call (its output buffer's height).
            for (int done = 0; done < count;) {
                const JDIMENSION read =
                    jpeg_read_scanlines(&info, rows + done, static_cast<JDIMENSION>(count - done));
                if (read == 0)
                    break;
                done += static_cast<int>(read);
            }
        }
    } else {
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                   JPOOL_IMAGE, info.output_width * 4, 1);
        while (info.output_scanline < info.output_height) {
            if (info.output_scanline % static_cast<JDIMENSION>(bandRows) == 0 &&
                StopBetweenBands()) {
                trap.stopped = true;
                return false;
            }
            const int y = static_cast<int>(info.output_scanline);
            jpeg_read_scanlines(&info, row, 1);
            const JSAMPLE* in = row[0];
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x, in += 4) {
                const int k = in[3];
                out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    // Reads on to the end marker: the library warns of anything wrong on the way.
    jpeg_finish_decompress(&info);
    return true;
}

const char* const kStopsShort = "its pixel data stops before its last row";

// The markers that only a hierarchical file holds, besides its differential frames' (which the
// library refuses as processes it does not decode): the hierarchical progression's header and
// the expansion of the reference picture.
constexpr int kDhpMarker = 0xDE;
constexpr int kExpMarker = 0xDF;

std::string Quoted(const char* text) {
    return "\"" + std::string(text) + "\"";
}

JpegDecode Fault(JpegDecode decode, PictureCheck::Fault fault, std::string reason) {
    decode.image = QImage();
    decode.refusal = JpegDecode::Refusal::Fault;
    decode.check.fault = fault;
    decode.check.reason = std::move(reason);
    return decode;
}

/// The refusal of a file whose warning stopped the decoding.
JpegDecode Warned(JpegDecode decode, const Trap& trap) {
    using F = PictureCheck::Fault;
    switch (trap.code) {
        case JWRN_HIT_MARKER:
            // A restart marker inside the data of an interval, or in a scan that has no
            // intervals, is one the writer never put there: the data around it is spoiled.
            if (trap.marker >= JPEG_RST0 && trap.marker <= JPEG_RST0 + 7)
                return Fault(std::move(decode), F::Damaged,
                             "its pixel data holds an unexpected restart marker");
            // Past the file's end the source gives an end marker: any other is a block that
            // stands where the scan still needed data, in a file that goes on.
            if (trap.marker != JPEG_EOI)
                return Fault(std::move(decode), F::Damaged,
                             "a block interrupts its pixel data before its last row");
            [[fallthrough]];
        case JWRN_JPEG_EOF:
            return Fault(std::move(decode), F::CutShort, kStopsShort);
        case JWRN_HUFF_BAD_CODE:
#if defined(D_ARITH_CODING_SUPPORTED) || JPEG_LIB_VERSION >= 70
        case JWRN_ARITH_BAD_CODE:
#endif
            return Fault(std::move(decode), F::Damaged, "its pixel data holds an invalid code");
        case JWRN_MUST_RESYNC:
            // An end marker where a restart marker is due (past the file's end the source gives
            // one): the file ends there, inside the restart marker or just before it, as a cut
            // leaves it.
            if (trap.marker == JPEG_EOI)
                return Fault(std::move(decode), F::CutShort, kStopsShort);
            return Fault(std::move(decode), F::Damaged,
                         "its pixel data is out of step with its restart markers");
        case JWRN_EXTRANEOUS_DATA:
            return Fault(std::move(decode), F::Damaged, "stray bytes stand between its blocks");
        case JWRN_BOGUS_PROGRESSION:
            return Fault(std::move(decode), F::Damaged,
                         "its scans refine pixel data that no scan before gave");
        default:
            break;
    }
    return Fault(std::move(decode), F::Damaged, "its decoder warns " + Quoted(trap.text));
}

}  // namespace

std::size_t JpegWorkingMemoryLimit(std::int64_t maxPixels) noexcept {
    // The slack holds the library's tables and row buffers, whatever the picture's size.
    constexpr std::size_t kSlack = std::size_t{16} << 20;
    const auto pixels = static_cast<std::size_t>(std::max<std::int64_t>(maxPixels, 0));
    if (pixels > (std::numeric_limits<std::size_t>::max() - kSlack) / 4)
        return std::numeric_limits<std::size_t>::max();
    return pixels * 4 + kSlack;
}

JpegDecode DecodeJpeg(std::string_view bytes, std::int64_t maxPixels, int maxScans) noexcept {
    JpegDecode decode;
    decode.check.kind = PictureKind::JPEG;
    try {
        jpeg_decompress_struct info{};
        Trap trap{};
        trap.maxScans = maxScans;
        jpeg_source_mgr source{};
        const Setting setting{maxPixels, JpegWorkingMemoryLimit(maxPixels)};
        const bool decoded = Run(bytes, setting, info, trap, source, decode.image);
        decode.check.width = info.image_width;
        decode.check.height = info.image_height;
        const int precision = info.data_precision;
        jpeg_destroy_decompress(&info);
        if (decoded && !decode.image.isNull())
            return decode;
        if (trap.stopped) {
            decode.image = QImage();
            decode.refusal = JpegDecode::Refusal::Stopped;
            return decode;
        }
        using F = PictureCheck::Fault;
        if (trap.tooManyScans)
            return Fault(std::move(decode), F::Damaged,
                         "its pixel data comes in more than the " + std::to_string(maxScans) +
                             " scans a picture may take");
        if (trap.scansShort)
            return Fault(std::move(decode), F::CutShort, kStopsShort);
        // An arithmetic-coded scan that ran past the file's end.
        if (trap.cutShort)
            return Fault(std::move(decode), F::CutShort, kStopsShort);
        if (trap.warning)
            return Warned(std::move(decode), trap);
        if (trap.noFrame)
            return Fault(std::move(decode), F::CutShort, "it ends before its frame header");
        if (trap.sizeRefused || (trap.error && trap.code == JERR_NO_BACKING_STORE)) {
            decode.image = QImage();
            decode.refusal = JpegDecode::Refusal::TooLarge;
            const std::string size = PictureSizeRefusal(decode.check.width, decode.check.height);
            decode.tooLarge = !size.empty() ? size
                              : trap.sizeRefused
                                  ? "A picture of " + std::to_string(decode.check.width) + " x " +
                                        std::to_string(decode.check.height) +
                                        " pixels is too large: at most " +
                                        std::to_string(maxPixels) + " pixels are handled."
                                  : "Its decoding needs more than the " +
                                        std::to_string(setting.memoryLimit >> 20) +
                                        " MB of working memory a JPEG picture may take.";
            return decode;
        }
        if (trap.outOfMemory || (trap.error && trap.code == JERR_OUT_OF_MEMORY)) {
            decode.image = QImage();
            decode.refusal = JpegDecode::Refusal::OutOfMemory;
            return decode;
        }
        if (trap.error && trap.code == JERR_NO_IMAGE)
            return Fault(std::move(decode), F::CutShort, "it ends before its frame header");
        if (trap.error && trap.code == JERR_SOF_NO_SOS)
            return Fault(std::move(decode), F::CutShort, "it ends before its pixel data");
        // The library read the source's end marker as the rest of a block the file cuts off.
        if (trap.error && trap.pastEnd)
            return Fault(std::move(decode), F::CutShort, "it ends inside a block");
        // Well-formed kinds of JPEG that libjpeg-turbo is not built to decode.
        if (trap.error && trap.code == JERR_BAD_PRECISION)
            return Fault(std::move(decode), F::Unsupported,
                         "its samples have " + std::to_string(precision) +
                             " bits, and JPEG pictures are read with 8");
        if (trap.error && trap.code == JERR_SOF_UNSUPPORTED)
            return Fault(std::move(decode), F::Unsupported,
                         "it is coded by a lossless or hierarchical JPEG process");
        // A hierarchical file's DHP block, before its first frame, or an EXP block before a
        // later one: the library knows neither marker.
        if (trap.error && trap.code == JERR_UNKNOWN_MARKER &&
            (trap.marker == kDhpMarker || trap.marker == kExpMarker))
            return Fault(std::move(decode), F::Unsupported,
                         "it is coded by a hierarchical JPEG process");
        if (trap.error)
            return Fault(std::move(decode), F::Damaged, "its decoder says " + Quoted(trap.text));
        return Fault(std::move(decode), F::Damaged, "it holds no picture");
    } catch (...) {
        decode.image = QImage();
        decode.refusal = JpegDecode::Refusal::OutOfMemory;
        return decode;
    }
}

}  // namespace platform
