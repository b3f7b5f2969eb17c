/*
 * Checks that per-type names and colours survive a write and read of the sort setup file, take
 * over the result marks when the setup is applied, and add legend lines to the annotation layout.
 * It also checks that a setup without them writes the file byte for byte as before, and that each
 * bad value is refused under its own key. The looks are process-wide state set through
 * SetTypeLooks, so the fixture clears them before and after each fixture test, and the legend test
 * resets them itself. Each fixture test works in its own temporary folder and writes its setup to
 * a.ini there.
 */
#include "core/colour/sort_setup_file.h"
#include "core/colour/type_looks.h"
#include "core/base/ini_profile.h"
#include "core/program/reader_items.h"
#include "core/colour/reader_lookup.h"
#include "core/result_picture/annotation_layout.h"
#include "core/result_picture/annotation_place.h"
#include "core/targets/target_marks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tintara;

namespace {

// The looks are the process's own: every test leaves them unset again.
class TypeLooksFile : public ::testing::Test {
protected:
    // Clearing the looks first lets a test start from the standard marks even when an earlier test
    // stopped before it could reset them.
    void SetUp() override
    {
        SetTypeLooks({});
        // The process id and the test's name keep two concurrent runs, or two tests, from sharing
        // a folder.
        dir = std::filesystem::temp_directory_path() /
              ("tintara_looks_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removing first clears whatever an earlier run with the same id and name left behind.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "a.ini").string();
    }
    void TearDown() override
    {
        SetTypeLooks({});
        std::filesystem::remove_all(dir);
    }
    // Reads the whole file in binary on every call, so each check sees the bytes of the latest
    // write, line endings included.
    std::string text() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream truncates the file and is closed at the end of the statement, so the
    // next read sees the full text.
    void writeText(const std::string& t) { std::ofstream(file, std::ios::binary) << t; }

    std::filesystem::path dir;
    std::string file;
};

// Only the method varies, so two calls with the same method give equal setups, which the
// byte-for-byte checks rely on; left colour i is (10·i, 20, 30), and only sign 0 is "+".
SortSetup setupOfMethod(int method)
{
    SortSetup s;
    s.method = method;
    s.zoomText = "100";
    s.diameterText = "14";
    s.borderText = "0.5";
    for (size_t i = 0; i < 6; ++i) {
        s.left[i] = rgbColor(10 * static_cast<int>(i), 20, 30);
        s.leftValue[i] = "0.25";
        s.signs[i] = i == 0 ? "+" : "-";
        s.weights[i] = std::to_string(i);
    }
    return s;
}

} // namespace

TEST_F(TypeLooksFile, NamesAndColoursRoundTripAndTakeOverTheMarks)
{
    SortSetup written = setupOfMethod(12);
    written.looks.names[0] = "strong brown";
    // The two bytes of ü must come back unchanged, compared as bytes.
    written.looks.names[2] = "blaue Kerne \xC3\xBC"; // UTF-8 kept as it is
    written.looks.colours[0] = rgbColor(120, 60, 20);
    written.looks.colours[5] = rgbColor(0, 0, 0);
    ASSERT_TRUE(WriteSortSetupFile(file, written));
    EXPECT_NE(text().find("cdTypeName_0=strong brown"), std::string::npos);
    EXPECT_NE(text().find("cdTypeColor_0=120,60,20"), std::string::npos);
    EXPECT_NE(text().find("cdTypeColor_5=0,0,0"), std::string::npos);
    // names[1] was never set, so no key for it may appear at all.
    EXPECT_EQ(text().find("cdTypeName_1"), std::string::npos) << "unset names are not written";

    const auto read = ReadSortSetupFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->problems.empty());
    // Comparing the whole looks also proves that the unset names and colours read back as unset.
    EXPECT_EQ(read->looks, written.looks);
    EXPECT_EQ(read->method, 12);
    EXPECT_EQ(read->left, written.left);
    EXPECT_EQ(read->signs, written.signs);

