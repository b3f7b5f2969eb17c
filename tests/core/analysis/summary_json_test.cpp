// A summary row as a line of JSON: the table's columns as keys, text as strings without the
// spreadsheet guard, numbers as JSON numbers, empty numbers as null, stain columns only when
// measured.
#include "core/analysis/summary_json.h"
#include "core/stain/stain_tables.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(SummaryJson, TextNumbersAndEmptyCellsAsJsonHasThem)
{
    SummaryRow row;
    row.file = "/data/\"odd\"\\name\t1.png";
    row.method = "Abs(H)";
    row.methodSetup = "=sum.ini"; // guarded in the table, as it is here
    row.error = "-1 \x01";
    row.targets = 12;
    row.counts = {3, 0, 9, 0, 0, 0, 0};
    row.percentages = {"25", "0", "75", "0", "0", "0"};
    row.positive = "25";
    row.score = "-3";
    row.countedTwice = "0";
    row.width = "640";
    row.height = ""; // not known
    row.diameter = "12";
    row.version = "1.0";
    const std::string line = SummaryJsonLine(row);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1); // one line
    EXPECT_EQ(line.rfind("{\"file\":\"/data/\\\"odd\\\"\\\\name\\t1.png\",\"method\":\"Abs(H)\",\"targets\":12,", 0), 0u)
        << line;
    for (const char* part : {"\"t3\":9,", "\"p3\":75,", "\"score\":-3,", "\"width\":640,", "\"height\":null,",
                             "\"method_setup\":\"=sum.ini\"", "\"error\":\"-1 \\u0001\"", "\"version\":\"1.0\""})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    EXPECT_EQ(line.find("stain_set"), std::string::npos) << line; // stains not measured
    // JSON is UTF-8: a Latin-1 file name gives its characters in UTF-8.
    SummaryRow latin1 = row;
    latin1.file = "/data/F\xE4rbung.png";
    EXPECT_EQ(SummaryJsonLine(latin1).rfind("{\"file\":\"/data/F\xC3\xA4rbung.png\",", 0), 0u);

    // A share with a decimal point stays a number; the stain columns come once measured.
    row.percentages[0] = "12.5";
    row.stain.assign(SummaryStainColumns().size(), "");
    row.stain[0] = "H-DAB";
    row.stain[1] = "nucleus";
    row.stain[2] = "40";
    const std::string stained = SummaryJsonLine(row);
    EXPECT_NE(stained.find("\"p1\":12.5,"), std::string::npos) << stained;
    EXPECT_NE(stained.find("\"stain_set\":\"H-DAB\",\"compartment\":\"nucleus\",\"nuclei\":40,"), std::string::npos)
        << stained;
    EXPECT_NE(stained.find("\"labelling_index_area\":null,\"setup_sha256\":\"\"}"), std::string::npos) << stained;
}

// The pixel-size columns are keys of a row whose pixel size is known, and only of such a row.
TEST(SummaryJson, PixelSizeColumnsWhereKnown)
{
    SummaryRow row;
    row.file = "a.png";
    row.targets = 3;
    EXPECT_EQ(SummaryJsonLine(row).find("pixel_size_um"), std::string::npos);
    row.calibration = {"0.25", "2.500", "0.001000", "3000.0", ""};
    const std::string line = SummaryJsonLine(row);
    EXPECT_NE(line.find("\"pixel_size_um\":0.25,\"diameter_um\":2.500,\"analysed_area_mm2\":0.001000,"
                        "\"targets_per_mm2\":3000.0,\"nuclei_per_mm2\":null,\"setup_sha256\":\"\"}"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("stain_set"), std::string::npos);
}
