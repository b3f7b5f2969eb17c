#include "io/batch/table_reader.h"

#include "core/analysis/summary_rows.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {

// What a look at a line finds: its length (up to its line feed, or the text's end), whether a line
// feed ends it, and, in it without a carriage return at its end, its commas, where the first one
// is, whether a quote or another carriage return is in it, and where in its first kPathBytes the
// first "/." or "//" is.
struct Line {
    size_t length = 0;
    bool ended = false;
    size_t commas = 0;
    size_t firstComma = SIZE_MAX;
    bool special = false;
    size_t firstOddSlash = SIZE_MAX;
};

constexpr size_t kPathBytes = 128;

// Folds what a block of bytes (from at) holds into a line being looked at: feeds, commas, quotes
// and carriage returns, and odd slashes, as bit masks of its places. True when a feed ends the
// line in it. popcount: whether the processor counts bits in one instruction.
template <bool popcount>
inline bool fold(Line& line, size_t at, unsigned feeds, unsigned commas, unsigned specials, unsigned odd,
                 size_t& specialCount, size_t& lastSpecial)
{
    if (feeds) {
        const int end = __builtin_ctz(feeds);
        const unsigned before = end == 0 ? 0u : (~0u >> (32 - end));
        commas &= before;
        specials &= before;
        odd &= before;
    }
    if (commas && line.firstComma == SIZE_MAX)
        line.firstComma = at + static_cast<size_t>(__builtin_ctz(commas));
    if constexpr (popcount) {
        line.commas += static_cast<size_t>(__builtin_popcount(commas));
    } else {
        for (; commas; commas &= commas - 1)
            ++line.commas;
    }
    if (specials) {
        for (unsigned bits = specials; bits; bits &= bits - 1)
            ++specialCount;
        lastSpecial = at + 31 - static_cast<size_t>(__builtin_clz(specials));
    }
    if (odd && line.firstOddSlash == SIZE_MAX)
        line.firstOddSlash = at + static_cast<size_t>(__builtin_ctz(odd));
    if (!feeds)
        return false;
    line.length = at + static_cast<size_t>(__builtin_ctz(feeds));
    line.ended = true;
    return true;
}

// One byte at a time, from i: the end of a text too short for a block.
void foldBytes(Line& line, const char* text, size_t size, size_t i, size_t& specialCount, size_t& lastSpecial)
{
    for (; i < size; ++i) {
        const char c = text[i];
        if (c == '\n') {
            line.length = i;
            line.ended = true;
            return;
        }
        if (c == ',') {
            if (line.firstComma == SIZE_MAX)
                line.firstComma = i;
            ++line.commas;
        } else if (c == '"' || c == '\r') {
            ++specialCount;
            lastSpecial = i;
        } else if (c == '/' && i < kPathBytes && i + 1 < size && (text[i + 1] == '/' || text[i + 1] == '.') &&
                   line.firstOddSlash == SIZE_MAX) {
            line.firstOddSlash = i;
        }
    }
    line.length = size;
}

#if defined(__SSE2__)
// Sixteen bytes at a time (every x86-64 has SSE2).
size_t foldSse2(Line& line, const char* text, size_t size, size_t& specialCount, size_t& lastSpecial)
{
    const __m128i feed = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'),
                  ret = _mm_set1_epi8('\r'), slash = _mm_set1_epi8('/'), dot = _mm_set1_epi8('.');
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned odd = 0;
        if (i < kPathBytes) {
            const __m128i w = i + 17 <= size ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1))
                                             : _mm_srli_si128(v, 1);
            odd = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(v, slash), _mm_or_si128(_mm_cmpeq_epi8(w, slash), _mm_cmpeq_epi8(w, dot)))));
        }
        if (fold<false>(line, i, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed))),
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))),
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, ret)))),
                 odd, specialCount, lastSpecial))
            return SIZE_MAX;
    }
    return i;
}

