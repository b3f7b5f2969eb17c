#include "core/analysis/batch_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tintara;

namespace {
SummaryRow row(const std::string& file, const std::string& score, const std::string& error = "")
{
    SummaryRow r;
    r.file = file;
    r.method = " Red ";
    r.targets = 3;
    r.counts = {2, 1, 0, 0, 0, 0, 0};
    r.percentages = {"66.67", "33.33", "0", "0", "0", "0"};
    r.positive = "66.67";
    r.score = score;
    r.error = error;
    r.countedTwice = "0";
    r.name = file.substr(0, file.find('.'));
    r.width = "640";
    r.height = "480";
    r.diameter = "12";
    r.targetsSource = "random:3";
    r.methodSetup = "-setups/ki67.ini";
    r.version = "1.2.3";
    return r;
}

bool same(const SummaryRow& a, const SummaryRow& b)
{
    return a.file == b.file && a.method == b.method && a.targets == b.targets && a.counts == b.counts &&
           a.percentages == b.percentages && a.positive == b.positive && a.score == b.score && a.error == b.error &&
           a.countedTwice == b.countedTwice && a.name == b.name && a.width == b.width && a.height == b.height &&
           a.diameter == b.diameter && a.targetsSource == b.targetsSource && a.methodSetup == b.methodSetup &&
           a.version == b.version;
}
} // namespace

TEST(SummaryCsv, ReadsBackWhatItWrites)
{
    const std::vector<SummaryRow> rows = {row("a.bmp", "5"), row("with, comma \"and quotes\".bmp", "-3"),
                                          row("line\r\nbreak.jpg", "", "The file \"x\" cannot be read.")};
    std::vector<SummaryRow> back;
    ASSERT_TRUE(ParseSummaryCsv(SummaryCsv(rows), back));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(same(back[i], rows[i])) << i;

    EXPECT_TRUE(ParseSummaryCsv(SummaryCsv({}), back));
    EXPECT_TRUE(back.empty());
    const std::string header = SummaryCsv({}).substr(0, SummaryCsv({}).size() - 2);
    for (const std::string& foreign : {std::string(), std::string("name,value\r\nx,1\r\n"),
                                       header + "\r\na.bmp,too,few\r\n", header + "\r\n\"open quote,\r\n"})
        EXPECT_FALSE(ParseSummaryCsv(foreign, back)) << foreign;
}

TEST(SummaryCsv, AMergedRowReplacesTheSameFileInPlaceOrComesLast)
{
    std::vector<SummaryRow> rows = {row("a.bmp", "1"), row("b.bmp", "2")};
    MergeSummaryRow(rows, row("a.bmp", "7"));
    MergeSummaryRow(rows, row("c.bmp", "3"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].file, "a.bmp");
    EXPECT_EQ(rows[0].score, "7");
    EXPECT_EQ(rows[1].score, "2");
    EXPECT_EQ(rows[2].file, "c.bmp");
}

TEST(SummaryCsv, FileNamesThatASpreadsheetWouldRunAreWrittenAsText)
{
    const struct {
        std::string name;
        std::string cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\").bmp", "\"'=HYPERLINK(\"\"http://x\"\").bmp\""},
        {"+1.bmp", "'+1.bmp"},
        {"-2+3.bmp", "'-2+3.bmp"},
        {"@SUM(A1).bmp", "'@SUM(A1).bmp"},
        {"\tx.bmp", "'\tx.bmp"},
        {"'quoted.bmp", "''quoted.bmp"},
        {"slides/=a.bmp", "slides/=a.bmp"}, // only the first character counts
        {"plain.bmp", "plain.bmp"},
    };
    for (const auto& c : cases) {
        const std::string csv = SummaryCsv({row(c.name, "-5")});
        const std::string line = csv.substr(csv.find("\r\n") + 2);
        EXPECT_EQ(line.substr(0, line.find(", Red ,")), c.cell) << c.name;
        EXPECT_NE(line.find(",-5,"), std::string::npos) << line; // numbers stay numbers
        std::vector<SummaryRow> back;
        ASSERT_TRUE(ParseSummaryCsv(csv, back));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].file, c.name);
    }
}

