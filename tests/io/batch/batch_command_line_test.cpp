/*
 * Tests parseBatchArguments, the batch tool's command-line parser, through the options it fills in
 * and the exact messages it gives for bad input. Each case reads back a BatchParse: options is set
 * on success, and error holds a non-empty message otherwise. The subcommands merge and names are
 * recognised only as the first word, and "--" makes every later word a picture even if it starts
 * with a dash. The help text and the manual page are checked against the parser's own list of
 * option names and against the summary table's columns, so that the three stay in step.
 */
#include "io/batch/batch_command_line.h"
#include "core/analysis/batch_csv.h"
#include "core/program/shared_procedures.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cctype>

using namespace tintara;

TEST(BatchOptions, DefaultsAndEveryOption)
{
    // With only the required setup file and one picture, the defaults show: targets come from
    // detection, the diameter is 12 and is not marked as given, results go under
    // ./tintara-results, and there is no detection setup.
    auto p = parseBatchArguments({"--method-setup", "m.ini", "a.bmp"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->targets, TargetSource::Detect);
    EXPECT_EQ(p.options->diameter, 12);
    EXPECT_FALSE(p.options->diameterGiven);
    EXPECT_EQ(p.options->outDir, "./tintara-results");
    EXPECT_TRUE(p.options->detectSetup.empty());
    EXPECT_EQ(p.options->jobs, 0); // one per core, decided when the run starts

    // Every option at once, in both the "--opt value" and "--opt=value" spellings; pictures are
    // collected from both sides of "--", and after it --odd-name.jpg is a picture.
    p = parseBatchArguments({"--method-setup=m.ini", "--targets", "random:150", "--detect-setup", "d.ini",
                             "--diameter", "0", "--wb", "250,240,230", "--out", "o", "--annotate", "gif",
                             "--quiet", "--jobs", "3", "a.bmp", "--", "--odd-name.jpg"});
    ASSERT_TRUE(p.options) << p.error;
    const BatchOptions& o = *p.options;
    EXPECT_EQ(o.targets, TargetSource::Random);
    EXPECT_EQ(o.randomCount, 150);
    EXPECT_EQ(o.detectSetup, "d.ini");
    // A diameter of 0 is accepted here while 31 is rejected in UsageErrors, so the allowed range
    // reaches down to 0.
    EXPECT_EQ(o.diameter, 0);
    EXPECT_TRUE(o.diameterGiven);
    EXPECT_TRUE(o.whiteBalance);
    // Of the three --wb values only the last is checked: 230 lands in wbBlue.
    EXPECT_EQ(o.wbBlue, 230);
    EXPECT_EQ(o.annotate, "gif");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.bmp", "--odd-name.jpg"}));

    // When --targets is given twice, the later value wins: random is replaced by the CSV file.
    p = parseBatchArguments({"--method-setup", "m.ini", "--targets", "random", "--targets", "pts.csv", "x.bmp"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->targets, TargetSource::CsvFile);
    EXPECT_EQ(p.options->targetsCsv, "pts.csv");
}

TEST(BatchOptions, AnnotatedPicturesInEveryFormatTheProgramSaves)
{
    // Each of the five names accepted by --annotate; UsageErrors rejects webp and the spelling
    // tiff, so the list is exact.
    for (const char* format : {"bmp", "jpg", "gif", "png", "tif"}) {
        const auto p = parseBatchArguments({"--method-setup", "m.ini", "--annotate", format, "a.tif"});
        ASSERT_TRUE(p.options) << format << ": " << p.error;
        EXPECT_EQ(p.options->annotate, format);
    }
}

TEST(BatchOptions, UsageErrors)
{
    // Each list must fail with a message: a missing setup file or picture, values out of range or
    // malformed, an unknown option, an empty value after "=", or an option at the end with nothing
    // after it. --jobs accepts only whole numbers of at least 1, even though the stored default is
    // 0.
    const std::vector<std::vector<std::string>> bad = {
        {"a.bmp"},                                             // no method setup
        {"--method-setup", "m.ini"},                           // no picture
        {"--method-setup", "m.ini", "--diameter", "31", "a"},  // out of range
        {"--method-setup", "m.ini", "--diameter", "x", "a"},
        {"--method-setup", "m.ini", "--wb", "1,2", "a"},
        {"--method-setup", "m.ini", "--wb", "1,2,256", "a"},
        {"--method-setup", "m.ini", "--annotate", "webp", "a"},
        {"--method-setup", "m.ini", "--annotate", "tiff", "a"},
        {"--method-setup", "m.ini", "--targets", "random:0", "a"},
        {"--method-setup", "m.ini", "--bogus", "a"},
        {"--method-setup"},
        {"--method-setup", "m.ini", "--jobs", "0", "a"},
        {"--method-setup", "m.ini", "--jobs", "-2", "a"},
        {"--method-setup", "m.ini", "--jobs", "two", "a"},
        {"--method-setup", "m.ini", "--jobs=", "a"},
        {"--method-setup", "m.ini", "a", "--jobs"},
    };
    for (const auto& args : bad) {
        const auto p = parseBatchArguments(args);
        // The last argument labels the failing case in the test output.
        EXPECT_FALSE(p.options) << args.back();
        EXPECT_FALSE(p.error.empty());
    }
    // --help succeeds on its own, without the setup file and picture other runs require, so
    // options can be dereferenced directly.
    EXPECT_TRUE(parseBatchArguments({"--help"}).options->help);
    // The version needs no setup file and no picture, as help does.
    EXPECT_TRUE(parseBatchArguments({"--version"}).options->version);
    // -j is the short form of --jobs, and it may come before --method-setup.
    EXPECT_EQ(parseBatchArguments({"-j", "2", "--method-setup", "m.ini", "a"}).options->jobs, 2);
}

// The manual page's text as it reads: troff's "\-" a plain hyphen again.
std::string manual()
{
    // After erasing the backslash at position at, the next search starts at the hyphen that stays,
    // so "a\-b" becomes "a-b" and no character is skipped.
    std::string text = ReadWholeFile(TINTARA_BATCH_MANUAL);
    for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

TEST(BatchOptions, TheManualNamesEveryOptionAndTheHelpSumsThemUp)
{
    const std::string reference = manual();
    // Empty text would mean the manual could not be read, which would make every search below
    // meaningless.
    ASSERT_FALSE(reference.empty());
    // Each option, the merge subcommand, the file names a run writes and the FOLDER argument must
    // appear somewhere in the manual.
    for (const char* part : {"--method-setup", "--targets", "--detect-setup", "--diameter", "--wb", "--out", "--annotate",
                             "--jobs", "--quiet", "--help", "--version", "--summary", "--from", "merge", "summary.csv",
                             "targets.csv", "--json", "FOLDER"})
        EXPECT_NE(reference.find(part), std::string::npos) << part;
    // The formats read, and how 16-bit channels become 8 bits.
    for (const char* part : {"PNG", "TIFF", "16 bits", "v * 255 / 65535"})
        EXPECT_NE(reference.find(part), std::string::npos) << part;

    // Every option the parser knows, short forms too, in the manual and in the help; the help
    // fits a terminal and sends the reader to the manual for the rest.
    const std::string help = batchHelpText();
    // A two-character name such as -j must be followed by ", " (as in "-j, --jobs"), and a long
    // name by a space, so a prefix of a longer option name does not count as a match.
    for (const std::string& option : BatchOptionNames()) {
        const std::string listed = option.size() == 2 ? option + ", " : option + " ";
        EXPECT_NE(reference.find(listed), std::string::npos) << option;
        EXPECT_NE(help.find(listed), std::string::npos) << option;
    }
    EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 45);
    EXPECT_NE(help.find("man tintara-batch"), std::string::npos);
}

TEST(BatchOptions, ShortOptionsValuesAfterEqualsAndTheDash)
{
    // Each case gives the words added after --method-setup m.ini and the expected jobs, out,
    // summary, quiet, version, json and pictures. Among them: -j2 joins the value to the flag, -qj
    // 4 bundles quiet with jobs and takes the next word as the value, and a lone "-" is taken as a
    // summary path or a picture, never as an option.
    const struct {
        std::vector<std::string> args;
        int jobs;
        std::string out, summary;
        bool quiet, version, json;
        std::vector<std::string> pictures;
    } cases[] = {
        {{"-j", "2", "a"}, 2, "./tintara-results", "", false, false, false, {"a"}},
        {{"-j2", "a"}, 2, "./tintara-results", "", false, false, false, {"a"}},
        {{"--jobs=3", "-o", "res", "a", "b"}, 3, "res", "", false, false, false, {"a", "b"}},
        {{"-q", "--out=x/y", "--summary", "-", "-"}, 0, "x/y", "-", true, false, false, {"-"}},
        {{"-V"}, 0, "./tintara-results", "", false, true, false, {}},
        {{"--json", "a", "--", "-o", "--jobs"}, 0, "./tintara-results", "", false, false, true, {"a", "-o", "--jobs"}},
        {{"a", "-qj", "4"}, 4, "./tintara-results", "", true, false, false, {"a"}},
    };
    // Every case gets the setup file in front, so only the listed words differ; c.args.front()
    // labels any failure.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--method-setup", "m.ini"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const BatchParse p = parseBatchArguments(args);
        ASSERT_TRUE(p.options) << c.args.front() << ": " << p.error;
        EXPECT_EQ(p.options->jobs, c.jobs) << c.args.front();
        EXPECT_EQ(p.options->outDir, c.out) << c.args.front();
        EXPECT_EQ(p.options->summaryPath, c.summary) << c.args.front();
        EXPECT_EQ(p.options->quiet, c.quiet) << c.args.front();
        EXPECT_EQ(p.options->version, c.version) << c.args.front();
        EXPECT_EQ(p.options->json, c.json) << c.args.front();
        EXPECT_EQ(p.options->pictures, c.pictures) << c.args.front();
    }
    // -h and -V are the short forms of --help and --version.
    EXPECT_TRUE(parseBatchArguments({"-h"}).options->help);
    EXPECT_TRUE(parseBatchArguments({"-V"}).options->version); // no setup file, no picture
    // Inside the names subcommand, -o still sets the output folder.
    const BatchParse names = parseBatchArguments({"names", "-o", "dir", "a.bmp"});
    ASSERT_TRUE(names.options) << names.error;
    EXPECT_EQ(names.options->outDir, "dir");
}

TEST(BatchOptions, UsageErrorsNameTheOption)
{
    // Each case pairs arguments with the exact error text, so the wording is part of what is
    // tested. A missing value at the end is reported under the long name even when -j or -o was
    // typed, names quotes the option it refuses, and merge reports unknown options the same way
    // the main command does.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--method-setup", "m.ini", "--bogus", "a"}, "unknown option --bogus"},
        {{"--method-setup", "m.ini", "-x", "a"}, "unknown option -x"},
        {{"--method-setup", "m.ini", "a", "--jobs"}, "--jobs needs a whole number of at least 1"},
        {{"--method-setup", "m.ini", "a", "-j"}, "--jobs needs a whole number of at least 1"},
        {{"--method-setup", "m.ini", "a", "-o"}, "--out needs a folder"},
        {{"--method-setup"}, "--method-setup needs a file"},
        {{"--method-setup", "m.ini", "--json", "--summary", "-", "a"},
         "--json and --summary - both write to the standard output: give one of them"},
        {{"names", "-j", "2", "a.bmp"}, "names takes --out, --from, --lock-timeout and pictures, not -j"},
        {{"names", "--json", "a.bmp"}, "names takes --out, --from, --lock-timeout and pictures, not --json"},
        {{"merge", "--bogus", "o.csv", "i.csv"}, "unknown option --bogus"},
        {{"merge", "o.csv", "i.csv", "--lock-timeout"}, "--lock-timeout needs the seconds to wait at most, such as 30 or 2.5"},
    };
    for (const auto& c : cases) {
        const BatchParse p = parseBatchArguments(c.args);
        EXPECT_FALSE(p.options) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(BatchOptions, TablesListsFoldersAndMerge)
{
    // --from - gives the list of pictures in place of picture arguments, so none is needed; the
    // value "points/" is taken as a folder of CSV files, not as a single file.
    auto p = parseBatchArguments({"--method-setup", "m.ini", "--summary", "t/all.csv", "--from", "-", "--targets",
                                  "points/"});
    ASSERT_TRUE(p.options) << p.error; // the list names the pictures
    EXPECT_EQ(p.options->summaryPath, "t/all.csv");
    EXPECT_EQ(p.options->fromList, "-");
    EXPECT_EQ(p.options->targets, TargetSource::CsvFolder);
    EXPECT_EQ(p.options->targetsCsv, "points/");
    EXPECT_FALSE(p.options->merge);

    // merge takes the output table first and the input tables after it, and needs no setup file.
    p = parseBatchArguments({"merge", "all.csv", "a.csv", "b.csv"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->merge);
    EXPECT_EQ(p.options->mergeOutput, "all.csv");
    EXPECT_EQ(p.options->mergeInputs, (std::vector<std::string>{"a.csv", "b.csv"}));
    // A picture named "merge" is one when it is not the first word.
    p = parseBatchArguments({"--method-setup", "m.ini", "merge"});
    ASSERT_TRUE(p.options);
    EXPECT_FALSE(p.options->merge);
    EXPECT_TRUE(parseBatchArguments({"merge", "--help"}).options->help);

    // Rejected: merge without inputs, --summary with no value, and --from or --summary with an
    // empty value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"merge"}, {"merge", "all.csv"}, {"--method-setup", "m.ini", "--summary"},
             {"--method-setup", "m.ini", "--from=", "a"}, {"--method-setup", "m.ini", "--summary", "", "a"}}) {
        EXPECT_FALSE(parseBatchArguments(bad).options) << bad.back();
    }

    // Splits on newlines, drops a trailing \r, and skips empty and all-blank lines. Spaces inside
    // a name are kept, and a last line without a newline still counts.
    EXPECT_EQ(PictureListLines("a.jpg\r\n\n  \nb c.jpg\nlast.bmp"),
              (std::vector<std::string>{"a.jpg", "b c.jpg", "last.bmp"}));
}

TEST(BatchOptions, NamesTakesOnlyThePicturesAndTheFolder)
{
    // Options may follow pictures, and "--" still makes --odd.bmp a picture.
    auto p = parseBatchArguments({"names", "--out", "o", "a.bmp", "--from", "list.txt", "--", "--odd.bmp"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->names);
    EXPECT_FALSE(p.options->merge);
    EXPECT_EQ(p.options->outDir, "o");
    EXPECT_EQ(p.options->fromList, "list.txt");
    EXPECT_EQ(p.options->pictures, (std::vector<std::string>{"a.bmp", "--odd.bmp"}));
    EXPECT_TRUE(parseBatchArguments({"names", "--from=-"}).options); // no setup file needed
    EXPECT_TRUE(parseBatchArguments({"names", "-h"}).options->help);
    // "names" is the subcommand only as the first word.
    p = parseBatchArguments({"--method-setup", "m.ini", "names"});
    ASSERT_TRUE(p.options);
    EXPECT_FALSE(p.options->names);
    EXPECT_EQ(p.options->pictures, (std::vector<std::string>{"names"}));

    // names refuses to run without pictures or a list, refuses analysis options such as
    // --method-setup, --jobs and --version, and refuses a trailing --out with no value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"names"}, {"names", "--out", "o"}, {"names", "--method-setup", "m.ini", "a.bmp"},
             {"names", "--jobs", "2", "a.bmp"}, {"names", "--version"}, {"names", "a.bmp", "--out"}}) {
        const auto q = parseBatchArguments(bad);
        EXPECT_FALSE(q.options) << bad.back();
        EXPECT_FALSE(q.error.empty());
    }
    // The main help points to the subcommand, and the subcommand's own help documents the --from
    // LIST form.
    EXPECT_NE(batchHelpText().find("tintara-batch names"), std::string::npos);
    EXPECT_NE(batchNamesHelpText().find("--from LIST"), std::string::npos);
}

