// The sample a new user counts first: its setup files read as the program reads them, and
// tintara-batch finds and sorts the nuclei the generator drew into the picture.
#include "io/batch/batch_runner.h"
#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_window_settings.h"
#include "core/program/shared_procedures.h"
#include "support/temp_folder.h"
#include "core/colour/type_looks.h"
#include "core/analysis/batch_csv.h"

#include <algorithm>

#include <QImage>
#include <fstream>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace tintara;

namespace {

const std::string kSample = TINTARA_SAMPLE_DIR;

std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

struct Nucleus {
    double x, y, r;
    bool brown;
};

std::vector<Nucleus> truth()
{
    std::vector<Nucleus> nuclei;
    for (const auto& row : csvRows(ReadWholeFile(kSample + "/stained-nuclei.truth.csv")))
        nuclei.push_back({parseReal(row.at(1)), parseReal(row.at(2)), parseReal(row.at(3)), row.at(4) == "brown"});
    return nuclei;
}

} // namespace

TEST(Sample, SortSetupSortsBrownAgainstBlueUnderBrownPlusL)
{
    const std::optional<SortSetup> setup = ReadSortSetupFile(kSample + "/brown-blue.ini");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->method, 12);
    EXPECT_EQ(SortSetupDiameter(*setup), 10);
    const double border = parseReal(setup->borderText);
    // Each stored reader value is the value the program itself takes from the reader's colour,
    // and the brown types lie below the balance border, the blue one above it.
    const int halves[3] = {1, 1, 2};
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE("type " + std::to_string(t + 1));
        for (const auto& [colour, value] : {std::pair{setup->left[t], setup->leftValue[t]},
                                             std::pair{setup->right[t], setup->rightValue[t]}}) {
            ASSERT_NE(colour, kUnsetColor);
            EXPECT_EQ(value, formatReal(ReaderValue(colour, 12, border)));
            const ResolvedColor rgb = ColorToRGB(colour);
            EXPECT_EQ(HalfOf(border, SplitMeasure(12, rgb, RGBToHSL(rgb.R, rgb.G, rgb.B))), halves[t]);
        }
    }
    for (size_t t = 3; t < 6; ++t)
        EXPECT_EQ(setup->left[t], kUnsetColor);
    EXPECT_EQ(ScoreSettingText(*setup), "+~+~-~-~-~-~3~1~0~0~0~0~");
}

TEST(Sample, DetectionSetupAppliesAsTheWindowWouldApplyIt)
{
    MemorySettingsStore store;
    ReadAutoDetectSetup(kSample + "/detect-nuclei.ini", store);
    const AutoDetectSettings s = ResolveAutoDetectSettings(store, true);
    EXPECT_EQ(AutoDetectSliderError(s), "");
    EXPECT_EQ(s.radiusMin, 5);
    EXPECT_EQ(s.radiusMax, 11);
    EXPECT_EQ(s.step, 3);
}

// Stated ranges, against the truth file: the generator draws about 80 nuclei (today 36 brown and
// 45 blue), 7 pairs of them touching.
// Detection must put a target on at least nine in ten, place no more than a tenth too many or too
// few, and the setup must type every nucleus it hits by its stain; the counts per stain must lie
// within 15 % of the truth.
TEST(Sample, BatchCountsTheNucleiTheGeneratorPlaced)
{
    const std::vector<Nucleus> nuclei = truth();
    ASSERT_GE(nuclei.size(), 70u);
    ASSERT_LE(nuclei.size(), 90u);
    const auto brownTruth = std::count_if(nuclei.begin(), nuclei.end(), [](const Nucleus& n) { return n.brown; });
    const auto blueTruth = static_cast<long>(nuclei.size()) - brownTruth;

    tintara::testing::TempFolder out;
    std::ostringstream log, err;
    ASSERT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--detect-setup",
                                   kSample + "/detect-nuclei.ini", "--targets", "detect", "--out",
                                   out.path().string(), kSample + "/stained-nuclei.bmp"},
                                  log, err),
              0)
        << err.str();

    const std::string table = ReadWholeFile(out.file("stained-nuclei.targets.csv"));
    const auto targets = csvRows(table);
    // The column of the types, by its heading.
    std::istringstream heading(table.substr(0, table.find('\n')));
    size_t typesColumn = 0;
    for (std::string name; std::getline(heading, name, ',') && name != "types";)
        ++typesColumn;
    EXPECT_GE(targets.size(), nuclei.size() * 9 / 10);
    EXPECT_LE(targets.size(), nuclei.size() * 11 / 10);
    std::vector<int> hits(nuclei.size());
    int strays = 0, mistyped = 0;
    for (const auto& target : targets) {
        const double x = parseReal(target.at(1)), y = parseReal(target.at(2));
        const std::string& types = target.at(typesColumn);
        size_t nearest = 0;
        for (size_t k = 1; k < nuclei.size(); ++k)
            if (std::hypot(nuclei[k].x - x, nuclei[k].y - y) < std::hypot(nuclei[nearest].x - x, nuclei[nearest].y - y))
                nearest = k;
        const Nucleus& n = nuclei[nearest];
        if (std::hypot(n.x - x, n.y - y) > n.r * 1.25) {
            ++strays;
            continue;
        }
        ++hits[nearest];
        const bool typedBrown = types == "1" || types == "2";
        if (typedBrown != n.brown || types == "7")
            ++mistyped;
    }
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(mistyped, 0);
    EXPECT_GE(std::count_if(hits.begin(), hits.end(), [](int h) { return h > 0; }), static_cast<long>(nuclei.size() * 9 / 10));

    const auto summary = csvRows(ReadWholeFile(out.file("summary.csv")));
    ASSERT_EQ(summary.size(), 1u);
    const auto& row = summary[0];
    EXPECT_EQ(row.at(1), "Brown+L");
    const long brown = leadingInteger(row.at(3)) + leadingInteger(row.at(4));
    const long blue = leadingInteger(row.at(5));
    EXPECT_NEAR(brown, brownTruth, brownTruth * 0.15);
    EXPECT_NEAR(blue, blueTruth, blueTruth * 0.15);
    EXPECT_EQ(row.at(9), "0"); // nothing unclassified
}