// Tables of earlier versions are read too: their unclassified cell "N (D)" is split into the
// count and the counts beyond one per target, and their names are the pictures' stems.
TEST(SummaryCsv, TablesOfEarlierVersionsAreReadIntoTodaysColumns)
{
    const std::string earlier = "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                                "error\r\n"
                                "slides/a.b.jpg,H+RGB,60,40,49,0,0,0,0,0 (-49),44.9,55.1,0,0,0,0,45,210,\r\n"
                                "c.bmp,Red,4,2,1,0,0,0,0,1,66.7,33.3,0,0,0,0,67,167,\r\n"
                                "d.bmp,Red,,,,,,,,,,,,,,,,,not a picture\r\n";
    std::vector<SummaryRow> rows;
    ASSERT_TRUE(ParseSummaryCsv(earlier, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].counts[6], 0);
    EXPECT_EQ(rows[0].countedTwice, "49");
    EXPECT_EQ(rows[0].name, "a.b");
    EXPECT_EQ(rows[1].counts[6], 1);
    EXPECT_EQ(rows[1].countedTwice, "0");
    EXPECT_EQ(rows[2].countedTwice, "");
    EXPECT_FALSE(rows[2].targets.has_value()); // a failure counted nothing
    EXPECT_FALSE(rows[2].counts[0].has_value());
    EXPECT_EQ(rows[2].error, "not a picture");
    const std::string today = SummaryCsv(rows);
    EXPECT_EQ(today.rfind("file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                          "counted_twice,",
                          0),
              0u);
    EXPECT_NE(today.find("\r\nslides/a.b.jpg,H+RGB,60,40,49,0,0,0,0,0,44.9,55.1,0,0,0,0,45,210,49,a.b,,,,,,,,\r\n"),
              std::string::npos)
        << today;
    // A column of no version, or one twice, makes it no table of ours.
    EXPECT_FALSE(ParseSummaryCsv("file,method,extra\r\n", rows));
    EXPECT_FALSE(ParseSummaryCsv(today.substr(0, today.find("\r\n")) + ",file\r\n", rows));
}

// Counts are whole numbers in the table as intText writes them, an empty cell a count not shown;
// a table with anything else in a count cell is not one this program wrote.
TEST(SummaryCsv, CountCellsAreWholeNumbersOrEmpty)
{
    const struct {
        const char* text;
        bool ok;
        CountCell count;
    } cases[] = {
        {"", true, std::nullopt}, {"0", true, 0},     {"17", true, 17},    {"-3", true, -3},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"007", false, {}},       {"-0", false, {}},  {"+4", false, {}},   {" 4", false, {}},
        {"4 ", false, {}},        {"4.0", false, {}}, {"1e3", false, {}},  {"-", false, {}},
        {"x", false, {}},         {"0 (-2)", false, {}}, {"9223372036854775808", false, {}},
    };
    for (const auto& c : cases) {
        CountCell count = 99;
        EXPECT_EQ(ParseCountCell(c.text, count), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(count, c.count) << c.text;
            EXPECT_EQ(CountCellText(count), c.text); // written back as it was read
        }
    }
    std::string table = SummaryCsv({row("a.bmp", "5")});
    const size_t at = table.find(",3,2,1,0,0,0,0,0,");
    ASSERT_NE(at, std::string::npos) << table;
    std::vector<SummaryRow> back;
    ASSERT_TRUE(ParseSummaryCsv(table, back));
    EXPECT_FALSE(ParseSummaryCsv(table.replace(at, 3, ",3x,"), back)) << table;
}

TEST(OutputNames, APictureKeepsItsNameAndOthersOfTheSameNameGetTheNextFree)
{
    std::vector<OutputName> names;
    std::set<std::string> files = {"b.results.txt"}; // left by something no record explains
    auto taken = [&](const std::string& name) { return files.count(name + ".results.txt") > 0; };
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"x/a.bmp", "a"},        {"y/a.bmp", "a.bmp"}, {"z/a.bmp", "a-2"},   {"x/a.bmp", "a"},
        {"a.jpg", "a.jpg"},      {"w/a.jpg", "a-3"},   {"b.bmp", "b.bmp"},   {"y/b.bmp", "b-2"},
        {"noextension", "noextension"}, {".hidden", ".hidden"}, {"q/.hidden", ".hidden-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaimOutputName(names, c.file, taken), c.name) << c.file;
    EXPECT_EQ(names.size(), 10u);

    std::vector<OutputName> back;
    ASSERT_TRUE(ParseOutputNamesCsv(OutputNamesCsv(names), back));
    ASSERT_EQ(back.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back[i].name, names[i].name);
        EXPECT_EQ(back[i].file, names[i].file);
    }
    EXPECT_FALSE(ParseOutputNamesCsv("file,name\r\n", back));
}

