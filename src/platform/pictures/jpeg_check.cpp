#include "platform/pictures/jpeg_check.h"

#include "platform/pictures/format_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace platform {

namespace {

using namespace formatcheck;
using Fault = PictureCheck::Fault;

bool IsFrameMarker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A hierarchical file announces itself with a DHP block before its first frame, and its later
// frames are differential (SOF5 to SOF7, SOF13 to SOF15), each after an EXP block. It is a
// well-formed kind that is not read: it is refused as one where it first shows, before its
// second frame header would make it look damaged.
bool IsHierarchicalMarker(unsigned marker) {
    return (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xCD && marker <= 0xCF) ||
           marker == 0xDE || marker == 0xDF;
}

/// The reason a JPEG whose pixel data stops short is refused for, as its decoder gives it.
constexpr const char* kStopsShort = "its pixel data stops before its last row";

/// What a JPEG's frame header and scans tell of the least data that can fill the frame.
struct JpegFrame {
    unsigned marker = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int components = 0;
    int h[4] = {};  // sampling factors, 1 to 4 in a valid file
    int v[4] = {};
};

JpegFrame ReadFrame(unsigned marker, const unsigned char* body, std::uint32_t length) {
    JpegFrame frame;
    frame.marker = marker;
    frame.height = Big16(body + 1);
    frame.width = Big16(body + 3);
    const int declared = length >= 8 ? body[5] : 0;
    frame.components = std::min({declared, 4, static_cast<int>((length - 8) / 3)});
    for (int c = 0; c < frame.components; ++c) {
        frame.h[c] = std::clamp(body[7 + 3 * c] >> 4, 1, 4);
        frame.v[c] = std::clamp(body[7 + 3 * c] & 15, 1, 4);
    }
    return frame;
}

/// The blocks of a JPEG's frame, and the fewest bytes of entropy-coded data that can fill them.
struct JpegLeastData {
    std::uint64_t blocks = 0;
    std::uint64_t bytes = 0;  ///< 0 when no bound is known
};

/// The fewest bytes of entropy-coded data that can fill `frame`, with the blocks counted.
///
/// Every 8 x 8 block of every component has its DC coefficient coded in some scan, and a
/// Huffman code takes at least one bit, even for a difference of 0 (the code of category 0
/// alone). A sequential scan also ends each block's AC coefficients with the end-of-block
/// code, another bit at least (a block that codes all 63 takes far more): 2 bits a block. A
/// progressive file's first DC scan codes one symbol for each block (DC has no runs); its AC
/// scans may cover any number of blocks with one end-of-band run, so only that one bit a block
/// counts. Blocks are counted without the padding an interleaved scan adds, and the data's
/// bytes with their restart markers, stuffed zeros and fill bits: both err on the side of the
/// file. A flat picture coded with the shortest codes meets the bound and passes.
///
/// Arithmetic coding (SOF9, SOF10) has no such bound. Its decoder takes the scan's data as a
/// binary fraction read past its end as zeros, and its encoder drops the zero bytes the data
/// ends with; once its probabilities have settled, one byte carries up to 8 x 32,768 decisions
/// (a decision at the smallest probability step narrows the interval by 1 in 32,768, and each
/// bit read doubles it back), and a block takes two. A flat 16000 x 6000 colour picture at
/// quality 90 comes out of libjpeg with 10 bytes of pixel data, a flat grey 2048 x 1536 one with
/// 3: no count of bytes a block holds for it, and data that stops short is left to the
/// decoder. The other processes are not decoded: no bound for them either.
JpegLeastData LeastJpegData(const JpegFrame& frame) {
    JpegLeastData least;
    int bitsPerBlock = 0;
    if (frame.marker == 0xC0 || frame.marker == 0xC1)
        bitsPerBlock = 2;
    else if (frame.marker == 0xC2)
        bitsPerBlock = 1;
    if (bitsPerBlock == 0 || frame.components == 0)
        return least;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < frame.components; ++c) {
        hMax = std::max(hMax, frame.h[c]);
        vMax = std::max(vMax, frame.v[c]);
    }
    const auto up = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    for (int c = 0; c < frame.components; ++c) {
        const std::int64_t across = up(up(frame.width * frame.h[c], hMax), 8);
        const std::int64_t down = up(up(frame.height * frame.v[c], vMax), 8);
        least.blocks += static_cast<std::uint64_t>(across * down);
    }
    least.bytes = (least.blocks * static_cast<std::uint64_t>(bitsPerBlock) + 7) / 8;
    return least;
}