TEST(Sample, BatchMarksAndLegendTakeTheSetupsTypeLooks)
{
    tintara::testing::TempFolder out;
    const std::string named = out.file("named.ini");
    {
        std::ofstream file(named, std::ios::binary);
        // The section COLOR comes last in the sample's file.
        const std::string text = ReadWholeFile(kSample + "/brown-blue.ini");
        ASSERT_EQ(text.rfind('['), text.find("[COLOR]"));
        file << text << (text.back() == '\n' ? "" : "\n")
             << "cdTypeName_0=strong brown\ncdTypeColor_0=120,60,20\ncdTypeColor_3=12,300,4\n";
    }
    const auto run = [&](const std::string& setup, const std::string& folder, std::string& err) {
        std::ostringstream log, errors;
        const int code = RunBatchCommandLine({"--quiet", "--method-setup", setup, "--detect-setup",
                                              kSample + "/detect-nuclei.ini", "--annotate", "png", "--out",
                                              out.file(folder), kSample + "/stained-nuclei.bmp"},
                                             log, errors);
        err = errors.str();
        return code;
    };
    std::string plainErr, namedErr;
    ASSERT_EQ(run(kSample + "/brown-blue.ini", "plain", plainErr), 0) << plainErr;
    ASSERT_EQ(run(named, "named", namedErr), 0) << namedErr;
    SetTypeLooks({});
    // The bad colour is named; the name and the good colour are used all the same.
    EXPECT_NE(namedErr.find("cdTypeColor_3"), std::string::npos) << namedErr;
    EXPECT_EQ(plainErr.find("cdType"), std::string::npos);
    // The targets table gains the types' names as its last column and is otherwise as it was;
    // the result file stays as it was.
    std::vector<std::vector<std::string>> plainRows, namedRows;
    ASSERT_TRUE(SplitCsv(ReadWholeFile(out.file("plain/stained-nuclei.targets.csv")), plainRows));
    ASSERT_TRUE(SplitCsv(ReadWholeFile(out.file("named/stained-nuclei.targets.csv")), namedRows));
    ASSERT_EQ(namedRows.size(), plainRows.size());
    ASSERT_EQ(namedRows[0].back(), "type_names");
    const size_t typesAt = static_cast<size_t>(
        std::find(plainRows[0].begin(), plainRows[0].end(), "types") - plainRows[0].begin());
    int strongBrown = 0;
    for (size_t k = 0; k < plainRows.size(); ++k) {
        ASSERT_EQ(namedRows[k].size(), plainRows[k].size() + 1);
        EXPECT_TRUE(std::equal(plainRows[k].begin(), plainRows[k].end(), namedRows[k].begin()));
        if (k == 0)
            continue;
        // "1;4" -> "strong brown;Type 4"
        std::string expected, number;
        const std::string types = plainRows[k][typesAt] + ";";
        for (const char c : types) {
            if (c != ';') {
                number += c;
                continue;
            }
            if (!number.empty())
                expected += (expected.empty() ? "" : ";") + (number == "1" ? std::string("strong brown") : "Type " + number);
            number.clear();
        }
        EXPECT_EQ(namedRows[k].back(), expected) << k;
        strongBrown += expected.rfind("strong brown", 0) == 0;
    }
    EXPECT_GT(strongBrown, 0);
    EXPECT_EQ(ReadWholeFile(out.file("named/stained-nuclei.results.txt")),
              ReadWholeFile(out.file("plain/stained-nuclei.results.txt")));
    // The picture: type 1 marks in brown where the standard run has red ones.
    const QImage plain(QString::fromStdString(out.file("plain/stained-nuclei.annotated.png")));
    const QImage coloured(QString::fromStdString(out.file("named/stained-nuclei.annotated.png")));
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(coloured.isNull());
    EXPECT_GT(coloured.height(), plain.height() - 1) << "the legend grows, never shrinks";
    int brown = 0;
    for (int y = 0; y < std::min(plain.height(), coloured.height()); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) == qRgb(255, 0, 0) && coloured.pixel(x, y) == qRgb(120, 60, 20))
                ++brown;
    EXPECT_GT(brown, 10 * 8) << "ten strong brown marks";
}