// Thirty-two bytes at a time, where the processor has AVX2.
__attribute__((target("avx2,popcnt"))) size_t foldAvx2(Line& line, const char* text, size_t size, size_t& specialCount,
                                                 size_t& lastSpecial)
{
    const __m256i feed = _mm256_set1_epi8('\n'), comma = _mm256_set1_epi8(','), quote = _mm256_set1_epi8('"'),
                  ret = _mm256_set1_epi8('\r'), slash = _mm256_set1_epi8('/'), dot = _mm256_set1_epi8('.');
    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        // The bytes a few hundred on, asked for early: a table is read once from memory, not cache.
        __builtin_prefetch(text + i + 1024);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        unsigned odd = 0;
        if (i < kPathBytes && i + 33 <= size) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 1));
            odd = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi8(v, slash), _mm256_or_si256(_mm256_cmpeq_epi8(w, slash), _mm256_cmpeq_epi8(w, dot)))));
        } else if (i < kPathBytes) {
            break; // the last bytes of the text, one at a time
        }
        if (fold<true>(line, i, static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, feed))),
                 static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, comma))),
                 static_cast<unsigned>(
                     _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, ret)))),
                 odd, specialCount, lastSpecial))
            return SIZE_MAX;
    }
    return i;
}
#endif

// A line looked at in one pass, many bytes at a time where the processor can (SSE2 on every
// x86-64, AVX2 on most): a table of a whole study is hundreds of thousands of lines, looked through
// on every run.
Line scanLine(const char* text, size_t size)
{
    Line line;
    size_t specialCount = 0, lastSpecial = SIZE_MAX;
    size_t i = 0;
#if defined(__SSE2__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    i = avx2 ? foldAvx2(line, text, size, specialCount, lastSpecial)
             : foldSse2(line, text, size, specialCount, lastSpecial);
#endif
    if (i != SIZE_MAX)
        foldBytes(line, text, size, i, specialCount, lastSpecial);
    // The carriage return before the feed ends the line; any other, or a quote, is special.
    const bool endReturn = line.length > 0 && text[line.length - 1] == '\r';
    line.special = specialCount > (endReturn ? 1u : 0u) || (specialCount == 1 && lastSpecial != line.length - 1);
    if (line.firstComma != SIZE_MAX && endReturn && line.firstComma >= line.length - 1)
        line.firstComma = SIZE_MAX;
    return line;
}

} // namespace

TableReader::TableReader(int fd, size_t piece, bool mapped) : fd_(fd), piece_(piece)
{
    struct stat info {};
    if (mapped && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        mapped_ = true;
        fileSize_ = static_cast<uint64_t>(info.st_size);
    }
}

TableReader::~TableReader()
{
    if (window_)
        ::munmap(window_, windowLength_);
}

bool TableReader::fillMapped()
{
    // The window moves on to start at the page of the first byte not yet passed, and is made
    // longer when a record does not fit in it.
    const uint64_t from = bufferStart_ + pos_;
    const uint64_t oldEnd = bufferStart_ + size_;
    static const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t aligned = from / page * page;
    if (oldEnd - aligned >= mapLength_)
        mapLength_ *= 2;
    const uint64_t end = std::min(fileSize_, aligned + mapLength_);
    if (end <= oldEnd) {
        eof_ = true;
        return false;
    }
    void* window = ::mmap(nullptr, static_cast<size_t>(end - aligned), PROT_READ, MAP_SHARED | MAP_POPULATE, fd_,
                          static_cast<off_t>(aligned));
    if (window == MAP_FAILED) {
        failed_ = true;
        return false;
    }
    ::madvise(window, static_cast<size_t>(end - aligned), MADV_SEQUENTIAL);
    if (window_)
        ::munmap(window_, windowLength_);
    window_ = window;
    windowLength_ = static_cast<size_t>(end - aligned);
    bytes_ = static_cast<const char*>(window) + (from - aligned);
    bufferStart_ = from;
    pos_ = 0;
    size_ = static_cast<size_t>(end - from);
    eof_ = end == fileSize_;
    return true;
}