    // Applied, the marks take the colours; the border is the colour at half brightness.
    LeftReaders min;
    RightReaders max;
    MemorySettingsStore store;
    // The readers are initialised before the setup is applied to them.
    InitReaderItems(min, max);
    ApplySortSetup(*read, min, max, store);
    EXPECT_EQ(TypeNameOf(0), "strong brown");
    EXPECT_EQ(TypeNameOf(1), "");
    // Index 6 lies past the six names the looks hold, yet still asks for a name and must get an
    // empty one.
    EXPECT_EQ(TypeNameOf(6), "");
    EXPECT_EQ(ResultMarkFill(0), rgbColor(120, 60, 20));
    // The border halves each channel: (120, 60, 20) gives (60, 30, 10).
    EXPECT_EQ(ResultMarkBorder(0), rgbColor(60, 30, 10));
    // Black (0, 0, 0) is a set colour, not an unset one, so the fill is black rather than the
    // standard.
    EXPECT_EQ(ResultMarkFill(5), rgbColor(0, 0, 0));
    EXPECT_EQ(ResultMarkFill(1), StandardMarkFill(1));
    EXPECT_EQ(ResultMarkFill(6), StandardMarkFill(6));

    // A file without looks, applied, brings the standard colours back.
    ASSERT_TRUE(WriteSortSetupFile((dir / "plain.ini").string(), setupOfMethod(12)));
    // Applying a setup that has no looks must clear the looks the previous apply left, not merely
    // leave them in place.
    ApplySortSetup(*ReadSortSetupFile((dir / "plain.ini").string()), min, max, store);
    for (int t = 0; t < kTypeIndexCount; ++t) {
        EXPECT_EQ(ResultMarkFill(t), StandardMarkFill(t)) << t;
        EXPECT_EQ(TypeNameOf(t), "") << t;
    }
}

TEST_F(TypeLooksFile, WithoutLooksTheFileIsWrittenAsBefore)
{
    // The file a setup without looks gives: exactly the keys it always had, in their order.
    ASSERT_TRUE(WriteSortSetupFile(file, setupOfMethod(1)));
    const std::string plain = text();
    // No key of the type looks may be written when none is set.
    EXPECT_EQ(plain.find("cdType"), std::string::npos);
    // The count of 36 keys and the first and last names pin down both the set of keys and their
    // order.
    const std::vector<std::string> keys = GetPrivateProfileKeys("COLOR", file);
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_EQ(keys.front(), "RGB_MIN_0_ind1");
    EXPECT_EQ(keys.back(), "cdHistoscoreTNom_5");

    // Saving again over it changes no byte; neither does a read and write of the file.
    ASSERT_TRUE(WriteSortSetupFile(file, setupOfMethod(1)));
    EXPECT_EQ(text(), plain);
    // A setup read back and written again must also give the same bytes.
    ASSERT_TRUE(WriteSortSetupFile(file, *ReadSortSetupFile(file)));
    EXPECT_EQ(text(), plain);

    // A name set once and taken away again leaves the key empty, and it reads as unset.
    SortSetup named = setupOfMethod(1);
    named.looks.names[3] = "weak";
    named.looks.colours[3] = rgbColor(1, 2, 3);
    ASSERT_TRUE(WriteSortSetupFile(file, named));
    // The keys written a moment ago now exist in the file, so this write has to deal with them and
    // not just skip them.
    ASSERT_TRUE(WriteSortSetupFile(file, setupOfMethod(1)));
    const auto cleared = ReadSortSetupFile(file);
    // The emptied keys read as unset, and they raise no problem.
    EXPECT_EQ(cleared->looks, TypeLooks{});
    EXPECT_TRUE(cleared->problems.empty());
}

