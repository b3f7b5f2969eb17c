#include "core/result_picture/result_lines.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

std::string letters(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

std::vector<size_t> lengths(const std::vector<std::string>& lines)
{
    std::vector<size_t> out;
    for (const auto& l : lines)
        out.push_back(l.size());
    return out;
}

TEST(SplitResultLines, RemarkIsCutIntoAtMostSixLinesOf39Characters)
{
    EXPECT_EQ(lengths(SplitResultLines("", letters(100))), (std::vector<size_t>{39, 39, 22}));
    const auto six = SplitResultLines("", letters(300));
    EXPECT_EQ(lengths(six), (std::vector<size_t>(6, 39)));
    EXPECT_EQ(six[5], letters(234).substr(195));
    // Exactly two full lines: the empty third piece is not a line.
    EXPECT_EQ(lengths(SplitResultLines("", letters(78))), (std::vector<size_t>{39, 39}));
    EXPECT_TRUE(SplitResultLines("", "").empty());
    EXPECT_TRUE(SplitResultLines("", "    ").empty());
}

TEST(SplitResultLines, RemarkPiecesLoseLeadingBlanksAndBlankPiecesAreDropped)
{
    const std::string text = "  " + letters(39) + "   x" + std::string(35, ' ') + std::string(39, ' ') + "end  ";
    const auto lines = SplitResultLines("", text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], letters(39));
    EXPECT_EQ(lines[1], "x" + std::string(35, ' '));
    EXPECT_EQ(lines[2], "end");
}

TEST(SplitResultLines, RemarkIsCutByCharactersNotBytes)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xC3\xA9"; // e with an accent
    const auto lines = SplitResultLines("", text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 78u);
    EXPECT_EQ(lines[1], "\xC3\xA9");
}

TEST(SplitResultLines, FileGivesItsNonEmptyLines)
{
    tintara::testing::TempFolder folder;
    const std::string path = folder.file("histosc.txt");
    folder.write(path, "  Positive:\t50%\r\n Score   :\t120\r\n\r\n");
    EXPECT_EQ(SplitResultLines(path, "ignored"), (std::vector<std::string>{"Positive:\t50%", " Score   :\t120"}));
    // A last line without its line end is kept.
    folder.write(path, " Positive:\t50%\r\n Score   :\t7");
    EXPECT_EQ(SplitResultLines(path, ""), (std::vector<std::string>{"Positive:\t50%", " Score   :\t7"}));
    EXPECT_TRUE(SplitResultLines(folder.file("missing.txt"), "").empty());
}

TEST(RemarkWithoutLineBreaks, CarriageReturnsBecomeBlanksAndLineFeedsGo)
{
    EXPECT_EQ(RemarkWithoutLineBreaks("one\r\ntwo\nthree\r"), "one twothree ");
}

} // namespace

TEST(SplitResultLines, RemarkWrapsAtWordBoundaries)
{
    // 36 letters, a blank, then a word that would be cut after its second letter.
    const std::string first = letters(30) + " grid";
    const auto lines = SplitResultLines("", first + " count of the left bands");
    EXPECT_EQ(lines, (std::vector<std::string>{first, "count of the left bands"}));

    // A word that ends exactly at the end of the line stays; the blank after it goes.
    const auto exact = SplitResultLines("", letters(34) + " cell nuclei");
    EXPECT_EQ(exact, (std::vector<std::string>{letters(34) + " cell", "nuclei"}));

    // Words are never split, even several lines on; six lines at most.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "nucleus ";
    const auto many = SplitResultLines("", words);
    ASSERT_EQ(many.size(), 6u);
    for (const std::string& line : many) {
        EXPECT_LE(line.size(), 39u);
        EXPECT_EQ(line.front(), 'n');
        EXPECT_EQ(line.back(), 's');
    }
}
