// How long the settings store and the profile writer take for the batches the windows write:
// the Sort methods window sets every reader key of every tab when it loads (13 tabs x 6 types x
// 11 fields), and a sort-method setup file holds about 45 keys.
#include "core/base/file_settings_store.h"
#include "core/base/ini_profile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace tintara;

namespace {

// Where a store would report a failed write.
tintara::StderrNoticeService quiet;

std::string freshFolder(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// What the Sort methods window writes when it loads; round makes every value new.
void setEveryReaderKey(SettingsStore& store, int round)
{
    for (int tab = 0; tab < 13; ++tab)
        for (int type = 0; type < 6; ++type)
            for (int field = 0; field < 11; ++field)
                store.setColor("RGB_F" + std::to_string(field) + "_" + std::to_string(type) + "_ind" +
                                   std::to_string(tab),
                               std::to_string(round * 1000 + field));
}

void BM_SettingsStoreLoadingAllTabs(benchmark::State& state)
{
    const std::string dir = freshFolder("tintara-bench-settings");
    int round = 0;
    for (auto _ : state) {
        FileSettingsStore store(dir + "/settings.ini", quiet);
        setEveryReaderKey(store, round);
        ++round;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsStoreLoadingAllTabs)->Unit(benchmark::kMillisecond);

void BM_SettingsStoreLoadingAllTabsInABatch(benchmark::State& state)
{
    const std::string dir = freshFolder("tintara-bench-settings-batch");
    int round = 0;
    for (auto _ : state) {
        FileSettingsStore store(dir + "/settings.ini", quiet);
        SettingsBatch batch(store);
        setEveryReaderKey(store, round);
        ++round;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsStoreLoadingAllTabsInABatch)->Unit(benchmark::kMillisecond);

void BM_SettingsStoreGet(benchmark::State& state)
{
    const std::string dir = freshFolder("tintara-bench-settings-get");
    FileSettingsStore store(dir + "/settings.ini", quiet);
    for (int i = 0; i < 858; ++i)
        store.setColor("RGB_MIN_" + std::to_string(i), std::to_string(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.color("RGB_MIN_500"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsStoreGet);

void BM_SortMethodSetupFile(benchmark::State& state)
{
    const std::string dir = freshFolder("tintara-bench-profile");
    int round = 0;
    for (auto _ : state) {
        const std::string path = dir + "/setup" + std::to_string(round++) + ".ini";
        for (int key = 0; key < 45; ++key)
            WritePrivateProfileString("COLOR", "RGB_MIN_" + std::to_string(key) + "_ind2", "16777215", path);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SortMethodSetupFile)->Unit(benchmark::kMillisecond);

void BM_SortMethodSetupFileInOneWrite(benchmark::State& state)
{
    const std::string dir = freshFolder("tintara-bench-profile-one");
    int round = 0;
    for (auto _ : state) {
        std::vector<ProfileWrite> writes;
        for (int key = 0; key < 45; ++key)
            writes.push_back({"COLOR", "RGB_MIN_" + std::to_string(key) + "_ind2", "16777215"});
        WritePrivateProfileStrings(writes, dir + "/setup" + std::to_string(round++) + ".ini");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SortMethodSetupFileInOneWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