// Output names are text: a Latin-1 file name gives its UTF-8 spelling (and yields to a name that
// was UTF-8 already as any other name would), and a long one a name that fits, told apart from
// other long ones by a hash of the whole.
TEST(OutputNames, ALatinOneNameGivesItsUtf8SpellingAndALongOneAShortName)
{
    EXPECT_EQ(FileNameText("F\xE4rbung"), "F\xC3\xA4rbung");
    EXPECT_EQ(FileNameText("F\xC3\xA4rbung"), "F\xC3\xA4rbung");
    EXPECT_EQ(FileNameText("\xC3(\xF0\x9F\x98"), "\xC3\x83(\xC3\xB0\xC2\x9F\xC2\x98"); // cut short
    EXPECT_EQ(FileNameText("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");               // a surrogate
    EXPECT_TRUE(IsUtf8Text("F\xC3\xA4rbung \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsUtf8Text("F\xE4rbung"));

    std::vector<OutputName> names;
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(ClaimOutputName(names, "x/F\xE4rbung.jpg", none), "F\xC3\xA4rbung");
    EXPECT_EQ(ClaimOutputName(names, "x/F\xC3\xA4rbung.jpg", none), "F\xC3\xA4rbung.jpg");
    const std::string longName = std::string(100, 'a') + "\xC3\xA4" + std::string(150, 'b');
    const std::string shortened = ClaimOutputName(names, "y/" + longName + "1.png", none);
    const std::string other = ClaimOutputName(names, "y/" + longName + "2.png", none);
    for (const std::string& name : {shortened, other}) {
        EXPECT_LE(name.size(), kMaxOutputNameBytes);
        EXPECT_TRUE(IsUtf8Text(name)) << name;
        EXPECT_EQ(name.substr(0, 102), longName.substr(0, 102));
    }
    EXPECT_NE(shortened, other);
    EXPECT_EQ(ClaimOutputName(names, "y/" + longName + "1.png", none), shortened); // kept
    // The same long name from another folder: another short name, still fitting.
    const std::string again = ClaimOutputName(names, "z/" + longName + "1.png", none);
    EXPECT_NE(again, shortened);
    EXPECT_LE(again.size(), kMaxOutputNameBytes);
    // A cut is never made inside a character.
    EXPECT_EQ(ShortOutputName(std::string(140, 'a') + "\xC3\xA4" + std::string(20, 'b')).substr(140, 1), "~");
}

// Every text cell is guarded as the file names are, and read back without the guard; a new
// name never needs the guard, so it is always the stem of the picture's files as it stands.
TEST(SummaryCsv, EveryTextCellIsGuardedAndNamesNeverNeedIt)
{
    SummaryRow r = row("a.bmp", "1");
    r.error = "=1+2/pic.csv: line 3 gives no x and y";
    r.method = "+L";
    r.version = "@1";
    r.methodSetup = "-m.ini";
    const std::string csv = SummaryCsv({r});
    EXPECT_NE(csv.find(",'=1+2/pic.csv: line 3 gives no x and y,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'+L,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'@1,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'-m.ini,"), std::string::npos) << csv;
    std::vector<SummaryRow> back;
    ASSERT_TRUE(ParseSummaryCsv(csv, back));
    EXPECT_EQ(back[0].error, r.error);
    EXPECT_EQ(back[0].method, r.method);
    EXPECT_EQ(back[0].version, r.version);

    std::vector<OutputName> names;
    const auto none = [](const std::string&) { return false; };
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"x/+ctrl.png", "_+ctrl"}, {"y/+ctrl.png", "_+ctrl.png"}, {"z/+ctrl.png", "_+ctrl-2"},
             {"=A1.bmp", "_=A1"}, {"'q.bmp", "_'q"}, {"@x.bmp", "_@x"}, {"-5.bmp", "_-5"}, {"a-5.bmp", "a-5"}}) {
        EXPECT_EQ(ClaimOutputName(names, file, none), name) << file;
        EXPECT_EQ(FileNameCell(name), name) << name;
    }
}

