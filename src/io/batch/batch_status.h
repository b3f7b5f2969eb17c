#pragma once
// What a tintara-batch run ends with and how it is asked to stop, for the run and its jobs alike.
#include <functional>

namespace tintara {

// Exit statuses.
inline constexpr int kBatchAllAnalysed = 0;
inline constexpr int kBatchSomeFailed = 1;
inline constexpr int kBatchUsageError = 2;

// Asked before each picture whether the run is to stop: the number of the signal that asked for
// it, 0 to go on. Pictures being analysed at that moment are finished, no new one is started,
// and the run ends with 128 + that number, as a shell expects of it. Never asked by two workers
// at once.
using BatchStopRequest = std::function<int()>;

} // namespace tintara
