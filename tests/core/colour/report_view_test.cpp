/*
 * Checks ReportForView, which turns a report page into the form shown on screen. Width attributes
 * are dropped and the first table gains cellpadding=3. In each cell with a bgcolor, the font
 * colour is replaced by white or black as DarkTextReadsOn decides.
 */
#include "core/colour/report_view.h"

#include <gtest/gtest.h>

using namespace tintara;

// The view fits every column (no fixed widths) and writes each row's text in black or white,
// whichever reads on the row's colour; the rest of the page is left as it was.
TEST(ReportView, ColumnsFitAndTextReadsOnEveryRow)
{
    const std::string page = "<body><table border=0 cellspacing=0>\r\n"
                             "<tr>\r\n  <td width=50>\r\nBorder Brown: 0.50\r\n</td>\r\n"
                             "<td colspan=7 width=730><hr noshade color=#FF0000></td>\r\n"
                             "  <td width=70 size=1 bgcolor=#3A2010><a class='mtext'><font color=#000000>ID: 1</font></td>\r\n"
                             "  <td width=120 size=1 bgcolor=#F0E8D0><a class='mtext'><font color=#FFFF80>ID: 2</font></td>\r\n"
                             "  <td width=120 bgcolor=#808080></td>\r\n";
    const std::string view = ReportForView(page);
    EXPECT_EQ(view.find("width="), std::string::npos) << view;
    EXPECT_EQ(view.rfind("<body><table border=0 cellspacing=0 cellpadding=3>\r\n", 0), 0u) << view;
    EXPECT_NE(view.find("<td>\r\nBorder Brown: 0.50\r\n</td>"), std::string::npos) << view;
    EXPECT_NE(view.find("<td colspan=7><hr noshade color=#FF0000></td>"), std::string::npos) << view;
    // 3A2010 is dark, so its text turns white; F0E8D0 is light, so its text turns black, whatever
    // colour was written there before.
    EXPECT_NE(view.find("bgcolor=#3A2010><a class='mtext'><font color=#FFFFFF>ID: 1"), std::string::npos) << view;
    EXPECT_NE(view.find("bgcolor=#F0E8D0><a class='mtext'><font color=#000000>ID: 2"), std::string::npos) << view;
    EXPECT_NE(view.find("<td bgcolor=#808080></td>"), std::string::npos) << view;

    // True means black text: the split lies between 7F7F7F and 808080, and text that is not a
    // colour gets black text.
    const struct {
        const char* colour;
        bool dark;
    } backs[] = {{"FFFFFF", true}, {"000000", false}, {"808080", true}, {"7F7F7F", false},
                 {"0000FF", false}, {"FFFF00", true}, {"zz", true}};
    for (const auto& b : backs)
        EXPECT_EQ(DarkTextReadsOn(b.colour), b.dark) << b.colour;
}