TEST(TargetCentres, ReadFromPlainLinesAndFromToolExports)
{
    const struct {
        const char* text;
        std::vector<TargetCentre> centres;
    } cases[] = {
        {"20,20\n60.5,20\n", {{20, 20}, {60.5, 20}}},
        {"x,y\r\n1,2\r\n\r\n3,4\r\n", {{1, 2}, {3, 4}}},
        {"X;Y,\n", {}},                                           // a header and nothing after it
        {"id,y,x,area\n1,10,20,5\n2,30,40,6\n", {{20, 10}, {40, 30}}}, // named columns anywhere
        // QuPath counts from the picture's corner: its 0.5 is the first pixel's centre.
        {"Name\tClass\tCentroid X px\tCentroid Y px\nCell\tTumor\t100.25\t50\n", {{99.75, 49.5}}},
        {" \tArea\tX\tY\n1\t12\t7.5\t8\n2\t13\t9\t10\n", {{7.5, 8}, {9, 10}}}, // a row-number column
        {"\"Image\",\"Centroid X px\",\"Centroid Y px\"\n\"a, b.jpg\",3,4\n", {{2.5, 3.5}}},
        {"\xEF\xBB\xBFx,y,area\n5,6,7\n", {{5, 6}}}, // a spreadsheet's byte order mark
    };
    for (const auto& c : cases) {
        std::vector<TargetCentre> centres;
        std::string error;
        ASSERT_TRUE(ParseTargetCentres(c.text, centres, error)) << c.text << ": " << error;
        ASSERT_EQ(centres.size(), c.centres.size()) << c.text;
        for (size_t i = 0; i < centres.size(); ++i) {
            EXPECT_EQ(centres[i].x, c.centres[i].x) << c.text;
            EXPECT_EQ(centres[i].y, c.centres[i].y) << c.text;
        }
    }
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"1,2\nthree,4\n", "line 2"},
        {"name,area,perimeter\n1,2,3\n", "names no x and y"},
        {"x,y\n1,\n", "line 2"},
        {"x,y\n1,nan\n", "line 2"},
        {"Centroid X px\tCentroid Y px\n1,5\t2\n", "line 2"}, // decimals are written with a point
    };
    for (const auto& b : bad) {
        std::vector<TargetCentre> centres;
        std::string error;
        EXPECT_FALSE(ParseTargetCentres(b.text, centres, error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << b.text << ": " << error;
    }
}

// QuPath writes its detections' centres in microns (or pixels), CellProfiler as
// Location_Center_X/Y in pixels; centres in microns need the picture's pixel size.
TEST(TargetCentres, PointTablesOfImageToolsInPixelsAndMicrons)
{
    const std::string qupathMicrons =
        "Image\tName\tClass\tParent\tROI\tCentroid X \xC2\xB5m\tCentroid Y \xC2\xB5m\tNucleus: Area\n"
        "ihc.png\tCell\tPositive\tAnnotation\tPolygon\t25.5\t10\t42.5\n"
        "ihc.png\tCell\tNegative\tAnnotation\tPolygon\t5\t0.25\t30\n";
    std::vector<TargetCentre> centres;
    std::string error;
    EXPECT_TRUE(TargetCentresInMicrons(qupathMicrons));
    ASSERT_TRUE(ParseTargetCentres(qupathMicrons, centres, error, 0.5)) << error;
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0].x, 50.5); // from the picture's corner, as QuPath counts
    EXPECT_EQ(centres[0].y, 19.5);
    EXPECT_EQ(centres[1].x, 9.5);
    EXPECT_EQ(centres[1].y, 0);
    EXPECT_EQ(centres[1].line, 3);
    // Without a pixel size nothing is guessed: the table is refused with the reason.
    for (double none : {0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(ParseTargetCentres(qupathMicrons, centres, error, none));
        EXPECT_NE(error.find("pixel size"), std::string::npos) << error;
    }
    // The Greek mu some tools write, and pixels preferred where a table gives both.
    ASSERT_TRUE(ParseTargetCentres("Centroid X \xCE\xBCm,Centroid Y \xCE\xBCm\n3,6\n", centres, error, 3)) << error;
    EXPECT_EQ(centres.at(0).x, 0.5);
    EXPECT_EQ(centres.at(0).y, 1.5);
    const std::string both = "Centroid X \xC2\xB5m,Centroid Y \xC2\xB5m,Centroid X px,Centroid Y px\n3,6,7,8\n";
    EXPECT_FALSE(TargetCentresInMicrons(both));
    ASSERT_TRUE(ParseTargetCentres(both, centres, error)) << error;
    EXPECT_EQ(centres.at(0).x, 6.5);
    EXPECT_EQ(centres.at(0).y, 7.5);

    const std::string cellProfiler = "ImageNumber,ObjectNumber,AreaShape_Area,Location_Center_X,Location_Center_Y\n"
                                     "1,1,120,14.5,200\n1,2,98,300,7.25\n";
    EXPECT_FALSE(TargetCentresInMicrons(cellProfiler));
    ASSERT_TRUE(ParseTargetCentres(cellProfiler, centres, error)) << error;
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0].x, 14.5);
    EXPECT_EQ(centres[0].y, 200);
    EXPECT_EQ(centres[1].x, 300);
    EXPECT_EQ(centres[1].y, 7.25);
}

