/*
 * Tests the text of the stain tables. Target columns are named after the matrix's stains. The
 * per-nucleus CSV has CRLF rows and adds micrometre and membrane columns when asked. Each summary
 * cell must line up with the summary header. FixedNumber must format with a point whatever the
 * locale and turn negative zero into plain zero.
 */
#include "core/stain/stain_tables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tintara;

namespace {

// Builds a matrix from a set. A refusal is recorded as a failed expectation, but the matrix is
// still returned so the test carries on.
StainMatrix MatrixOf(const StainSet& set)
{
    StainMatrix m;
    std::string error;
    EXPECT_TRUE(MakeStainMatrix(set, m, error)) << error;
    return m;
}

} // namespace

TEST(StainTables, ColumnsAreNamedAfterTheStains)
{
    // A two-stain set gets residual_od as its third column, and tier always comes last.
    EXPECT_EQ(TargetStainColumns(MatrixOf(DefaultStainSet())),
              (std::vector<std::string>{"hematoxylin_od", "dab_od", "residual_od", "tier"}));
    EXPECT_EQ(TargetStainColumns(MatrixOf(*FindStainPreset("H-E-DAB"))),
              (std::vector<std::string>{"hematoxylin_od", "eosin_od", "dab_od", "tier"}));
    TargetStainValues v;
    v.mean = {0.45, 0.30004, -0.00001};
    // ODs are written with four decimals. -0.00001 rounds to "0.0000" with no minus sign, and the
    // tier is written as a plain integer.
    EXPECT_EQ(TargetStainCells(v, 1), (std::vector<std::string>{"0.4500", "0.3000", "0.0000", "1"}));

    NucleiMeasurement m;
    m.matrix = MatrixOf(*FindStainPreset("H-E-DAB"));
    NucleusValues n;
    n.x = 12.345;
    n.y = 7;
    n.area = 81;
    n.mean = {0.44, 0.02, 0.31};
    n.cellMean = 0.2;
    n.cytoplasmMean = 0.05;
    n.scoredMax = 0.52;
    m.nuclei = {n, n};
    m.tiers = {1, 1};
    // Ids count from 1, x and y take two decimals, and the area is a whole number. The cell,
    // cytoplasm and maximum columns take the name of the scored stain, which is DAB in the H-E-DAB
    // set.
    EXPECT_EQ(NucleiCsv(m),
              "id,x,y,area_px,hematoxylin_od,eosin_od,dab_od,cell_dab_od,cytoplasm_dab_od,dab_od_max,tier\r\n"
              "1,12.35,7.00,81,0.4400,0.0200,0.3100,0.2000,0.0500,0.5200,1\r\n"
              "2,12.35,7.00,81,0.4400,0.0200,0.3100,0.2000,0.0500,0.5200,1\r\n");
    // Under the membrane compartment each row ends with its membrane, after the micrometres.
    m.membranes = true;
    m.nuclei[0].membraneOd = 0.61234;
    m.nuclei[0].membraneCompleteness = 11.0 / 12;
    m.nuclei[1].membraneCompleteness = 0.25;
    m.tiers = {3, 1};
    // Worked, at 0.5 micrometres per pixel: x 12.345 becomes 6.173, y becomes 3.500, and the area
    // 81 · 0.25 = 20.25. The completeness 11/12 is written as 0.917. The class follows from OD and
    // completeness, and the tier column comes from m.tiers.
    EXPECT_EQ(NucleiCsv(m, 0.5),
              "id,x,y,area_px,hematoxylin_od,eosin_od,dab_od,cell_dab_od,cytoplasm_dab_od,dab_od_max,tier,x_um,y_um,"
              "area_um2,membrane_od,membrane_completeness,membrane_class\r\n"
              "1,12.35,7.00,81,0.4400,0.0200,0.3100,0.2000,0.0500,0.5200,3,6.173,3.500,20.25,0.6123,0.917,"
              "complete intense\r\n"
              "2,12.35,7.00,81,0.4400,0.0200,0.3100,0.2000,0.0500,0.5200,1,6.173,3.500,20.25,0.0000,0.250,"
              "incomplete faint\r\n");
    m.membranes = false;
    m.nuclei.clear();
    m.matrix = MatrixOf(DefaultStainSet());
    // With no nuclei only the header is written, and its names follow the H-DAB matrix.
    EXPECT_EQ(NucleiCsv(m),
              "id,x,y,area_px,hematoxylin_od,dab_od,residual_od,cell_dab_od,cytoplasm_dab_od,dab_od_max,tier\r\n");
}

TEST(StainTables, SummaryCellsFollowTheirColumns)
{
    StainScores s;
    s.objects = 294;
    s.tiers = {132, 81, 64, 17};
    s.positivePercent = 55.10204;
    s.hScore = 88.43537;
    s.allredProportion = 4;
    s.allredIntensity = 1;
    s.allred = 5;
    s.labellingIndexArea = 61.25;
    // NucleusMean is written as "nucleus". Percentages and the H-score take one decimal, so
    // 55.10204 becomes 55.1 and 61.25 becomes 61.2.
    const std::vector<std::string> cells = SummaryStainCells("H-DAB", StainCompartment::NucleusMean, s);
    ASSERT_EQ(cells.size(), SummaryStainColumns().size());
    EXPECT_EQ(SummaryStainColumns().front(), "stain_set");
    EXPECT_EQ(SummaryStainColumns().back(), "labelling_index_area");
    EXPECT_EQ(cells, (std::vector<std::string>{"H-DAB", "nucleus", "294", "132", "81", "64", "17", "55.1", "88.4", "4",
                                               "1", "5", "61.2"}));
}

TEST(StainTables, FixedNumbersIgnoreTheLocaleAndNegativeZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Cases: -0.00004 must not print as -0.0000 while -0.2 keeps its sign, 2.5 with no decimals
    // gives "2", and a huge value or NaN gives an empty cell.
    const Case cases[] = {{0.12345, 4, "0.1235"}, {-0.00004, 4, "0.0000"}, {-0.2, 1, "-0.2"}, {300, 1, "300.0"},
                          {2.5, 0, "2"},          {1e300, 1, ""},           {std::nan(""), 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FixedNumber(c.value, c.decimals), c.text);
    }
}
