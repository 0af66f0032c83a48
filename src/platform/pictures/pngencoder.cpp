#include "platform/pictures/pngencoder.h"

#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/png_paeth.h"

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kWindow = 32 * 1024;
// IDAT chunks of at most 1 MB, as common encoders write them.
constexpr std::size_t kChunk = 1 << 20;
// The band rule's bytes (banded.h), halved: a worker holds a band's filtered rows and its
// deflated bytes, about as many again. The bands decide the file's bytes: a change here
// changes every file written.
constexpr std::size_t kDeflateBandBytes = kBandBytes / 2;
constexpr std::size_t kMinBands = 24;

using Bytes = std::vector<unsigned char>;

int ThreadCount(int requested) {
    return requested > 0 ? requested : WorkerCount();
}

void PutBigEndian(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void PutChunk(std::string& out, const char* type, const unsigned char* data, std::size_t size) {
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), size);
    const auto* typed = reinterpret_cast<const unsigned char*>(out.data() + start);
    PutBigEndian(out, libdeflate_crc32(0, typed, size + 4));
}

/// One row of RGB32 pixels as RGB bytes.
void Unpack(const QImage& image, int y, unsigned char* into) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    for (int x = 0; x < width; ++x) {
        into[3 * x] = static_cast<unsigned char>(qRed(line[x]));
        into[3 * x + 1] = static_cast<unsigned char>(qGreen(line[x]));
        into[3 * x + 2] = static_cast<unsigned char>(qBlue(line[x]));
    }
}

#if defined(__SSE2__)
/// Adds the magnitudes of 16 filtered bytes read as signed (v below 128, else 256 − v) to the
/// two 64-bit lanes of `sum`: as unsigned bytes the magnitude is the smaller of v and −v.
__m128i AddMagnitudes(__m128i sum, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    return _mm_add_epi64(sum, _mm_sad_epu8(magnitude, zero));
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

/// PaethPredictor on eight 16-bit lanes.
__m128i Paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i pa = Abs16(_mm_sub_epi16(b, c));
    const __m128i pb = Abs16(_mm_sub_epi16(a, c));
    const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    return Select(notA, Select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

/// The five filters of bytes [from, end) of a row, 16 at a time, from the first byte that has a
/// pixel to its left (from >= 3); adds their magnitudes to `sums`. Gives `end`, where whole
/// steps of 16 bytes stop.
std::size_t FilterSteps(const unsigned char* raw, const unsigned char* prior, std::size_t n,
                        std::size_t from, unsigned char* scratch, std::uint32_t* sums) {
    const auto load = [](const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto store = [](unsigned char* p, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i total[5] = {zero, zero, zero, zero, zero};
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(raw + i);
        const __m128i a = load(raw + i - 3);
        const __m128i b = load(prior + i);
        const __m128i c = load(prior + i - 3);
        // _mm_avg_epu8 rounds up: an odd sum loses its half again.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i predicted =
            _mm_packus_epi16(Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                     _mm_unpacklo_epi8(c, zero)),
                             Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                     _mm_unpackhi_epi8(c, zero)));
        const __m128i filtered[5] = {x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b),
                                     _mm_sub_epi8(x, mean), _mm_sub_epi8(x, predicted)};
        for (int f = 0; f < 5; ++f) {
            store(scratch + static_cast<std::size_t>(f) * n + i, filtered[f]);
            total[f] = AddMagnitudes(total[f], filtered[f]);
        }
    }
    for (int f = 0; f < 5; ++f) {
        const __m128i both = _mm_add_epi64(total[f], _mm_unpackhi_epi64(total[f], total[f]));
        sums[f] += static_cast<std::uint32_t>(_mm_cvtsi128_si32(both));
    }
    return i;
}
#endif