// The stain columns come after the error, and only into a table one of whose rows has them, so a
// table of pictures measured without stains keeps the columns it always had (and the setup's hash
// at the end of every row).
TEST(SummaryCsv, StainColumnsFollowTheErrorOnlyWhenARowHasThem)
{
    const std::string plainHeader =
        "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,counted_twice,name,"
        "width,height,diameter,targets_source,method_setup,version,error,setup_sha256\r\n";
    const std::string plain = SummaryCsv({row("a.jpg", "1"), row("b.jpg", "2", "not a picture")});
    EXPECT_EQ(plain.substr(0, plainHeader.size()), plainHeader);

    SummaryRow stained = row("c.jpg", "3");
    stained.stain = {"H-DAB", "nucleus", "10", "4", "3", "2", "1", "60.0", "100.0", "4", "2", "6", "55.5"};
    const std::string text = SummaryCsv({row("a.jpg", "1"), stained});
    const std::string stainedHeader = plainHeader.substr(0, plainHeader.find(",setup_sha256")) +
                                      ",stain_set,compartment,nuclei,negative,tier1,tier2,tier3,stain_positive,"
                                      "h_score,allred_proportion,allred_intensity,allred,labelling_index_area,"
                                      "setup_sha256\r\n";
    EXPECT_EQ(text.substr(0, stainedHeader.size()), stainedHeader);
    // The row without stains leaves their cells empty; the one with them ends in its cells.
    EXPECT_NE(text.find("1.2.3,,,,,,,,,,,,,,,\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1.2.3,,H-DAB,nucleus,10,4,3,2,1,60.0,100.0,4,2,6,55.5,\r\n"), std::string::npos) << text;

    // Read back, the cells return; merged with a table of the old columns, the header grows at its end.
    std::vector<SummaryRow> rows;
    ASSERT_TRUE(ParseSummaryCsv(text, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].stain, stained.stain);
    EXPECT_TRUE(same(rows[1], stained));
    std::vector<SummaryRow> old;
    ASSERT_TRUE(ParseSummaryCsv(plain, old));
    MergeSummaryRow(old, rows[1]);
    EXPECT_EQ(SummaryCsv(old).substr(0, stainedHeader.size()), stainedHeader);
    // A table whose stain cells are all empty is written with the old columns again.
    EXPECT_EQ(SummaryCsv(std::vector<SummaryRow>{rows[0]}).substr(0, plainHeader.size() + 1), plainHeader + "a");
}

// Cells after the file column: none by default, and as many as named, quoted where needed.
TEST(TargetsCsv, ExtraCellsComeAfterTheFile)
{
    TargetRow r;
    r.id = 1;
    r.x = 10.5;
    r.y = 20;
    r.types = {7};
    r.extra = {"0.4500", "0.3000", "0.0100", "1"};
    const std::string plain = TargetsCsv({r}, "p.jpg");
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file");
    EXPECT_EQ(plain.substr(plain.size() - 8), ",p.jpg\r\n");
    const std::string stained = TargetsCsv({r}, "p.jpg", {"hematoxylin_od", "dab_od", "residual_od", "tier"});
    EXPECT_EQ(stained.substr(0, stained.find("\r\n")),
              "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file,hematoxylin_od,dab_od,residual_od,tier");
    EXPECT_NE(stained.find(",p.jpg,0.4500,0.3000,0.0100,1\r\n"), std::string::npos) << stained;
}