TEST_F(TypeLooksFile, BadValuesAreRefusedByTheirKeyAndTheRestLoads)
{
    struct Case {
        const char* line;
        const char* key;
    };
    // Each case puts one bad value on type index 1: a channel out of range, too few or too many
    // numbers, a bad hex form, a 25-character name (one over the limit), or a control or invalid
    // UTF-8 byte.
    const Case cases[] = {
        {"cdTypeColor_1=300,0,0", "cdTypeColor_1"},
        {"cdTypeColor_1=10,20", "cdTypeColor_1"},
        {"cdTypeColor_1=10,20,30,40", "cdTypeColor_1"},
        {"cdTypeColor_1=-1,0,0", "cdTypeColor_1"},
        {"cdTypeColor_1=brown", "cdTypeColor_1"},
        {"cdTypeColor_1=#12345G", "cdTypeColor_1"},
        {"cdTypeColor_1=#1234567", "cdTypeColor_1"},
        {"cdTypeName_1=abcdefghijklmnopqrstuvwxy", "cdTypeName_1"}, // 25 characters
        {"cdTypeName_1=tab\there", "cdTypeName_1"},
        {"cdTypeName_1=bell\x07", "cdTypeName_1"},
        {"cdTypeName_1=bad \xFF utf8", "cdTypeName_1"},
    };
    ASSERT_TRUE(WriteSortSetupFile(file, setupOfMethod(5)));
    const std::string good = text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Good lines for index 0 come before the bad one, so the test shows that one refused key
        // does not stop the keys around it.
        writeText(good + "cdTypeName_0=strong\n" + "cdTypeColor_0=1,2,3\n" + c.line + "\n");
        const auto read = ReadSortSetupFile(file);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->problems.size(), 1u);
        EXPECT_NE(read->problems[0].find(c.key), std::string::npos) << read->problems[0];
        // The message counts types from one, so key index 1 is reported as type 2.
        EXPECT_NE(read->problems[0].find("type 2"), std::string::npos) << read->problems[0];
        // The bad bytes of the value must not be copied into the message.
        EXPECT_EQ(read->problems[0].find_first_of("\t\x07\xFF"), std::string::npos) << "the message is printable";
        // The bad value is left unset; everything else of the file is read.
        EXPECT_EQ(read->looks.names[1], "");
        EXPECT_FALSE(read->looks.colours[1].has_value());
        EXPECT_EQ(read->looks.names[0], "strong");
        EXPECT_EQ(read->looks.colours[0], rgbColor(1, 2, 3));
        EXPECT_EQ(read->method, 5);
        EXPECT_EQ(read->left, setupOfMethod(5).left);
        EXPECT_EQ(read->signs[0], "+");
    }
}

TEST(TypeLooks, ColourTextAndNameLimits)
{
    EXPECT_EQ(ParseTypeColour("255,0,0"), rgbColor(255, 0, 0));
    // Spaces around the numbers are allowed.
    EXPECT_EQ(ParseTypeColour(" 0 , 128 ,255 "), rgbColor(0, 128, 255));
    // Hex is read in either case: FF8000 gives 255, 128, 0.
    EXPECT_EQ(ParseTypeColour("#FF8000"), rgbColor(255, 128, 0));
    EXPECT_EQ(ParseTypeColour("#ff8000"), rgbColor(255, 128, 0));
    // Refused: empty text, missing numbers, a trailing comma, 256, a 0x prefix, a decimal, and
    // three-digit hex.
    for (const char* bad : {"", ",,", "1,,3", "1,2,3,", "256,0,0", "0x10,0,0", "1.5,0,0", "#FFF"})
        EXPECT_FALSE(ParseTypeColour(bad).has_value()) << bad;
    // Plain decimals joined by commas, without spaces, so the text parses back to the same colour.
    EXPECT_EQ(TypeColourText(rgbColor(1, 22, 255)), "1,22,255");
    EXPECT_EQ(ParseTypeColour(TypeColourText(rgbColor(7, 8, 9))), rgbColor(7, 8, 9));

    // Characters, not bytes, count: 24 two-byte letters are a good name.
    std::string umlauts;
    // 24 ü make 48 bytes, which passes; adding one more character makes 25 and fails.
    for (int i = 0; i < 24; ++i)
        umlauts += "\xC3\xBC";
    EXPECT_EQ(TypeNameProblem(umlauts), "");
    EXPECT_NE(TypeNameProblem(umlauts + "x"), "");
    // Spaces around a name do not count against it; TrimTypeName removes them.
    EXPECT_EQ(TypeNameProblem("  padded name  "), "");
    EXPECT_EQ(TrimTypeName("  padded name  "), "padded name");
}

