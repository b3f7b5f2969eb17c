#pragma once
// The run-time state of one analysis, under the names the rest of the program uses: targets,
// readers, the lists of the colour model, and the settings store and notice service its
// procedures use. The desktop program keeps one for the whole run; the batch tool and tests
// build their own, so analyses never share anything.
#include "core/base/notices.h"
#include "core/base/numbers.h"
#include "core/base/settings_store.h"
#include "core/program/reader_items.h"

#include <array>
#include <string>
#include <vector>

namespace tintara {

struct AppPaths {
    std::string WinPath;  // folder of the INI profile, no trailing separator
    std::string TempPath; // temporary folder, no trailing separator
    std::string IniPath;  // WinPath + "/Tintara.ini"
    std::string ProgramPath; // per-user data folder standing in for the program folder
};

struct AppState {
    int SortMethod = 0;    // current sort method, 0 = unsorted
    int CurrentType = 0;   // type 0..5 selected on the Sort methods window
    int TargetSlots = 0;   // target slots loaded on the picture (highest index in use)
    int LiveTargets = 0;   // targets present on the picture, at most 238
    int ZoomLevel = 4;     // 0..7 = 200, 175, 150, 125, 100, 75, 50, 25 %; 8..10 = 800, 400, 300 %; 11 fit
    bool TargetAdded = false;
    int AutoDetectCount = 0;

    std::vector<ColorValue> TargetColors;            // sampled colour per target ordinal - 1
    std::array<std::vector<int32_t>, 8> TypeMarkCount; // index 1..7: result markers per type
    std::array<int, 7> TypeCounts{};                // counts per type, index 6 = unclassified
    int CountDifference = 0;                        // targets on the picture less those counted

    // Lists of the colour model.
    std::vector<double> ParamValues;
    std::vector<std::string> TargetRecords;
    std::vector<double> SortedValues;
    std::vector<ColorValue> MapColors;
    std::vector<std::string> ReportRows;
    std::vector<ColorValue> ReportColors;
    std::string ReportHtml; // the report's text as last built ("HSL_RGB.htm")

    // Whether the report and the result texts are also written as files into the working folder
    // (TempPath), where the desktop program's windows read them. An analysis that takes the texts
    // as they are made and writes them itself (the batch tool) turns this off: nothing is written.
    bool WritesWorkingFiles = true;

    // Reader items of every sort method: left and right border readers.
    LeftReaders leftReaders;
    RightReaders rightReaders;

    std::array<int32_t, 10> WhiteBalanceValues{};
    std::string PictureFilePattern;

    AppPaths paths;

    // The settings store and the notice service of this state (not owned). A state given none
    // keeps its settings in memory of its own and writes notices to the error stream.
    void useServices(SettingsStore* store, NoticeService* notices)
    {
        store_ = store;
        notices_ = notices;
    }
    SettingsStore& store() const { return store_ ? *store_ : ownStore_; }
    NoticeService& notices() const { return notices_ ? *notices_ : ownNotices_; }

private:
    SettingsStore* store_ = nullptr;
    NoticeService* notices_ = nullptr;
    mutable MemorySettingsStore ownStore_;
    mutable StderrNoticeService ownNotices_;
};

inline constexpr int kMaxTargets = 238;

} // namespace tintara
