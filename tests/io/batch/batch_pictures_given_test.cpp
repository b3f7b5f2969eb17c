// What a run takes for its pictures and what it prints: a folder stands for the pictures in it,
// and --json prints each picture's summary row as a line of JSON.
#include "io/batch/batch_runner.h"
#include "io/picture/picture_file.h"
#include "core/analysis/batch_csv.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "core/program/shared_procedures.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

// Red share: type 1 counts the red targets.
std::string redSetup(const TempFolder& folder)
{
    SortSetup s;
    s.method = 3;
    s.borderText = "0.0";
    s.left[0] = s.right[0] = rgbColor(255, 0, 0);
    s.leftValue[0] = s.rightValue[0] = formatReal(ReaderValue(rgbColor(255, 0, 0), 3, 0));
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"1", "0", "0", "0", "0", "0"};
    const std::string setup = folder.file("method.ini");
    EXPECT_TRUE(WriteSortSetupFile(setup, s));
    return setup;
}

void writePicture(const std::string& path, QRgb colour, PictureFormat format)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(WritePictureFile(image, QString::fromStdString(path), format)) << path;
}

std::vector<std::string> column(const std::string& csv, const std::string& name)
{
    std::vector<SummaryRow> rows;
    EXPECT_TRUE(ParseSummaryCsv(csv, rows));
    std::vector<std::string> cells;
    for (const SummaryRow& r : rows)
        cells.push_back(name == "file" ? r.file : r.name);
    return cells;
}

} // namespace

TEST(PicturesGiven, AFolderIsThePicturesDirectlyInItSortedByName)
{
    TempFolder folder;
    const std::string setup = redSetup(folder);
    const std::string slides = folder.file("slides");
    // Names whose order differs between byte order and a locale's (capitals, digits).
    writePicture(slides + "/b.png", qRgb(250, 10, 10), PictureFormat::Png);
    writePicture(slides + "/A.BMP", qRgb(10, 10, 250), PictureFormat::Bmp);
    writePicture(slides + "/a10.bmp", qRgb(250, 10, 10), PictureFormat::Bmp);
    writePicture(slides + "/a9.jpg", qRgb(250, 10, 10), PictureFormat::Jpeg);
    // Left out: a subfolder's picture, a hidden picture, a file of another kind.
    writePicture(slides + "/inner/c.png", qRgb(250, 10, 10), PictureFormat::Png);
    writePicture(slides + "/.hidden.png", qRgb(250, 10, 10), PictureFormat::Png);
    std::ofstream(slides + "/notes.txt") << "not a picture";
    // A name written on an older system, in Latin-1: the file system holds its bytes as they are.
    const std::string latin1 = "F\xE4rbung.jpg";
    writePicture(slides + "/latin1.jpg", qRgb(250, 10, 10), PictureFormat::Jpeg);
    std::filesystem::rename(slides + "/latin1.jpg", slides + "/" + latin1);
    const std::string single = folder.file("single.png");
    writePicture(single, qRgb(250, 10, 10), PictureFormat::Png);

    for (const std::string& given : {slides, slides + "/"}) {
        SCOPED_TRACE(given);
        const std::string out = folder.file("out" + std::to_string(given.size()));
        std::ostringstream o, e;
        ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:6", "-q", "-j", "2", "-o", out,
                                       given, single},
                                      o, e),
                  0)
            << e.str();
        const std::string dir = std::filesystem::canonical(slides).string();
        EXPECT_EQ(column(ReadWholeFile(out + "/summary.csv"), "file"),
                  (std::vector<std::string>{dir + "/A.BMP", dir + "/" + latin1, dir + "/a10.bmp", dir + "/a9.jpg",
                                            dir + "/b.png", std::filesystem::canonical(single).string()}));
        // The Latin-1 name's files are named in UTF-8.
        EXPECT_EQ(column(ReadWholeFile(out + "/summary.csv"), "name")[1], "F\xC3\xA4rbung");
        EXPECT_TRUE(std::filesystem::exists(out + "/F\xC3\xA4rbung.results.txt"));
        // What is left out is said, and why.
        EXPECT_EQ(e.str(), "tintara-batch: note: the folder " + given +
                               ": left out 1 file that is no picture by its extension (notes.txt), 1 hidden entry "
                               "(.hidden.png) and 1 subfolder or other entry that is no regular file (inner)\n");
    }

    // A folder without pictures is named; with nothing left to analyse the run stops at once.
    const std::string empty = folder.file("empty");
    std::filesystem::create_directories(empty + "/sub");
    std::ostringstream o, e;
    EXPECT_EQ(RunBatchCommandLine({"--method-setup", setup, "-q", "-o", folder.file("none"), empty}, o, e),
              kBatchUsageError);
    EXPECT_NE(e.str().find("the folder " + empty + " holds no picture"), std::string::npos) << e.str();
    EXPECT_NE(e.str().find("no picture given"), std::string::npos) << e.str();
    EXPECT_FALSE(std::filesystem::exists(folder.file("none") + "/summary.csv"));
}