TEST(TypeLooksLegend, NamedTypesGetALineEachAndTheBoxesBelowMoveDown)
{
    AnnotationContent content;
    content.header = "Tintara";
    content.typeCounts = {"10", "23", "45", "0", "0", "0", "0"};
    content.remarkLines = {"one"};
    content.scoreLines = {" Positive: 42%"};
    content.scoreBox = true;
    const AnnotationLayout plain = LayoutAnnotation(content);
    EXPECT_TRUE(plain.namedTypes.empty());

    // Names are given for index 0 and index 2; only index 0 gets a colour.
    SetTypeLooks({{"strong brown", "", "blue", "", "", ""}, {rgbColor(120, 60, 20)}});
    content.typeNames = CurrentTypeLooks().names;
    const AnnotationLayout named = LayoutAnnotation(content);
    // The looks are cleared before any check, so a failing assertion cannot leave them set for
    // later tests.
    SetTypeLooks({});

    ASSERT_EQ(named.namedTypes.size(), 2u);
    // Only named types get a line, numbered from one: index 0 shows "1.", index 2 shows "3.".
    EXPECT_EQ(named.namedTypes[0].count.text, "1. strong brown");
    EXPECT_EQ(named.namedTypes[1].count.text, "3. blue");
    EXPECT_EQ(named.namedTypes[0].mark.fill, rgbColor(120, 60, 20));
    // A named type without its own colour keeps the standard fill.
    EXPECT_EQ(named.namedTypes[1].mark.fill, StandardMarkFill(2));
    EXPECT_EQ(named.legend[0].mark.fill, rgbColor(120, 60, 20));
    // Each line sits inside the grown legend box, below the row of counts.
    const int extra = named.legendBox.bottom - plain.legendBox.bottom;
    EXPECT_GT(extra, 0);
    for (const LegendEntry& e : named.namedTypes) {
        EXPECT_GT(e.count.y, plain.legendBox.bottom);
        EXPECT_LT(e.mark.centreY + e.mark.radius, named.legendBox.bottom);
    }
    EXPECT_LT(named.namedTypes[0].count.y, named.namedTypes[1].count.y);
    // The remark and score boxes move down by the same, nothing else moves.
    ASSERT_TRUE(named.remarkBox && named.scoreBox);
    EXPECT_EQ(named.remarkBox->top, plain.remarkBox->top + extra);
    EXPECT_EQ(named.scoreBox->bottom, plain.scoreBox->bottom + extra);
    EXPECT_EQ(named.scoreLines[0].y, plain.scoreLines[0].y + extra);
    EXPECT_EQ(named.remarkLines[0].y, plain.remarkLines[0].y + extra);
    // The legend's top and its row of counts stay where they were.
    EXPECT_EQ(named.legendBox.top, plain.legendBox.top);
    EXPECT_EQ(named.legend[2].count.y, plain.legend[2].count.y);
    // Placed elsewhere, the named lines go along; the extent takes in the grown box.
    const AnnotationLayout moved = MovedLayout(named, 300, 40);
    EXPECT_EQ(moved.namedTypes[1].count.x, named.namedTypes[1].count.x + 300);
    EXPECT_EQ(moved.namedTypes[1].mark.centreY, named.namedTypes[1].mark.centreY + 40);
    EXPECT_EQ(AnnotationExtent(named).bottom, AnnotationExtent(plain).bottom + extra);
}
