#pragma once
// tintara-batch's run over many pictures: every picture analysed on its own, its files written
// to the output folder, one summary row each; a failed picture is named and the rest go on.
#include "core/analysis/batch_options.h"

#include <ostream>

namespace tintara {

// Exit statuses.
inline constexpr int kBatchAllAnalysed = 0;
inline constexpr int kBatchSomeFailed = 1;
inline constexpr int kBatchUsageError = 2;

// Runs the whole batch; progress and failures go to err. Returns the exit status.
int RunBatch(const BatchOptions& options, std::ostream& err);

// The command line as main() gets it (without the program name).
int RunBatchCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tintara