/// Why a file whose scans hold fewer bytes than its frame needs is damaged, if it is one.
std::optional<std::string> JpegDataTooSmall(const JpegFrame& frame, std::uintmax_t dataBytes) {
    const JpegLeastData least = LeastJpegData(frame);
    if (dataBytes >= least.bytes)
        return std::nullopt;
    return "its " + Bytes(dataBytes) + " of pixel data cannot fill its " +
           Size(frame.width, frame.height) + ", whose " + std::to_string(least.blocks) +
           " blocks need at least " + Bytes(least.bytes);
}

}  // namespace

PictureCheck CheckJpeg(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::JPEG;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t seen = bytes.size();
    JpegFrame frame;
    int scans = 0;
    bool inScan = false;
    std::uintmax_t scanStart = 0;
    std::uintmax_t dataBytes = 0;  // the entropy-coded bytes of every scan so far
    for (std::uintmax_t at = 2;;) {
        // The next marker: an 0xFF (after any fill bytes) followed by a byte that is neither
        // 0xFF nor 0 (0xFF 0 stands for 0xFF inside the pixel data), past a restart marker.
        // Stray bytes between blocks are passed over here; the decoder refuses them.
        unsigned marker = 0;
        std::uintmax_t markerAt = 0;
        while (marker == 0) {
            if (at >= seen) {
                if (seen < fileSize)
                    return check;
                if (frame.marker == 0)
                    return Found(check, Fault::CutShort, "it ends before its frame header");
                if (scans == 0)
                    return Found(check, Fault::CutShort, "it ends before its pixel data");
                if (inScan)
                    dataBytes += seen - scanStart;
                // Too little data for the frame, in a file that stops before its end marker, is
                // what a cut leaves: the file is cut short, not damaged, however early it stops.
                if (JpegDataTooSmall(frame, dataBytes))
                    return Found(check, Fault::CutShort, kStopsShort);
                check.endsInPixelData = inScan;
                return Found(check, Fault::CutShort, "it ends before its end marker");
            }
            const void* ff = std::memchr(d + at, 0xFF, seen - at);
            if (ff == nullptr) {
                at = seen;
                continue;
            }
            markerAt = static_cast<std::uintmax_t>(static_cast<const unsigned char*>(ff) - d);
            at = markerAt + 1;
            while (at < seen && d[at] == 0xFF)
                ++at;
            if (at >= seen)
                continue;
            const unsigned m = d[at++];
            if (m == 0 || (m >= 0xD0 && m <= 0xD7) || m == 0x01)
                continue;
            marker = m;
        }
        if (inScan)
            dataBytes += markerAt - scanStart;
        inScan = false;
        if (marker == 0xD9) {
            if (scans == 0)
                return Found(check, Fault::Damaged, "it ends before its pixel data");
            if (const auto tooSmall = JpegDataTooSmall(frame, dataBytes))
                return Found(check, Fault::Damaged, *tooSmall);
            return check;
        }
        if (marker == 0xD8)
            return Found(check, Fault::Damaged, "it starts a second picture inside the first");
        if (at + 2 > fileSize)
            return Found(check, Fault::CutShort, "it ends inside the header of a block");
        if (at + 2 > seen)
            return check;
        const std::uint32_t length = Big16(d + at);
        if (length < 2)
            return Found(check, Fault::Damaged,
                         "a block at byte " + std::to_string(at) + " claims " + Bytes(length));
        if (at + length > fileSize)
            return Found(check, Fault::CutShort,
                         "a block of " + Bytes(length) + " runs past the end of the file");
        if (at + length > seen)
            return check;
        if (IsHierarchicalMarker(marker))
            return Found(check, Fault::Unsupported, "it is coded by a hierarchical JPEG process");
        if (IsFrameMarker(marker)) {
            if (frame.marker != 0)
                return Found(check, Fault::Damaged, "it holds a second frame header");
            if (length < 8)
                return Found(check, Fault::Damaged, "its frame header is too short");
            frame = ReadFrame(marker, d + at + 2, length);
            check.height = frame.height;
            check.width = frame.width;
            if (check.width == 0 || check.height == 0)
                return Found(check, Fault::Damaged,
                             "its frame header gives a size of " + Size(check.width, check.height));
        } else if (marker == 0xDA) {
            if (frame.marker == 0)
                return Found(check, Fault::Damaged, "its pixel data comes before its frame header");
            // Counted whatever follows: a file need not end for its scans to cost.
            if (++scans > kMaxJpegScans)
                return Found(check, Fault::Damaged,
                             "its pixel data comes in more than the " +
                                 std::to_string(kMaxJpegScans) + " scans a picture may take");
            inScan = true;
            scanStart = at + length;
        }
        at += length;
    }
}

}  // namespace platform