bool TableReader::fill()
{
    if (eof_ || failed_)
        return false;
    if (mapped_)
        return fillMapped();
    if (pos_ > 0) {
        std::memmove(data_.get(), data_.get() + pos_, size_ - pos_);
        size_ -= pos_;
        bufferStart_ += pos_;
        pos_ = 0;
    }
    if (capacity_ < size_ + piece_) {
        // Grows only for a record longer than a piece.
        const size_t capacity = std::max(size_ + piece_, 2 * capacity_);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
        bytes_ = data_.get();
    }
    for (;;) {
        const ssize_t n = ::pread(fd_, data_.get() + size_, piece_, static_cast<off_t>(bufferStart_ + size_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed_ = true;
            return false;
        }
        size_ += static_cast<size_t>(n);
        if (n == 0)
            eof_ = true;
        return n > 0;
    }
}

TableReader::Result TableReader::next()
{
    splitDone_ = false;
    if (!started_) {
        started_ = true;
        while (size_ < 3 && fill()) {
        }
        if (size_ >= 3 && std::memcmp(bytes_, "\xEF\xBB\xBF", 3) == 0) {
            byteOrderMark_ = true;
            pos_ = 3;
        }
    }
    for (;;) {
        if (failed_)
            return Unreadable;
        if (pos_ >= size_) {
            if (eof_ || !fill()) {
                if (failed_)
                    return Unreadable;
                if (pos_ >= size_)
                    return End;
            }
            continue;
        }
        const char* base = bytes_ + pos_;
        const size_t available = size_ - pos_;
        const Line scanned = scanLine(base, available);
        if (!scanned.ended && !eof_) {
            fill();
            continue;
        }
        const size_t lineLength = scanned.length;
        const bool newline = scanned.ended;
        size_t length = lineLength;
        if (length > 0 && base[length - 1] == '\r')
            --length;
        // Most records are one line without quotes and without a lone carriage return.
        if (!scanned.special) {
            raw_ = std::string_view(base, length);
            plain_ = true;
            firstOddSlash_ = scanned.firstOddSlash;
            first_ = raw_.substr(0, std::min(scanned.firstComma, length));
            cells_ = 1 + scanned.commas;
            offset_ = bufferStart_ + pos_;
            endsLine_ = newline;
            pos_ += lineLength + (newline ? 1 : 0);
            nextOffset_ = bufferStart_ + pos_;
            line_ = nextLine_++;
            return Record;
        }
        // The rest the way every reader of the table reads it.
        CsvRecords records(std::string_view(base, available));
        std::vector<std::string> cells;
        std::string_view raw;
        const CsvRecords::Result result = records.next(cells, raw);
        const size_t rawEnd = static_cast<size_t>(raw.data() + raw.size() - base);
        // The record, or the carriage return that may begin its line end, may go on in the next piece.
        const bool cut = rawEnd == available || (rawEnd + 1 == available && base[rawEnd] == '\r');
        if ((result == CsvRecords::OpenQuote || (result == CsvRecords::Record && cut)) && !eof_) {
            fill();
            continue;
        }
        if (result == CsvRecords::OpenQuote) {
            line_ = nextLine_;
            return OpenQuote;
        }
        size_t consumed = rawEnd;
        endsLine_ = consumed < available;
        if (consumed < available)
            consumed += base[consumed] == '\r' && consumed + 1 < available && base[consumed + 1] == '\n' ? 2 : 1;
        raw_ = raw;
        plain_ = false;
        firstQuoted_ = cells.empty() ? std::string() : cells.front();
        first_ = firstQuoted_;
        cells_ = cells.size();
        split_ = std::move(cells);
        splitDone_ = true;
        offset_ = bufferStart_ + pos_;
        pos_ += consumed;
        nextOffset_ = bufferStart_ + pos_;
        line_ = nextLine_;
        // Lines the record spans inside its quotes.
        for (size_t k = 0; k < raw.size(); ++k)
            if (raw[k] == '\n' || (raw[k] == '\r' && (k + 1 >= raw.size() || raw[k + 1] != '\n')))
                ++nextLine_;
        ++nextLine_;
        return Record;
    }
}

const std::vector<std::string>& TableReader::split()
{
    if (!splitDone_) {
        CsvRecords records(raw_);
        std::string_view raw;
        split_.clear();
        records.next(split_, raw);
        if (split_.empty())
            split_.emplace_back();
        splitDone_ = true;
    }
    return split_;
}

} // namespace tintara
