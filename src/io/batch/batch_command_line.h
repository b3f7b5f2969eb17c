#pragma once
// The command line of tintara-batch: its options, parsed with Qt's command-line parser, and the
// short help texts (the whole reference is the manual page, tintara-batch(1)).
#include "core/analysis/batch_options.h"

#include <string>
#include <vector>

namespace tintara {

// The options of a command line without the program's name. Long options take their value as
// the next word or after "=" (--jobs 2, --jobs=2), short ones as the next word (-j 2); "--" ends
// the options, and "-" is a picture (or a file of an option) like any other word.
BatchParse parseBatchArguments(const std::vector<std::string>& args);

// Every option of a run, as "--name" (and "-x" for those with a short form), for the manual page
// and its check.
std::vector<std::string> BatchOptionNames();

// The picture names of a list given with --from: one per line, a carriage return before the line
// break and blank lines left out.
std::vector<std::string> PictureListLines(const std::string& text);

// The text of --help, of "merge --help" and of "names --help".
std::string batchHelpText();
std::string batchMergeHelpText();
std::string batchNamesHelpText();

} // namespace tintara