/// Writes the filter byte and the filtered bytes of one row of `raw` (3 bytes a pixel, n
/// bytes) into `out`, choosing the filter whose output has the smallest sum of magnitudes
/// (the first such filter on a tie). `prior` is the row above, all zeros for the first row.
/// `scratch` holds 5 × n bytes. The bytes that whole steps of 16 do not reach are filtered
/// here, each filter in its own loop.
void FilterRow(const unsigned char* raw, const unsigned char* prior, std::size_t n,
               unsigned char* out, unsigned char* scratch) {
    // A row like the one above, common in skin graphics: "up" leaves only zeros, a sum no
    // other filter reaches unless the row is all zeros itself, when "none" comes first.
    if (std::memcmp(raw, prior, n) == 0) {
        const bool zeros = raw[0] == 0 && std::memcmp(raw, raw + 1, n - 1) == 0;
        out[0] = zeros ? 0 : 2;
        std::memset(out + 1, 0, n);
        return;
    }
    unsigned char* none = scratch;
    unsigned char* sub = scratch + n;
    unsigned char* up = scratch + 2 * n;
    unsigned char* avg = scratch + 3 * n;
    unsigned char* paeth = scratch + 4 * n;
    std::uint32_t sums[5] = {0, 0, 0, 0, 0};
    const std::size_t lead = std::min<std::size_t>(3, n);
    // Bytes [lead, stepped) are filtered and summed 16 at a time.
    std::size_t stepped = lead;
#if defined(__SSE2__)
    stepped = FilterSteps(raw, prior, n, lead, scratch, sums);
#endif
    for (std::size_t i = 0; i < lead; ++i) {
        // No pixel to the left: a = c = 0, so Paeth predicts b (the byte above).
        none[i] = raw[i];
        sub[i] = raw[i];
        up[i] = static_cast<unsigned char>(raw[i] - prior[i]);
        avg[i] = static_cast<unsigned char>(raw[i] - (prior[i] >> 1));
        paeth[i] = static_cast<unsigned char>(raw[i] - prior[i]);
    }
    for (std::size_t i = stepped; i < n; ++i) {
        none[i] = raw[i];
        sub[i] = static_cast<unsigned char>(raw[i] - raw[i - 3]);
        up[i] = static_cast<unsigned char>(raw[i] - prior[i]);
        avg[i] = static_cast<unsigned char>(raw[i] - ((raw[i - 3] + prior[i]) >> 1));
    }
    for (std::size_t i = stepped; i < n; ++i)
        paeth[i] =
            static_cast<unsigned char>(raw[i] - PaethPredictor(raw[i - 3], prior[i], prior[i - 3]));
    for (int f = 0; f < 5; ++f) {
        const unsigned char* candidate = scratch + static_cast<std::size_t>(f) * n;
        const auto magnitudes = [&](std::size_t from, std::size_t to) {
            std::uint32_t sum = 0;
            for (std::size_t i = from; i < to; ++i) {
                const unsigned v = candidate[i];
                sum += v < 128 ? v : 256 - v;
            }
            return sum;
        };
        sums[f] += magnitudes(0, lead) + magnitudes(stepped, n);
    }
    const int best = static_cast<int>(std::min_element(sums, sums + 5) - sums);
    out[0] = static_cast<unsigned char>(best);
    std::memcpy(out + 1, scratch + static_cast<std::size_t>(best) * n, n);
}

/// Filters rows [first, last) of `image` into `out` (n + 1 bytes a row).
void FilterRows(const QImage& image, int first, int last, unsigned char* out) {
    const std::size_t n = static_cast<std::size_t>(image.width()) * 3;
    Bytes raw(n), prior(n, 0), scratch(5 * n);
    if (first > 0)
        Unpack(image, first - 1, prior.data());
    for (int y = first; y < last; ++y) {
        Unpack(image, y, raw.data());
        FilterRow(raw.data(), prior.data(), n, out + static_cast<std::size_t>(y - first) * (n + 1),
                  scratch.data());
        std::swap(raw, prior);
    }
}

