// The study page of an output folder (tintara-batch --report): what it shows of the summary, how
// it names the files beside it, and how it keeps up with the rows of earlier runs.
#include "io/batch/batch_runner.h"
#include "io/batch/study_page.h"
#include "io/picture/picture_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

const std::string kHeader = "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                            "counted_twice,name,width,height,diameter,targets_source,method_setup,version,error,"
                            "setup_sha256\r\n";

} // namespace

TEST(StudyPage, TextFromTheTableIsEscapedAndLinksStayInTheFolder)
{
    // Names anyone may give a file: markup, quotes, and characters a link would take for a query,
    // a fragment, an escape or a scheme.
    const std::string table =
        kHeader +
        "\"/d/<script>alert(1)</script>.bmp\",Red,10,5,5,0,0,0,0,0,50,50,0,0,0,0,50,60,0,"
        "\"<script>alert(1)</script>\",10,10,12,random:10,m.ini,1.0.0,,abc\r\n"
        "\"/d/a\"\"b&c#?%.bmp\",Red,10,8,2,0,0,0,0,0,80,20,0,0,0,0,80,90,0,\"a\"\"b&c#?%\",10,10,12,random:10,m.ini,"
        "1.0.0,,abc\r\n"
        "/d/javascript:x.bmp,Red,,,,,,,,,,,,,,,,,,javascript:x,,,12,random:10,m.ini,1.0.0,not a picture,abc\r\n";
    const std::string html = StudyPageHtml(table, [](const std::string&) { return true; });
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("href=\"./a%22b%26c%23%3F%25.html\""), std::string::npos);
    EXPECT_NE(html.find("src=\"./a%22b%26c%23%3F%25.thumb.png\""), std::string::npos);
    EXPECT_NE(html.find("href=\"./javascript%3Ax.html\""), std::string::npos);
    EXPECT_EQ(html.find("href=\"javascript"), std::string::npos);
    // Every row in the table, the failed one marked; only the measured ones in the chart.
    EXPECT_EQ(count(html, "<tr data-order="), 3u);
    EXPECT_EQ(count(html, "class=\"failed\""), 1u);
    EXPECT_EQ(count(html, "<rect class=\"bar\""), 2u);
    // Nothing from the network.
    EXPECT_EQ(html.find("https://"), std::string::npos);
    EXPECT_EQ(count(html, "http://"), count(html, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST(StudyPage, RowsOfEarlierVersionsAreShownAndOnlyFilesThatAreThereLinked)
{
    // A table of the first version: no name column, targets counted twice in the unclassified cell.
    const std::string table = "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                              "error\r\n"
                              "/old/first.bmp,Red,10,6,4,0,0,0,0,0 (-1),60,40,0,0,0,0,60,70,\r\n";
    const std::string html = StudyPageHtml(table, [](const std::string& file) { return file == "first.html"; });
    EXPECT_NE(html.find(">first</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("/old/first.bmp"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos); // no thumbnail is there to show
    EXPECT_EQ(html.find("annotated"), std::string::npos);
    // The histogram bins the targets: one picture of 10 targets.
    EXPECT_NE(html.find("10\xE2\x80\x93" "11 targets: 1 picture"), std::string::npos);
    // An empty table is a page without rows, not a failure.
    const std::string empty = StudyPageHtml("", [](const std::string&) { return false; });
    EXPECT_NE(empty.find("0 pictures"), std::string::npos);
    EXPECT_EQ(count(empty, "<tr data-order="), 0u);
}

class StudyPageRun : public ::testing::Test {
protected:
    TempFolder dir;

    std::string picture(const std::string& name, int reds)
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 20; ++k) {
            p.setBrush(k < reds ? QColor(200, 40, 35) : QColor(20, 30, 160));
            p.drawEllipse(QPoint(20 + 40 * (k % 10), 50 + 100 * (k / 10)), 15, 15);
        }
        p.end();
        const std::string file = dir.file(name);
        EXPECT_TRUE(WritePictureFile(image, QString::fromStdString(file), PictureFormat::Bmp));
        return file;
    }

    int run(std::vector<std::string> args)
    {
        const std::string method = dir.file("method.ini");
        EXPECT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
        args.insert(args.begin(), {"--method-setup", method, "--targets", "random:40", "--out", dir.file("out")});
        std::ostringstream out, err;
        return RunBatchCommandLine(args, out, err);
    }
};

TEST_F(StudyPageRun, ThePageShowsEveryRowOfTheFolderWithThumbnails)
{
    const std::string out = dir.file("out");
    // Without --report nothing new is written.
    ASSERT_EQ(run({"--annotate", "jpg", picture("early.bmp", 15)}), kBatchAllAnalysed);
    EXPECT_FALSE(std::filesystem::exists(out + "/index.html"));
    EXPECT_FALSE(std::filesystem::exists(out + "/early.thumb.png"));

    // With it, the annotated pictures are written as png, and the page shows this run's rows and
    // the earlier one's, its thumbnail made from its annotated picture.
    ASSERT_EQ(run({"--report", picture("late.bmp", 5)}), kBatchAllAnalysed);
    EXPECT_TRUE(std::filesystem::exists(out + "/late.annotated.png"));
    const std::string html = readAll(out + "/index.html");
    EXPECT_EQ(count(html, "<tr data-order="), 2u);
    for (const std::string name : {"early", "late"}) {
        EXPECT_NE(html.find("src=\"./" + name + ".thumb.png\""), std::string::npos) << name;
        const QSize size = QImageReader(QString::fromStdString(out + "/" + name + ".thumb.png")).size();
        EXPECT_EQ(std::max(size.width(), size.height()), kThumbnailSide) << name;
        // The annotated picture's shape (the picture with its score box below).
        const std::string annotated = out + "/" + name + (name == "early" ? ".annotated.jpg" : ".annotated.png");
        const QSize full = QImageReader(QString::fromStdString(annotated)).size();
        EXPECT_NEAR(static_cast<double>(size.height()) / size.width(), static_cast<double>(full.height()) / full.width(),
                    0.02)
            << name;
    }
    EXPECT_NE(html.find("href=\"./early.annotated.jpg\""), std::string::npos);
    EXPECT_NE(html.find("href=\"./late.annotated.png\""), std::string::npos);
    EXPECT_NE(html.find("href=\"./late.html\""), std::string::npos);

    // A later run that annotates the earlier picture anew brings its thumbnail up to date.
    const auto before = std::filesystem::last_write_time(out + "/early.thumb.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(run({"--report", "--annotate", "jpg", dir.file("early.bmp")}), kBatchAllAnalysed);
    EXPECT_GT(std::filesystem::last_write_time(out + "/early.thumb.png"), before);
}

// The help names the new files in a line each; the manual's reference explains them.
TEST(StudyPage, TheHelpAndTheManualDescribeThePageAndTheRecord)
{
    std::ostringstream out, err;
    ASSERT_EQ(RunBatchCommandLine({"--help"}, out, err), kBatchAllAnalysed);
    const std::string help = out.str();
    EXPECT_NE(help.find("--report              also the study page DIR/index.html"), std::string::npos) << help;
    EXPECT_NE(help.find("DIR/run.json"), std::string::npos);
    std::string manual = readAll(TINTARA_BATCH_MANUAL);
    for (size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at))
        manual.replace(at, 2, "-");
    for (const char* part : {"\n  --report ", "\nStudy page: with --report, DIR/index.html", "\nRun record: ",
                             "\n  setup_sha256 ", "contents_base64", "pixel_size_um", "NAME.thumb.png"})
        EXPECT_NE(manual.find(part), std::string::npos) << part;
}

// index.html is the page's: a picture named index gets its file name as output name, and an index.html
// the tool did not write is never replaced.
TEST_F(StudyPageRun, ThePageNeverTakesTheFilesOfAPictureOrOfTheUser)
{
    const std::string out = dir.file("out");
    ASSERT_EQ(run({"--report", picture("index.bmp", 12)}), kBatchAllAnalysed);
    EXPECT_TRUE(std::filesystem::exists(out + "/index.bmp.html"));
    const std::string page = readAll(out + "/index.html");
    EXPECT_NE(page.find("href=\"./index.bmp.html\""), std::string::npos);

    const std::string other = dir.file("other");
    std::filesystem::create_directories(other);
    const std::string mine = "<html><body>my own notes</body></html>\n";
    TempFolder::write(other + "/index.html", mine);
    const std::string method = dir.file("method.ini");
    std::ostringstream printed, err;
    EXPECT_EQ(RunBatchCommandLine({"--method-setup", method, "--targets", "random:40", "--out", other, "--report",
                                   dir.file("index.bmp")},
                                  printed, err),
              kBatchSomeFailed);
    EXPECT_EQ(readAll(other + "/index.html"), mine);
    EXPECT_NE(err.str().find("index.html is no study page of tintara-batch and is left as it is"), std::string::npos)
        << err.str();
    EXPECT_TRUE(std::filesystem::exists(other + "/index.bmp.html")); // the picture's results are written
}

// The page is there while the run goes on: after the first picture it shows that picture.
TEST_F(StudyPageRun, ThePageIsWrittenAsPicturesFinish)
{
    const std::string out = dir.file("out");
    const std::string method = dir.file("method.ini");
    ASSERT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
    const std::string first = picture("first.bmp", 12), second = picture("second.bmp", 3);
    int asked = 0;
    std::string seen;
    const BatchStopRequest stop = [&] {
        // Asked before each picture: before the second, the first is done.
        if (++asked == 2)
            seen = readAll(out + "/index.html");
        return 0;
    };
    std::ostringstream printed, err;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", method, "--targets", "random:40", "--out", out, "--report",
                                   "--jobs", "1", first, second},
                                  printed, err, stop),
              kBatchAllAnalysed)
        << err.str();
    EXPECT_NE(seen.find(">first</a>"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(">second</a>"), std::string::npos);
    EXPECT_NE(readAll(out + "/index.html").find(">second</a>"), std::string::npos);
}

