// The tables tintara-batch reads: a targets file (x,y per line, a point table of an image tool or
// GeoJSON) and an output folder's existing summary.csv, whose rows a run keeps.
//
// A targets file may be 32 MB long, and what goes wrong with size (memory some fifty times the
// file's) shows only in large ones, which the search's own inputs (kept short, so that it stays
// quick) never are. So an input that starts with byte 1 stands for a large one: after it, three
// bytes of a repeat count, a byte each of the lengths of a head and a tail, the head, the tail and
// a body; the file is the head, the body repeated, and the tail, up to a megabyte (sixteen times
// the longest input of the search, and still quick to read under the sanitizers). The memory the
// reading takes beyond the file is measured, and more than a few times the file is a fault.
#include "core/analysis/batch_csv.h"
#include "core/analysis/summary_rows.h"
#include "fuzz_support.h"

#include <atomic>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINTARA_FUZZ_MEASURES_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TINTARA_FUZZ_MEASURES_MEMORY 1
#endif

#ifdef TINTARA_FUZZ_MEASURES_MEMORY
#include <sanitizer/allocator_interface.h>
#endif

namespace {

constexpr size_t kMostRepeated = size_t{1} << 20;

// The file an input stands for (see above).
std::string fileOf(const uint8_t* data, size_t size)
{
    if (size < 6 || data[0] != 1)
        return std::string(reinterpret_cast<const char*>(data), size);
    const size_t count = size_t{data[1]} << 16 | size_t{data[2]} << 8 | data[3];
    const size_t headLength = data[4], tailLength = data[5];
    if (6 + headLength + tailLength > size)
        return std::string(reinterpret_cast<const char*>(data), size);
    const char* head = reinterpret_cast<const char*>(data) + 6;
    const char* tail = head + headLength;
    const std::string body(tail + tailLength, reinterpret_cast<const char*>(data) + size);
    std::string text(head, headLength);
    for (size_t k = 0; k < count && !body.empty() && text.size() + body.size() <= kMostRepeated; ++k)
        text += body;
    return text.append(tail, tailLength);
}

#ifdef TINTARA_FUZZ_MEASURES_MEMORY
// The bytes held now and the most held since the last reset, counted from the allocator's own
// report of each block.
std::atomic<long long> held{0}, most{0};

void allocated(const volatile void*, size_t size)
{
    const long long now = held += static_cast<long long>(size);
    long long seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
}

void freed(const volatile void* block)
{
    if (block)
        held -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef TINTARA_FUZZ_MEASURES_MEMORY
    __sanitizer_install_malloc_and_free_hooks(allocated, freed);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string text = fileOf(data, size);
    std::vector<TargetCentre> centres;
    std::string error;
#ifdef TINTARA_FUZZ_MEASURES_MEMORY
    most = held.load();
    const long long before = most.load();
#endif
    (void)ParseTargetCentres(text, centres, error);
#ifdef TINTARA_FUZZ_MEASURES_MEMORY
    // The centres themselves are up to 24 bytes for each 4 of the shortest lines; beyond that,
    // nothing but a little for each line while it is read.
    if (most.load() - before > static_cast<long long>(8 * text.size() + (1 << 20)))
        std::abort();
#endif
    std::vector<SummaryRow> rows;
    if (text.size() > size)
        return 0; // a large file is a targets file here: the summary tables are searched as they were
    if (ParseSummaryCsv(text, rows))
        (void)SummaryCsv(rows); // what was read can be written back
    // As a run and a merge hold it: read, a row put, another table put on it, written back.
    SummaryRows heldRows([](const std::string& file) { return file; });
    if (heldRows.read(text, error)) {
        SummaryRow row;
        row.file = "a.bmp";
        heldRows.put(row);
        (void)heldRows.putTable(text, error);
        (void)heldRows.text();
    }
    return 0;
}