// A picture is analysed whatever bytes its name holds and however long it is: a Latin-1 name
// given on the command line is opened by its bytes, and a name too long for its files to be named
// after it in full gets a shorter output name, one of its own.
TEST(PicturesGiven, NamesOfAnyBytesAndLengthAreAnalysedUnderNamesThatFit)
{
    TempFolder folder;
    const std::string setup = redSetup(folder);
    const std::string latin1 = folder.file("einzeln-\xE4.png");
    writePicture(folder.file("plain.png"), qRgb(250, 10, 10), PictureFormat::Png);
    std::filesystem::rename(folder.file("plain.png"), latin1);
    // 248 bytes, alike but for their ends: the longest names a file system takes are 255 bytes.
    const std::string first = folder.file(std::string(240, 'n') + "-001.png");
    const std::string second = folder.file(std::string(240, 'n') + "-002.png");
    writePicture(folder.file("long.png"), qRgb(250, 10, 10), PictureFormat::Png);
    std::filesystem::copy_file(folder.file("long.png"), first);
    std::filesystem::rename(folder.file("long.png"), second);

    const std::string out = folder.file("out");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::ostringstream o, e;
        ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:6", "-q", "-o", out, latin1,
                                       first, second},
                                      o, e),
                  0)
            << e.str();
        const std::vector<std::string> names = column(ReadWholeFile(out + "/summary.csv"), "name");
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], "einzeln-\xC3\xA4");
        EXPECT_NE(names[1], names[2]);
        for (const std::string& name : names) {
            EXPECT_LE(name.size(), kMaxOutputNameBytes) << name;
            EXPECT_TRUE(std::filesystem::exists(out + "/" + name + ".results.txt")) << name;
        }
        EXPECT_EQ(names[1].substr(0, 100), std::string(100, 'n'));
        // The record names the Latin-1 picture in its UTF-8 spelling, as the messages do, not
        // with a replacement character.
        const std::string record = ReadWholeFile(out + "/run.json");
        EXPECT_NE(record.find("einzeln-\xC3\xA4.png\""), std::string::npos);
        EXPECT_EQ(record.find("\xEF\xBF\xBD"), std::string::npos);
    }

    // A folder where a run before names were shortened recorded the whole name (and could write
    // no file under it): the picture is named anew.
    const std::string older = folder.file("older");
    std::filesystem::create_directories(older);
    const std::string whole = std::string(240, 'n') + "-001";
    TempFolder::write(older + "/.names.csv",
                      "name,file\r\n" + whole + "," + std::filesystem::canonical(first).string() + "\r\n");
    std::ostringstream o, e;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:6", "-q", "-o", older, first}, o, e), 0)
        << e.str();
    const std::vector<std::string> names = column(ReadWholeFile(older + "/summary.csv"), "name");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_LE(names[0].size(), kMaxOutputNameBytes);
}