// Slides show their heat-map overview on the page; one the browser cannot show (TIFF) by its
// thumbnail, linking to the full file.
TEST(StudyPage, SlidesShowTheirOverview)
{
    const std::string table = kHeader +
                              "/s/scan.svs,Red,90,50,40,0,0,0,0,0,55.6,44.4,0,0,0,0,56,60,0,scan,4000,3000,12,"
                              "random:10,m.ini,1.0.0,,abc\r\n"
                              "/s/other.svs,Red,90,50,40,0,0,0,0,0,55.6,44.4,0,0,0,0,56,60,0,other,4000,3000,12,"
                              "random:10,m.ini,1.0.0,,abc\r\n";
    const std::set<std::string> files = {"scan.overview.png", "scan.thumb.png", "other.overview.tif",
                                         "other.thumb.png"};
    const std::string html = StudyPageHtml(table, [&](const std::string& f) { return files.count(f) > 0; });
    EXPECT_NE(html.find("id=\"slides\""), std::string::npos);
    EXPECT_NE(html.find("<a href=\"./scan.overview.png\"><img class=\"overview\" src=\"./scan.overview.png\""),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<a href=\"./other.overview.tif\"><img class=\"overview\" src=\"./other.thumb.png\""),
              std::string::npos);
    // In the table, each thumbnail links to its overview.
    EXPECT_NE(html.find("<a href=\"./scan.overview.png\"><img class=\"thumbnail\""), std::string::npos);
    // Pictures without an overview make no slides section.
    EXPECT_EQ(StudyPageHtml(table, [](const std::string&) { return false; }).find("id=\"slides\""),
              std::string::npos);
}
