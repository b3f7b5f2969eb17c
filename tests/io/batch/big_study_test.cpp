// A study grown over many runs: the files the tool keeps for the folder are known by their opening,
// whatever their length, and a run touches only what its own pictures change: rows of new pictures
// are added to the table in place, and the study page is written in pages, each only when its rows
// changed.
#include "io/batch/batch_runner.h"
#include "io/batch/study_page.h"
#include "io/batch/summary_table.h"
#include "core/analysis/batch_csv.h"
#include "io/picture/picture_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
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

std::string row(int k, int targets = 10)
{
    return "/d/p" + std::to_string(k) + ".bmp,Red," + std::to_string(targets) +
           ",5,5,0,0,0,0,0,50,50,0,0,0,0,50,60,0,p" + std::to_string(k) + ",10,10,12,random:10,m.ini,1.0.0,,abc\r\n";
}

class BigStudy : public ::testing::Test {
protected:
    TempFolder dir;
    std::string method, out;

    void SetUp() override
    {
        method = dir.file("method.ini");
        ASSERT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
        out = dir.file("out");
        fs::create_directories(out);
    }

    std::string picture(const std::string& name)
    {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 35));
        p.drawEllipse(QPoint(20, 20), 9, 9);
        p.end();
        const std::string file = dir.file(name);
        EXPECT_TRUE(WritePictureFile(image, QString::fromStdString(file), PictureFormat::Bmp));
        return file;
    }

    int run(std::vector<std::string> extra, std::string* err = nullptr)
    {
        std::vector<std::string> args = {"--method-setup", method, "--targets", "random:10", "--quiet", "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(args, o, e);
        if (err)
            *err = e.str();
        return status;
    }
};

} // namespace

// Rows of new pictures go at the end of the same file, the rows before them byte for byte; a row
// that replaces another has the table copied into a new file, in which only that row changed.
TEST_F(BigStudy, NewRowsAreAddedInPlaceAndOnlyAReplacedRowCopiesTheTable)
{
    std::string table = kHeader;
    for (int k = 0; k < 500; ++k)
        table += row(k);
    TempFolder::write(out + "/summary.csv", table);
    const ino_t before = inodeOf(out + "/summary.csv");
    const std::string a = picture("a.bmp"), b = picture("b.bmp");
    std::string err;
    ASSERT_EQ(run({a, b}, &err), kBatchAllAnalysed) << err;
    EXPECT_EQ(inodeOf(out + "/summary.csv"), before);
    const std::string grown = TempFolder::read(out + "/summary.csv");
    EXPECT_EQ(grown.substr(0, table.size()), table);
    EXPECT_EQ(count(grown, "\r\n"), 503u);

    // The earlier table is read row by row, not held: a row of a picture analysed again is
    // replaced where it stands.
    TempFolder::write(method, TempFolder::read(method) + "; changed\r\n");
    ASSERT_EQ(run({a}, &err), kBatchAllAnalysed) << err;
    EXPECT_NE(inodeOf(out + "/summary.csv"), before);
    const std::string replaced = TempFolder::read(out + "/summary.csv");
    EXPECT_EQ(replaced.substr(0, table.size()), table);
    EXPECT_EQ(count(replaced, "\r\n"), 503u);
    EXPECT_NE(replaced.substr(table.size()), grown.substr(table.size()));
    EXPECT_EQ(replaced.substr(replaced.find(b)), grown.substr(grown.find(b)));
}

// A study page larger than any file the tool reads whole (32 MB) is still the tool's, known by its
// opening, and is written anew; the record likewise (see the run record's tests).
TEST_F(BigStudy, AStudyPageOfAnyLengthIsKnownByItsOpening)
{
    ASSERT_EQ(run({"--report", picture("a.bmp")}), kBatchAllAnalysed);
    const std::string page = TempFolder::read(out + "/index.html");
    {
        // The same page, its end padded out to 40 MB (the padding never written to the disk).
        const int fd = ::open((out + "/index.html").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{40} << 20), 0);
        ::close(fd);
    }
    std::string err;
    ASSERT_EQ(run({"--report", picture("b.bmp")}, &err), kBatchAllAnalysed) << err;
    const std::string after = TempFolder::read(out + "/index.html");
    EXPECT_LT(after.size(), size_t{1} << 20);
    EXPECT_NE(after.find(">b</a>"), std::string::npos);
}