TEST(PicturesGiven, JsonLinesAreTheSummaryRowsInTheOrderGiven)
{
    TempFolder folder;
    const std::string setup = redSetup(folder);
    std::vector<std::string> pictures;
    for (int k = 0; k < 5; ++k) {
        pictures.push_back(folder.file("p" + std::to_string(k) + ".png"));
        writePicture(pictures.back(), k % 2 ? qRgb(255, 0, 0) : qRgb(10, 10, 250), PictureFormat::Png);
    }
    pictures.insert(pictures.begin() + 2, folder.file("missing.png"));

    std::string first;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const std::string out = folder.file(std::string("out") + jobs);
        std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:7", "--json", "-q",
                                         "--jobs", jobs, "--out", out};
        args.insert(args.end(), pictures.begin(), pictures.end());
        std::ostringstream o, e;
        ASSERT_EQ(RunBatchCommandLine(args, o, e), kBatchSomeFailed) << e.str();
        if (first.empty())
            first = o.str();
        else
            EXPECT_EQ(o.str(), first); // the same lines for any number of jobs

        std::vector<SummaryRow> rows;
        ASSERT_TRUE(ParseSummaryCsv(ReadWholeFile(out + "/summary.csv"), rows));
        std::istringstream lines(o.str());
        std::string line;
        size_t k = 0;
        for (; std::getline(lines, line); ++k) {
            ASSERT_LT(k, rows.size());
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
            const QJsonObject object = doc.object();
            // Keys are the table's columns, in its order; cells as the table holds them.
            const std::vector<std::string> cells = SummaryCells(rows[k]);
            ASSERT_EQ(static_cast<size_t>(object.size()), SummaryShownColumns(false).size()) << line;
            for (const size_t c : SummaryShownColumns(false)) {
                const std::string& name = SummaryColumns()[c];
                const QJsonValue value = object.value(QString::fromStdString(name));
                if (SummaryTextColumn(name)) {
                    EXPECT_EQ(value.toString().toStdString(), FileNameOfCell(cells[c])) << name;
                } else if (cells[c].empty()) {
                    EXPECT_TRUE(value.isNull()) << name;
                } else {
                    ASSERT_TRUE(value.isDouble()) << name << " in " << line;
                    double number = 0;
                    std::from_chars(cells[c].data(), cells[c].data() + cells[c].size(), number);
                    EXPECT_EQ(value.toDouble(), number) << name;
                }
            }
        }
        EXPECT_EQ(k, pictures.size());
        EXPECT_NE(first.find("\"p1\":100,"), std::string::npos) << first; // a red picture
        EXPECT_NE(first.find("\"p1\":null,"), std::string::npos) << first; // the missing one
    }

    // Each line is out as soon as its picture and those before it are done: before a picture is
    // started, the ones before it are printed.
    {
        std::ostringstream o, e;
        std::vector<size_t> printedBefore;
        const BatchStopRequest stop = [&] {
            const std::string text = o.str();
            printedBefore.push_back(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
            return 0;
        };
        ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:7", "--json", "-q", "-j", "1", "-o",
                                       folder.file("streamed"), pictures[0], pictures[1], pictures[3]},
                                      o, e, stop),
                  0)
            << e.str();
        EXPECT_EQ(printedBefore, (std::vector<size_t>{0, 1, 2, 3})); // the last asked as the run ends
    }

    // A picture that fails now while its earlier result is kept: the table keeps that result,
    // the line tells of this run's failure.
    const std::string out = folder.file("out1");
    std::ofstream(pictures[1], std::ios::trunc) << "no picture";
    std::ostringstream o, e;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:7", "--json", "-q", "-o", out,
                                   pictures[1]},
                                  o, e),
              kBatchSomeFailed);
    const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(o.str())).object();
    const std::string error = line.value("error").toString().toStdString();
    EXPECT_GT(error.size(), 0u);
    EXPECT_EQ(error.substr(error.size() - 28), "; its earlier result is kept") << error;
    EXPECT_TRUE(line.value("p1").isNull());
    std::vector<SummaryRow> rows;
    ASSERT_TRUE(ParseSummaryCsv(ReadWholeFile(out + "/summary.csv"), rows));
    ASSERT_EQ(rows.size(), pictures.size());
    EXPECT_EQ(rows[1].error, "");
    EXPECT_EQ(rows[1].percentages[0], "100");
}
