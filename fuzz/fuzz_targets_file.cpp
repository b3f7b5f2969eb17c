// The tables tintara-batch reads: a targets file (x,y per line) and an output folder's existing
// summary.csv, whose rows a run keeps.
#include "core/analysis/batch_csv.h"
#include "core/analysis/summary_rows.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TargetCentre> centres;
    std::string error;
    (void)ParseTargetCentres(text, centres, error);
    std::vector<SummaryRow> rows;
    if (ParseSummaryCsv(text, rows))
        (void)SummaryCsv(rows); // what was read can be written back
    // As a run and a merge hold it: read, a row put, another table put on it, written back.
    SummaryRows held([](const std::string& file) { return file; });
    if (held.read(text, error)) {
        SummaryRow row;
        row.file = "a.bmp";
        held.put(row);
        (void)held.putTable(text, error);
        (void)held.text();
    }
    return 0;
}