/// Whether a band of filtered bytes holds enough long repeats at distances beyond a run (a
/// text line or a sprite drawn again, a row like one further up) for zlib's matching to pay:
/// whether matches of 24 bytes or more cover at least twice as many bytes as lie in neither
/// those nor runs of one value. Those other bytes are what the match search spends its time
/// on, and what it cannot shorten. Below twice, the repeats found are mostly of small values
/// that run-length's codes already make short: on the generated graphics skin such bands
/// gained 0 to 7 % from matching at two to three times the time. A greedy pass with a
/// one-entry hash of 8 bytes.
/// Filtered photographs have plenty of shorter chance matches in their small values (about a
/// tenth of their bytes lie in matches of 12 or more) but almost none this long (1 in
/// 10,000); skin graphics are mostly runs and long matches, with few other bytes; a photograph
/// in a frame of flat borders has its borders in runs and matches, but far more other bytes.
/// The look stops as soon as the rest of the band cannot change the answer.
bool WorthMatching(const unsigned char* data, std::size_t size) {
    constexpr int kHashBits = 13;
    constexpr std::size_t kLongMatch = 24;
    constexpr std::size_t kMaxMatch = 258;
    std::vector<std::uint32_t> table(std::size_t{1} << kHashBits, 0);
    std::size_t covered = 0;
    std::size_t other = 0;
    std::size_t i = 0;
    while (i + kLongMatch <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word == data[i] * 0x0101010101010101ull) {
            std::size_t j = i + 8;
            while (j < size && data[j] == data[i])
                ++j;
            i = j;
            continue;
        }
        const auto hash =
            static_cast<std::uint32_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
        const std::uint32_t candidate = table[hash];
        table[hash] = static_cast<std::uint32_t>(i + 1);  // 0 marks an empty slot
        if (candidate != 0 && std::memcmp(data + candidate - 1, data + i, kLongMatch) == 0) {
            const std::size_t from = candidate - 1;
            std::size_t length = kLongMatch;
            while (i + length < size && length < kMaxMatch &&
                   data[from + length] == data[i + length])
                ++length;
            covered += length;
            i += length;
            // Settled once even every byte left lying in neither could not tip it.
            if (covered >= 2 * (other + (size - i)))
                return true;
            continue;
        }
        ++other;
        ++i;
        // Settled once even every byte left lying in long matches could not tip it.
        if (covered + (size - i) < 2 * other)
            return false;
    }
    return covered > 0 && covered >= 2 * other;
}

/// A band's deflated bytes and the Adler-32 of its filtered bytes.
struct Band {
    Bytes deflated;
    std::uint32_t adler = 1;
    std::size_t length = 0;
    bool ready = false;
};

/// Joins the bands' deflated bytes, which finish in any order, into one zlib stream and hands
/// it to the sink as IDAT chunks in order as soon as a whole chunk is there, so the stream is
/// never held whole. Every chunk but the last holds kChunk bytes whatever the timing, so the
/// same picture always gives the same file.
class IdatJoiner {
public:
    IdatJoiner(const PngSink& sink, int bands)
        : m_sink(sink)
        , m_bands(static_cast<std::size_t>(bands)) {}

    /// Takes band `index`'s bytes (the last band's ends the stream); writes the chunks that
    /// have become whole. Throws what the sink throws.
    void Put(int index, Band band) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return;
        band.ready = true;
        m_bands[static_cast<std::size_t>(index)] = std::move(band);
        try {
            // The bands now ready in order join the stream: its header goes before the first,
            // its checksum after the last.
            while (m_ready < m_bands.size() && m_bands[m_ready].ready) {
                Band& next = m_bands[m_ready];
                if (m_ready == 0)
                    next.deflated.insert(next.deflated.begin(), {0x78, 0x9C});
                m_adler = static_cast<std::uint32_t>(
                    adler32_combine(m_adler, next.adler, static_cast<z_off_t>(next.length)));
                if (m_ready + 1 == m_bands.size())
                    for (int i = 0; i < 4; ++i)
                        next.deflated.push_back(
                            static_cast<unsigned char>(m_adler >> (24 - 8 * i)));
                m_available += next.deflated.size();
                ++m_ready;
            }
            const bool ended = m_ready == m_bands.size();
            while (m_available >= kChunk || (ended && m_available > 0))
                WriteChunk(std::min(m_available, kChunk));
        } catch (...) {
            m_failed = true;
            throw;
        }
    }

