/*
 * Checks parseBatchArguments, which turns a command line into either a filled BatchOptions or an
 * error text, and batchHelpText. The first test covers the defaults and each option, the second
 * the command lines that must be refused, and the third that the help text names every option.
 */
#include "core/analysis/batch_options.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(BatchOptions, DefaultsAndEveryOption)
{
    // With only the method setup and a picture given, every other field keeps its default, and
    // diameterGiven stays false, so the default of 12 can be told apart from a 12 the user typed.
    auto p = parseBatchArguments({"--method-setup", "m.ini", "a.bmp"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->targets, TargetSource::Detect);
    EXPECT_EQ(p.options->diameter, 12);
    EXPECT_FALSE(p.options->diameterGiven);
    EXPECT_EQ(p.options->outDir, "./tintara-results");
    EXPECT_TRUE(p.options->detectSetup.empty());

    // Both the "--name value" and "--name=value" spellings are accepted, and "--" ends the
    // options, so "--odd-name.jpg" is taken as a picture. A diameter of 0 is accepted here, while
    // 31 is refused below. The three "--wb" numbers end with the blue one, 230.
    p = parseBatchArguments({"--method-setup=m.ini", "--targets", "random:150", "--detect-setup", "d.ini",
                             "--diameter", "0", "--wb", "250,240,230", "--out", "o", "--annotate", "gif",
                             "--quiet", "a.bmp", "--", "--odd-name.jpg"});
    ASSERT_TRUE(p.options) << p.error;
    const BatchOptions& o = *p.options;
    EXPECT_EQ(o.targets, TargetSource::Random);
    EXPECT_EQ(o.randomCount, 150);
    EXPECT_EQ(o.detectSetup, "d.ini");
    EXPECT_EQ(o.diameter, 0);
    EXPECT_TRUE(o.diameterGiven);
    EXPECT_TRUE(o.whiteBalance);
    EXPECT_EQ(o.wbBlue, 230);
    EXPECT_EQ(o.annotate, "gif");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.bmp", "--odd-name.jpg"}));

    // The later "--targets" wins, and a value other than "random" or "random:N" is taken as the
    // path of a CSV file of centres.
    p = parseBatchArguments({"--method-setup", "m.ini", "--targets", "random", "--targets", "pts.csv", "x.bmp"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->targets, TargetSource::CsvFile);
    EXPECT_EQ(p.options->targetsCsv, "pts.csv");
}

TEST(BatchOptions, UsageErrors)
{
    // Each of these command lines must give no options and a non-empty error, whether the option
    // is missing, the value is out of range or malformed, or the option is unknown.
    const std::vector<std::vector<std::string>> bad = {
        {"a.bmp"},                                             // no method setup
        {"--method-setup", "m.ini"},                           // no picture
        {"--method-setup", "m.ini", "--diameter", "31", "a"},  // out of range
        {"--method-setup", "m.ini", "--diameter", "x", "a"},
        {"--method-setup", "m.ini", "--wb", "1,2", "a"},
        {"--method-setup", "m.ini", "--wb", "1,2,256", "a"},
        {"--method-setup", "m.ini", "--annotate", "png", "a"},
        {"--method-setup", "m.ini", "--targets", "random:0", "a"},
        {"--method-setup", "m.ini", "--bogus", "a"},
        {"--method-setup"},
    };
    for (const auto& args : bad) {
        const auto p = parseBatchArguments(args);
        EXPECT_FALSE(p.options) << args.back();
        EXPECT_FALSE(p.error.empty());
    }
    // "--help" alone gives options with help set, even though no method setup or picture is named.
    EXPECT_TRUE(parseBatchArguments({"--help"}).options->help);
}

TEST(BatchOptions, HelpNamesEveryOption)
{
    const std::string help = batchHelpText();
    for (const char* option : {"--method-setup", "--targets", "--detect-setup", "--diameter", "--wb", "--out",
                               "--annotate", "--quiet", "--help", "summary.csv", "targets.csv"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
