#pragma once
// tintara-batch's run over many pictures: every picture analysed on its own, its files written
// to the output folder, one summary row each; a failed picture is named and the rest go on.
// Several pictures are analysed at once (--jobs); what is written does not depend on how many.
#include "core/analysis/batch_options.h"
#include "io/batch/batch_status.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tintara {


// Runs the whole batch; progress and failures go to err. Returns the exit status. The summary
// table is brought up to date as each picture finishes, so a run stopped in the middle leaves a
// table that matches the result files beside it.
// input stands in for the standard input, which "--from -" reads, and out for the standard
// output, which "--summary -" writes (nullptr: the real ones).
int RunBatch(const BatchOptions& options, std::ostream& err, const BatchStopRequest& stop = {},
             std::istream* input = nullptr, std::ostream* out = nullptr);

// "tintara-batch merge OUT IN...": the rows of every IN table, in turn, put into OUT as a run puts
// its rows (OUT keeps its rows of other pictures; a later row of a picture replaces an earlier
// one). Nothing is written when an IN table cannot be read. OUT "-" is the standard output
// (out, nullptr: the real one).
int RunMerge(const BatchOptions& options, std::ostream& err, std::ostream* out = nullptr);

// "tintara-batch names --out DIR PICTURE...": the output names of the pictures in DIR settled as
// a run over them would settle them, without analysing any, and printed to out as a table of
// name and file.
int RunNames(const BatchOptions& options, std::ostream& out, std::ostream& err, std::istream* input = nullptr);

// Whether the run the command line asks for draws text (annotated pictures, slide overviews with
// their legends), which needs Qt's GUI application and its fonts; reading, analysing and writing
// tables need neither, so such a run starts without them.
bool BatchRunDraws(const std::vector<std::string>& args);

// For tests: called on a worker at the named steps of a picture, so that a test can change the
// picture's file there or end the process outright: "analysed" (its analysis done, its file not yet
// hashed), "journaled" (the run's journal holds it, none of its files in place yet) and "in place"
// (after each of its files took its place; what is the file's place). Empty: nothing is called.
using BatchStepHook = std::function<void(const std::string& step, const std::string& what)>;
void SetBatchStepHook(BatchStepHook hook);

// The command line as main() gets it (without the program name).
int RunBatchCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const BatchStopRequest& stop = {}, std::istream* input = nullptr);

} // namespace tintara