// Every column of both tables is explained, each at the start of its own line of the manual.
TEST(BatchOptions, TheManualExplainsEveryColumn)
{
    const std::string help = manual();
    // The summary table's columns plus the headings the manual uses for the other table; grouped
    // headings such as "x, y" stand for several columns.
    std::vector<std::string> columns = SummaryColumns();
    for (const char* c : {"id", "x, y", "colour", "R, G, B", "H", "S, L", "types", "t1 .. t6", "p1 .. p6",
                          "width, height"})
        columns.push_back(c);
    for (const std::string& column : columns) {
        if (column.size() == 2 && (column[0] == 't' || column[0] == 'p') && std::isdigit(column[1]))
            continue; // under "t1 .. t6" and "p1 .. p6"
        if (column == "width" || column == "height")
            continue; // under "width, height"
        // A heading counts when it starts a line after two spaces of indentation, or after 26
        // spaces where the manual nests it, and is followed by a space, so a short name like H
        // cannot match inside another word.
        const std::string atLineStart = "\n  " + column + " ";
        const std::string nested = "\n                          " + column + " ";
        EXPECT_TRUE(help.find(atLineStart) != std::string::npos || help.find(nested) != std::string::npos) << column;
    }
}

TEST(BatchOptions, MppIsANumberWithAPointAndNotTogetherWithLevel)
{
    // Each case gives the words added before the picture, whether parsing succeeds, and the
    // expected mpp and level, where 0 means not given.
    const struct {
        std::vector<std::string> given;
        bool ok;
        double mpp;
        int level;
    } cases[] = {
        {{}, true, 0, 0},
        {{"--mpp", "0.5"}, true, 0.5, 0},
        {{"--mpp=2"}, true, 2, 0},
        {{"--mpp", "0.2527"}, true, 0.2527, 0},
        {{"--level", "2"}, true, 0, 2},
        {{"--mpp", "0,5"}, false, 0, 0}, // a decimal comma is no number here, whatever the locale
        {{"--mpp", "0"}, false, 0, 0},
        {{"--mpp", "-1"}, false, 0, 0},
        {{"--mpp", "half"}, false, 0, 0},
        {{"--mpp"}, false, 0, 0},
        {{"--mpp", "0.5", "--level", "1"}, false, 0, 0},
        {{"--level", "0", "--mpp", "0.5"}, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--method-setup", "m.ini"};
        args.insert(args.end(), c.given.begin(), c.given.end());
        args.push_back("scan.svs");
        const BatchParse parsed = parseBatchArguments(args);
        // The failure label is the first and last added word; for example, the fourth-to-last case
        // shows as "--mpp 1".
        const std::string given = c.given.empty() ? "" : c.given[0] + " " + c.given.back();
        ASSERT_EQ(parsed.options.has_value(), c.ok) << given << ": " << parsed.error;
        if (!c.ok) {
            // Every rejected case, including a clash with --level whichever of the two comes
            // first, must name --mpp in its message.
            EXPECT_NE(parsed.error.find("--mpp"), std::string::npos) << parsed.error;
            continue;
        }
        // The 0.2527 case checks that four decimals survive parsing, within EXPECT_DOUBLE_EQ's few
        // units in the last place.
        EXPECT_DOUBLE_EQ(parsed.options->mpp, c.mpp) << given;
        EXPECT_EQ(parsed.options->level, c.level) << given;
    }
    EXPECT_NE(batchHelpText().find("--mpp"), std::string::npos);
    EXPECT_NE(manual().find("--mpp M"), std::string::npos);
}

TEST(BatchOptions, StainOptionsAreCheckedAndTurnStainsOn)
{
    // --targets nuclei and any accepted --stains, --white, --compartment or --thresholds make
    // StainOptionGiven true, while random targets do not. --thresholds takes one value or three
    // values that do not fall, with none below 0.
    const struct {
        std::vector<std::string> given;
        bool ok;
        bool stains; // stain measurement asked for
    } cases[] = {
        {{}, true, false},
        {{"--targets", "random:10"}, true, false},
        {{"--targets", "nuclei"}, true, true},
        {{"--stains", "H-E"}, true, true},
        {{"--stains=estimate"}, true, true},
        {{"--stains", "my-stains.ini"}, true, true},
        {{"--stains", ""}, false, false},
        {{"--white", "auto"}, true, true},
        {{"--white", "240,238,235"}, true, true},
        {{"--white", "0,238,235"}, false, false}, // a channel of 0 has no optical density
        {{"--white", "240,238"}, false, false},
        {{"--white", "bright"}, false, false},
        {{"--compartment", "cytoplasm"}, true, true},
        {{"--compartment", "nucleus_max"}, true, true},
        {{"--compartment", "halo"}, false, false},
        {{"--thresholds", "0.1,0.25,0.5"}, true, true},
        {{"--thresholds", "0.3"}, true, true},
        {{"--thresholds", "0,2,0,4,0,6"}, false, false}, // decimal commas, whatever the locale
        {{"--thresholds", "0.4,0.2,0.6"}, false, false},  // not rising
        {{"--thresholds", "0.2,0.4"}, false, false},      // two
        {{"--thresholds", "0.2,,0.6"}, false, false},
        {{"--thresholds", "nan"}, false, false},
        {{"--thresholds", "-1,0,1"}, false, false}, // below any optical density of stain
        {{"--thresholds", "0,0.2,0.4"}, true, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--method-setup", "m.ini"};
        args.insert(args.end(), c.given.begin(), c.given.end());
        args.push_back("p.jpg");
        const BatchParse parsed = parseBatchArguments(args);
        const std::string shown = c.given.empty() ? "(none)" : c.given.front() + " " + c.given.back();
        ASSERT_EQ(parsed.options.has_value(), c.ok) << shown << ": " << parsed.error;
        // For a rejected case, the message must contain the option's own name, taken from the
        // case's first word.
        if (c.ok)
            EXPECT_EQ(StainOptionGiven(*parsed.options), c.stains) << shown;
        else
            EXPECT_NE(parsed.error.find(c.given.front()), std::string::npos) << parsed.error;
    }
    // One full parse shows where the values land: a fixed --white clears stainWhiteAuto and fills
    // the per-channel fields, and the thresholds keep their given order.
    const BatchParse p = parseBatchArguments(
        {"--method-setup", "m.ini", "--white", "240,238,235", "--thresholds", "0.1,0.25,0.5", "--targets", "nuclei", "x"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->targets, TargetSource::Nuclei);
    EXPECT_FALSE(p.options->stainWhiteAuto);
    EXPECT_EQ(p.options->stainWhiteRed, 240);
    EXPECT_EQ(p.options->stainWhiteBlue, 235);
    EXPECT_EQ(p.options->thresholds, (std::vector<double>{0.1, 0.25, 0.5}));
}
