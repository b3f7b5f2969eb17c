// A sort-method setup file read and applied to the readers, as the Sort methods window and
// tintara-batch --method-setup do.
#include "core/base/settings_store.h"
#include "core/colour/sort_setup_file.h"
#include "core/colour/reader_lookup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string& path = fuzz::inputPath(".ini");
    if (!fuzz::writeInput(path, data, size))
        return 0;
    (void)SortSetupSavedUnsorted(path);
    const std::optional<SortSetup> setup = ReadSortSetupFile(path);
    if (!setup)
        return 0;
    (void)SortSetupDiameter(*setup);
    (void)ScoreSettingText(*setup);
    LeftReaders min;
    RightReaders max;
    InitReaderItems(min, max);
    MemorySettingsStore store;
    ApplySortSetup(*setup, min, max, store);
    return 0;
}