private:
    /// Writes the next `length` bytes of the stream as one IDAT chunk and frees the bands
    /// written whole.
    void WriteChunk(std::size_t length) {
        const char head[8] = {static_cast<char>(length >> 24),
                              static_cast<char>(length >> 16),
                              static_cast<char>(length >> 8),
                              static_cast<char>(length),
                              'I',
                              'D',
                              'A',
                              'T'};
        m_sink(std::string_view(head, 8));
        std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
        for (std::size_t left = length; left > 0;) {
            Bytes& bytes = m_bands[m_written].deflated;
            const std::size_t take = std::min(left, bytes.size() - m_offset);
            m_sink(std::string_view(reinterpret_cast<const char*>(bytes.data() + m_offset), take));
            crc = libdeflate_crc32(crc, bytes.data() + m_offset, take);
            left -= take;
            m_offset += take;
            if (m_offset == bytes.size()) {
                Bytes().swap(bytes);
                ++m_written;
                m_offset = 0;
            }
        }
        const char tail[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16),
                              static_cast<char>(crc >> 8), static_cast<char>(crc)};
        m_sink(std::string_view(tail, 4));
        m_available -= length;
    }

    const PngSink& m_sink;
    std::mutex m_mutex;
    std::vector<Band> m_bands;
    std::size_t m_ready = 0;      // bands [0, m_ready) have joined the stream
    std::size_t m_written = 0;    // the first band not yet written whole
    std::size_t m_offset = 0;     // and how much of it is written
    std::size_t m_available = 0;  // bytes joined and not yet written
    std::uint32_t m_adler = 1;
    bool m_failed = false;
};

/// A worker's output buffer: it grows and is never cleared, so only the bytes the deflater
/// writes are ever touched (a cleared one would make the whole bound resident on every worker).
struct OutBuffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;

    void Reserve(std::size_t wanted) {
        if (wanted > size) {
            bytes.reset(new unsigned char[wanted]);
            size = wanted;
        }
    }
};

/// Deflates `length` filtered bytes at `data`, primed with the `primed` bytes before them, as
/// one band of the stream: ended by a sync flush, or finished when `final`.
Bytes DeflateBand(const unsigned char* data, std::size_t primed, std::size_t length, bool final,
                  bool matching, OutBuffer& out) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, matching ? Z_DEFAULT_STRATEGY : Z_RLE) != Z_OK)
        throw OutOfMemoryException("Not enough memory to compress a picture.");
    std::unique_ptr<z_stream, decltype(&deflateEnd)> guard(&stream, &deflateEnd);
    // Level 6 tuned for skin graphics, whose repeats are long (a sprite or a text line drawn
    // again): a match of 258 bytes is taken at once and a search follows 32 links, not 128.
    // The files stay within 1% of level 6 at about four fifths of its time.
    if (matching && deflateTune(&stream, 8, 32, 258, 32) != Z_OK)
        throw RuntimeException("A picture could not be compressed.");
    // Run-length matches only the byte before: a little history is plenty.
    const std::size_t dictionary = std::min(primed, matching ? kWindow : std::size_t{258});
    if (dictionary > 0)
        deflateSetDictionary(&stream, data - dictionary, static_cast<uInt>(dictionary));
    // A sync flush may add an empty stored block to the bound of a finished stream.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(length)) + 16;
    out.Reserve(bound);
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out.bytes.get();
    stream.avail_out = static_cast<uInt>(out.size);
    const int result = deflate(&stream, final ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = final ? result == Z_STREAM_END : result == Z_OK && stream.avail_out > 0;
    if (!ok || stream.avail_in != 0)
        throw RuntimeException("A picture could not be compressed.");
    return Bytes(out.bytes.get(), out.bytes.get() + (out.size - stream.avail_out));
}