// The page of a long study is cut into pages: the first (index.html) counts them all and links to
// each, every other links to the first and its neighbours. An update writes a page only when its
// rows changed or one of its pictures was analysed anew; a new page makes the one before it gain
// its link onwards.
TEST_F(BigStudy, ALongStudyIsShownInPagesAndOnlyChangedPagesAreWritten)
{
    const std::string table = out + "/summary.csv";
    std::string text = kHeader;
    for (int k = 0; k < 25; ++k)
        text += row(k);
    TempFolder::write(table, text);
    StudyPage page(out, false, 10);
    ASSERT_EQ(page.update(table, {}, true), "");
    const std::string first = TempFolder::read(out + "/index.html");
    EXPECT_EQ(count(first, "<tr data-order="), 10u);
    EXPECT_NE(first.find("25 pictures in 3 pages"), std::string::npos);
    EXPECT_NE(first.find("href=\"./index-page-2.html\""), std::string::npos);
    EXPECT_NE(first.find("href=\"./index-page-3.html\""), std::string::npos);
    const std::string second = TempFolder::read(out + "/index-page-2.html");
    EXPECT_EQ(count(second, "<tr data-order="), 10u);
    EXPECT_NE(second.find(">p10<"), std::string::npos);
    EXPECT_NE(second.find("href=\"./index-page-3.html\">next"), std::string::npos);
    const std::string third = TempFolder::read(out + "/index-page-3.html");
    EXPECT_EQ(count(third, "<tr data-order="), 5u);
    EXPECT_EQ(third.find(">next<"), std::string::npos);
    EXPECT_NE(third.find("href=\"./index-page-2.html\">previous"), std::string::npos);

    const auto inodes = [&] {
        return std::vector<ino_t>{inodeOf(out + "/index-page-2.html"), inodeOf(out + "/index-page-3.html")};
    };
    auto before = inodes();
    ASSERT_EQ(page.update(table, {}, true), "");
    EXPECT_EQ(inodes(), before) << "nothing changed";

    // Row 15 changed: its page alone is written (and the first, which counts the study).
    const std::string changed = text.substr(0, text.find("/d/p15.bmp")) + row(15, 11) +
                                text.substr(text.find("/d/p16.bmp"));
    TempFolder::write(table, changed);
    ASSERT_EQ(page.update(table, {}, true), "");
    auto after = inodes();
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);

    // A picture of page 3 analysed anew, its row as it was: its page is written again.
    before = after;
    page.changed("p22", "/d/p22.bmp");
    ASSERT_EQ(page.update(table, {}, true), "");
    after = inodes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);

    // Six more rows make a fourth page: the third gains its link onwards, the second stays.
    before = inodes();
    std::string longer = changed;
    for (int k = 25; k < 31; ++k)
        longer += row(k);
    TempFolder::write(table, longer);
    ASSERT_EQ(page.update(table, {}, true), "");
    after = inodes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(TempFolder::read(out + "/index-page-3.html").find(">next<"), std::string::npos);
    EXPECT_EQ(count(TempFolder::read(out + "/index-page-4.html"), "<tr data-order="), 1u);
    EXPECT_NE(TempFolder::read(out + "/index.html").find("31 pictures in 4 pages"), std::string::npos);

    // A shorter table takes away the pages it no longer has.
    TempFolder::write(table, text.substr(0, text.find("/d/p12.bmp")));
    ASSERT_EQ(page.update(table, {}, true), "");
    EXPECT_TRUE(fs::exists(out + "/index-page-2.html"));
    EXPECT_FALSE(fs::exists(out + "/index-page-3.html"));
    EXPECT_FALSE(fs::exists(out + "/index-page-4.html"));
}

// The names of the pages are never a picture's: a picture called index-page-2 gets another name.
TEST_F(BigStudy, NoPictureIsNamedAsAPage)
{
    const std::vector<std::string> pictures = {dir.file("index-page-2.bmp"), dir.file("index.bmp"),
                                               dir.file("index-2.bmp")};
    std::vector<std::string> names;
    ASSERT_EQ(ClaimOutputNames(out, pictures, names), "");
    EXPECT_EQ(names, (std::vector<std::string>{"index-page-2.bmp", "index.bmp", "index-2"}));
    EXPECT_TRUE(StudyPageName("index-page-17"));
    EXPECT_FALSE(StudyPageName("index-page-0"));
    EXPECT_FALSE(StudyPageName("index-page-"));
}

// The table's index, which spares a run reading the table when none of its pictures has a row, is
// trusted only while it matches the table: after rows added by another hand, or an index left from
// before the table's last change, or a damaged one, the table is read whole and no picture gets a
// second row.
TEST_F(BigStudy, TheTablesIndexIsTrustedOnlyWhileItMatchesTheTable)
{
    const std::string table = out + "/summary.csv", index = out + "/.summary.csv.index";
    const std::string a = picture("a.bmp"), b = picture("b.bmp"), c = picture("c.bmp");
    ASSERT_EQ(run({a}), kBatchAllAnalysed);
    ASSERT_TRUE(fs::exists(index));
    const auto rowsOf = [&](const std::string& file) {
        return count(TempFolder::read(table), "\r\n" + file + ",");
    };

    // A row of b added by hand: the index no longer matches, b's row is found and replaced.
    std::string text = TempFolder::read(table);
    const std::string rowOfA = text.substr(text.find("\r\n") + 2);
    TempFolder::write(table, text + b + rowOfA.substr(rowOfA.find(',')));
    ASSERT_EQ(run({b}), kBatchAllAnalysed);
    EXPECT_EQ(rowsOf(b), 1u);

    // An index from before the table's last change, then a damaged one.
    const std::string stale = TempFolder::read(index);
    ASSERT_EQ(run({c}), kBatchAllAnalysed);
    TempFolder::write(index, stale);
    ASSERT_EQ(run({c}), kBatchAllAnalysed);
    EXPECT_EQ(rowsOf(c), 1u);
    TempFolder::write(index, "tintara-batch table index 1 garbage");
    ASSERT_EQ(run({a, b, c}), kBatchAllAnalysed);
    for (const std::string& p : {a, b, c})
        EXPECT_EQ(rowsOf(p), 1u) << p;

    // While it matches, a run of a new picture reads no row of the table: a row damaged in place
    // (the table's length and time kept) goes unseen until the index stops matching.
    text = TempFolder::read(table);
    struct stat before {};
    ASSERT_EQ(::stat(table.c_str(), &before), 0);
    const size_t at = text.find(",Red,");
    text[at] = ';';
    TempFolder::write(table, text);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, table.c_str(), times, 0), 0);
    std::string err;
    ASSERT_EQ(run({picture("d.bmp")}, &err), kBatchAllAnalysed) << err;
    TempFolder::write(index, "");
    EXPECT_EQ(run({picture("e.bmp")}, &err), kBatchSomeFailed);
    EXPECT_NE(err.find("is not a summary table of tintara-batch: line 2 has"), std::string::npos) << err;
}
