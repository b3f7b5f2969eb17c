// Analyses share nothing: two pictures analysed on two threads at once give exactly what they
// give one after the other. Run it under ThreadSanitizer too (scripts/tsan.sh).
#include "core/analysis/batch_analysis.h"
#include "core/colour/sort_methods.h"
#include "support/method_setups.h"
#include "core/picture/pixel_buffer.h"
#include "core/base/notices.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace tintara;
using tintara::testing::RedBlueSetup;

namespace {

// Discs of two reds and a blue on a pale ground; seed moves and shades them.
PixelBuffer slide(int seed)
{
    // Draws a 160 by 90 pale ground whose green varies between 219 and 225 with x and seed, then
    // 12 discs of radius 8. For k = 2, 5, 8 and 11 the disc is blue; the others are red.
    PixelBuffer picture;
    picture.Create(160, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            picture.SetPixel(x, y, rgbColor(235, 225 - (x + seed) % 7, 215));
    for (int k = 0; k < 12; ++k) {
        // The largest centre is 151 across and 77 down, so a disc reaches at most 159 and 85 and
        // stays inside the picture.
        const int cx = 12 + (k * 13 + seed * 5) % 140, cy = 12 + (k * 29 + seed * 11) % 66;
        const ColorValue colour = k % 3 == 2 ? rgbColor(20, 30, 150 + k) : rgbColor(150 + 7 * k % 90, 40, 30 + seed);
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 8; x <= cx + 8; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 64)
                    picture.SetPixel(x, y, colour);
    }
    return picture;
}

std::vector<TargetCentre> grid()
{
    std::vector<TargetCentre> centres;
    // Centres every 12 pixels from 10: 13 across (10 to 154) by 7 down (10 to 82), which makes 91
    // targets.
    for (int y = 10; y < 90; y += 12)
        for (int x = 10; x < 160; x += 12)
            centres.push_back({static_cast<double>(x), static_cast<double>(y)});
    return centres;
}

struct Outcome {
    bool ok = false;
    std::string error, results, histoscore, report;
    std::vector<std::vector<int>> types;
};

Outcome analyse(const PixelBuffer& picture)
{
    PictureAnalysis a;
    AnalysePicture(picture, grid(), 10, RedBlueSetup(), a);
    // Copies every text and each row's types, so a whole result can be compared after the
    // PictureAnalysis is gone.
    Outcome o{a.ok, a.error, a.resultsText, a.histoscoreText, a.reportHtml, {}};
    for (const TargetRow& row : a.rows)
        o.types.push_back(row.types);
    return o;
}

void expectSame(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.results, b.results);
    EXPECT_EQ(a.histoscore, b.histoscore);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.types, b.types);
}

} // namespace

TEST(AnalysisThreads, TwoPicturesAtOnceGiveWhatTheyGiveOneAfterTheOther)
{
    const PixelBuffer first = slide(1), second = slide(2);
    const Outcome alone1 = analyse(first);
    const Outcome alone2 = analyse(second);
    ASSERT_TRUE(alone1.ok) << alone1.error;
    ASSERT_TRUE(alone2.ok) << alone2.error;
    // Without this difference, results swapped between the two threads could not be caught.
    ASSERT_NE(alone1.results, alone2.results); // two different pictures, two different counts

    for (int round = 0; round < 3; ++round) {
        Outcome together1, together2;
        // Each thread writes only its own Outcome, and both are joined before either is read.
        std::thread a([&] { together1 = analyse(first); });
        std::thread b([&] { together2 = analyse(second); });
        a.join();
        b.join();
        expectSame(together1, alone1);
        expectSame(together2, alone2);
    }
}

TEST(BatchAnalysis, TheTextsAreKeptAndNoFileIsWritten)
{
    // Wherever the analysis runs, it leaves no working file behind: the texts are the caller's
    // to write.
    const tintara::testing::TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    PictureAnalysis a;
    AnalysePicture(slide(1), grid(), 10, RedBlueSetup(), a);
    // The old working folder is restored before the first ASSERT, because a failed ASSERT leaves
    // the test early and would otherwise leave later tests running in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(a.resultsText.rfind(" T1\tT2", 0), 0u) << a.resultsText;
    EXPECT_EQ(a.histoscoreText.rfind(" Positive:\t", 0), 0u) << a.histoscoreText;
    EXPECT_EQ(a.reportHtml.rfind("<html>", 0), 0u);
    // The report must end in these 24 characters: "</table></body></html>" and a CRLF.
    EXPECT_EQ(a.reportHtml.substr(a.reportHtml.size() - 24), "</table></body></html>\r\n");
}

TEST(BatchAnalysis, AFailureIsSaidInWords)
{
    // An error the analysis reports fails it, in words rather than as the error box's report.
    PictureAnalysis a;
    // An error placed in the collection before the analysis runs still makes AnalysePicture fail,
    // with the error described in words.
    ReportError(a.collected(), "frmPnt", "MainBuildHTMLFile", kErrDiskFull, "No space left on device");
    AnalysePicture(slide(1), grid(), 10, RedBlueSetup(), a);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, "writing the colour report failed: No space left on device (the disk is full)");

    // ErrorReportInWords turns an error box's text into a sentence chosen by the step and the
    // error number; plain text only has its carriage return turned into a space.
    EXPECT_EQ(ErrorReportInWords(errorReportText("frmCalculate", "BuildResult", kErrDiskFull, "")),
              "writing the result files failed: the disk is full");
    EXPECT_EQ(ErrorReportInWords(errorReportText("frmX", "Other", 5, "bad call")), "the step Other failed: bad call (error 5)");
    EXPECT_EQ(ErrorReportInWords("plain\rtext"), "plain text");
}