/// Filters and deflates bands of rows in parallel and hands the joined zlib stream to the
/// sink as IDAT chunks. A band never needs the whole picture's filtered rows: it filters the
/// rows before it again to prime its dictionary, so at most one band per thread is held.
void PutBandedStream(const PngSink& sink, const QImage& image, PngDeflater deflater, int threads,
                     std::size_t minBandBytes) {
    const int height = image.height();
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3 + 1;
    const int minRows = static_cast<int>(
        std::max<std::size_t>(1, std::max<std::size_t>(minBandBytes, 1) / rowBytes));
    // Enough bands for an even load on many cores, and more on large pictures: bands of about
    // kDeflateBandBytes keep each worker's buffers small. The bands never depend on the threads, so
    // the file is the same on any machine.
    const std::size_t total = rowBytes * static_cast<std::size_t>(height);
    const int wanted =
        static_cast<int>(std::clamp<std::size_t>(total / kDeflateBandBytes, kMinBands, 1 << 16));
    const int bands = std::max(1, std::min(wanted, height / minRows));
    const int dictionaryRows = static_cast<int>((kWindow + rowBytes - 1) / rowBytes);
    const int workers = std::min(threads, bands);
    // The largest band with its primed rows, for a buffer that each worker allocates once and
    // never clears: every byte is written before it is read.
    const int largestBand = (height + bands - 1) / bands + dictionaryRows;
    const std::size_t bufferBytes = static_cast<std::size_t>(largestBand) * rowBytes;
    IdatJoiner joiner(sink, bands);
    // Bands are taken in order as workers come free, so they also finish about in order and
    // the joiner holds few of them.
    std::atomic<int> nextBand{0};
    ParallelFor(
        workers,
        [&](int) {
            const std::unique_ptr<unsigned char[]> filtered(new unsigned char[bufferBytes]);
            OutBuffer out;
            for (int band = nextBand++; band < bands; band = nextBand++) {
                // A close or a stop signal ends the file within a band, not at its end. Bands
                // that run on the window's thread (no worker could start) serve its loop
                // between them: one thread may take every band.
                if (StopBetweenBands())
                    throw ThreadEndException();
                const int first = static_cast<int>(static_cast<long long>(height) * band / bands);
                const int last =
                    static_cast<int>(static_cast<long long>(height) * (band + 1) / bands);
                const int from = std::max(0, first - dictionaryRows);
                const std::size_t primed = static_cast<std::size_t>(first - from) * rowBytes;
                const std::size_t length = static_cast<std::size_t>(last - first) * rowBytes;
                FilterRows(image, from, last, filtered.get());
                const unsigned char* data = filtered.get() + primed;
                const bool matching =
                    deflater == PngDeflater::Matching ||
                    (deflater == PngDeflater::Choose && WorthMatching(data, length));
                Band piece;
                piece.deflated =
                    DeflateBand(data, primed, length, band == bands - 1, matching, out);
                piece.adler = libdeflate_adler32(1, data, length);
                piece.length = length;
                joiner.Put(band, std::move(piece));
            }
        },
        workers);
}

}  // namespace

void EncodePng(const QImage& source, const PngSink& sink, const PngEncoderOptions& options) {
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : ConvertedInBands(source, QImage::Format_RGB32);
    if (image.isNull())
        throw OutOfMemoryException("Not enough memory to encode a picture.");
    const int threads = ThreadCount(options.threads);

    std::string head("\x89PNG\r\n\x1a\n", 8);
    const std::uint32_t w = static_cast<std::uint32_t>(image.width());
    const std::uint32_t h = static_cast<std::uint32_t>(image.height());
    const unsigned char header[13] = {static_cast<unsigned char>(w >> 24),
                                      static_cast<unsigned char>(w >> 16),
                                      static_cast<unsigned char>(w >> 8),
                                      static_cast<unsigned char>(w),
                                      static_cast<unsigned char>(h >> 24),
                                      static_cast<unsigned char>(h >> 16),
                                      static_cast<unsigned char>(h >> 8),
                                      static_cast<unsigned char>(h),
                                      8,  // bit depth
                                      2,  // colour type RGB
                                      0,
                                      0,
                                      0};
    PutChunk(head, "IHDR", header, sizeof header);
    sink(head);
    PutBandedStream(sink, image, options.deflater, threads, options.minBandBytes);
    std::string end;
    PutChunk(end, "IEND", nullptr, 0);
    sink(end);
}

std::string EncodePng(const QImage& image, const PngEncoderOptions& options) {
    std::string png;
    EncodePng(
        image, [&](std::string_view bytes) { png.append(bytes); }, options);
    return png;
}

}  // namespace platform
