// tintara-batch over generated pictures: the files it writes, the summary, failures and the
// target sources.
#include "io/batch/batch_runner.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "io/picture/picture_file.h"
#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"
#include "core/base/ini_profile.h"
#include "core/base/version.h"
#include "core/analysis/batch_csv.h"
#include "core/program/shared_procedures.h"
#include "support/damaged_pictures.h"
#include "support/fifo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

using namespace tintara;

namespace {

// A filled circle to draw: its centre (x, y), its radius r in pixels and the colour it is filled
// with.
struct Disc {
    int x, y, r;
    QColor colour;
};

// Draws every disc as a filled circle with no outline on a white picture of the given size. Discs
// are painted in the order given, so where two overlap the later one covers the earlier. The RGB32
// format holds no alpha, so every pixel is opaque.
QImage discPicture(int width, int height, const std::vector<Disc>& discs)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The white ground is what a target placed off every disc samples; no type of
    // writeRedBlueSetup's method takes it.
    image.fill(Qt::white);
    QPainter p(&image);
    // With no pen only the brush paints, so a disc's edge gets no outline of another colour.
    p.setPen(Qt::NoPen);
    for (const Disc& d : discs) {
        p.setBrush(d.colour);
        p.drawEllipse(QPoint(d.x, d.y), d.r, d.r);
    }
    return image;
}

// Splits a file's text into lines, whether they end in CRLF or LF. A final newline gives no empty
// last line, because getline stops there, so a table's line count is its header plus one per row.
std::vector<std::string> csvLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The summary and result files end their lines with CRLF; dropping the \r lets whole lines
        // and last cells be compared without it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits a line at every comma and undoes no quotes, so a quoted cell holding a comma would come
// out as two cells; cells() further down handles quotes where a test needs that.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        out.push_back(field);
    // getline yields no field after a final comma, so the empty last cell is added here to keep
    // the column count: "a,b," gives three cells. An empty line gives no cell at all.
    if (!line.empty() && line.back() == ',')
        out.push_back("");
    return out;
}

// The error cell of a summary row: the last of the columns every table starts with.
std::string errorOf(const std::string& line)
{
    const std::vector<std::string> cells = fields(line);
    // A row with fewer cells than the base columns gives a marker text that is never empty, so a
    // check for an empty error cell fails on such a row instead of reading past the vector.
    return cells.size() >= kSummaryBaseColumns ? cells[kSummaryBaseColumns - 1] : "<a row cut short>";
}

// Fixture shared by every test: a temporary folder for the inputs and outputs, removed along with
// the fixture, and helpers that write a method setup and pictures into it and run the batch
// command line in process.
class Batch : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Full path of a name inside the temporary folder. A name may hold subfolders, which a test
    // must create before it writes there.
    std::string path(const std::string& name) const { return (dir.path() + "/" + QString::fromStdString(name)).toStdString(); }

    // Red share method: type 1 = pure red, type 2 = pure blue; signs + and -, weights 1 and 3.
    std::string writeRedBlueSetup()
    {
        SortSetup s;
        // The method number is also passed to ReaderValue below: the reader values stored in the
        // file are computed under the same method the setup names.
        s.method = 3;
        s.borderText = "0.0";
        const ColorValue red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
        // Both border readers of a type are the same colour: red for type 1 and blue for type 2.
        s.left[0] = s.right[0] = red;
        s.left[1] = s.right[1] = blue;
        // Each reader's value is stored as text beside its colour; deriving it from that colour
        // keeps the two in agreement.
        s.leftValue[0] = s.rightValue[0] = formatReal(ReaderValue(red, 3, 0));
        s.leftValue[1] = s.rightValue[1] = formatReal(ReaderValue(blue, 3, 0));
        // One sign and one weight per type, six in all. Only types 1 and 2 have readers, so only
        // "+" 1 and "-" 3 bear on the positive share and the score the tests expect.
        s.signs = {"+", "-", "-", "-", "-", "-"};
        s.weights = {"1", "3", "0", "0", "0", "0"};
        // Always the same file: each call writes method.ini anew, so a test that edits one setup
        // and then calls this again gets a fresh file at the same path, not a second file.
        const std::string file = path("method.ini");
        EXPECT_TRUE(WriteSortSetupFile(file, s));
        return file;
    }

    // Writes a picture into the temporary folder in the given format, BMP unless told otherwise,
    // and returns its full path. A failed write fails the test, but the path is still returned.
    std::string writePicture(const std::string& name, const QImage& image, PictureFormat format = PictureFormat::Bmp)
    {
        const std::string file = path(name);
        EXPECT_TRUE(WritePictureFile(image, QString::fromStdString(file), format));
        return file;
    }

    // Runs the batch command line with streams of its own. Standard output is dropped and the
    // error text is handed back only when asked for. The statuses the tests expect: 0 when all
    // went well, 1 when some picture failed, 2 when the command line or a setup could not be used.
    int run(std::vector<std::string> args, std::string* errText = nullptr)
    {
        std::ostringstream out, err;
        const int status = RunBatchCommandLine(args, out, err);
        if (errText)
            *errText = err.str();
        return status;
    }
};

// Two red discs and one blue, radius 9, in one row at y 20. In a 140 x 60 picture, targets at
// their centres give two of type 1 and one of type 2.
const std::vector<Disc> kRedBlue = {{20, 20, 9, Qt::red}, {60, 20, 9, Qt::red}, {100, 20, 9, Qt::blue}};

} // namespace

TEST_F(Batch, CsvTargetsGiveTheCalculationFilesAndSummary)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    // Four targets: the three disc centres and (130, 50) on the white ground.
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "x,y\n20,20\n60,20\n100,20\n130,50\n"));
    const std::string out = path("out");
    std::string err;
    // --quiet keeps progress off the error stream, so an empty error text afterwards means no
    // warning was given at all.
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--diameter", "8", "--out", out,
                   "--quiet", picture},
                  &err),
              0)
        << err;
    EXPECT_TRUE(err.empty());

    // Two red (type 1), one blue (type 2), one white target that no type takes.
    const std::string results = ReadWholeFile(out + "/slide.results.txt");
    // Counts are given per type, and shares are taken of the 3 calculated targets: 2 of 3 is 66.7%
    // and 1 of 3 is 33.3%. The white target counts as uncalculated and in the total of 4.
    EXPECT_EQ(results, " T1\tT2\tT3\tT4\tT5\tT6\r\n"
                       "  2\t1\t0\t0\t0\t0\r\n"
                       "  66.7%\t33.3%\t0%\t0%\t0%\t0%\r\n"
                       "           \r\n"
                       " Calculate :\t3\t UnCalc.:\t      1\r\n"
                       " T o t a l   : \t4\r\n");
    // Positive is the share of the "+" type, 2 of 3, that is 67%. The expected score 167 equals 1
    // × 66.7 + 3 × 33.3, the two shares under the weights of writeRedBlueSetup.
    EXPECT_EQ(ReadWholeFile(out + "/slide.histosc.txt"), " Positive:\t67%\r\n Score   :\t167\r\n");
    EXPECT_NE(ReadWholeFile(out + "/slide.html").find("<"), std::string::npos);

    // One header line, then one row per target in the order of the targets file.
    const auto targets = csvLines(ReadWholeFile(out + "/slide.targets.csv"));
    ASSERT_EQ(targets.size(), 5u);
    EXPECT_EQ(targets[0], "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file");
    // The first red target: id 1, its centre, the colour as one number, as R, G, B and as H, S, L
    // of pure red, types "1", a 1 in t1 and 0 in the others, and the picture's path last.
    EXPECT_EQ(fields(targets[1]), (std::vector<std::string>{"1", "20", "20", "255", "255", "0", "0", "0", "1", "0.5", "1",
                                                            "1", "0", "0", "0", "0", "0", picture}));
    // The blue target at (100, 20): types "2", and its 1 sits in t2, cell 12.
    EXPECT_EQ(fields(targets[3])[10], "2");
    EXPECT_EQ(fields(targets[3])[12], "1");
    EXPECT_EQ(fields(targets[4])[3], "16777214"); // a white target is stored one below white
    // The white target gets 7 in its types cell, and none of its six type columns is set.
    EXPECT_EQ(fields(targets[4])[10], "7");
    // Compares the row from the types cell to its end, so the colour cells before it are left out
    // here.
    EXPECT_EQ(targets[4].substr(targets[4].find(",7,")), ",7,0,0,0,0,0,0," + picture);

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 2u);
    // The summary's header: counts and shares per type, positive and score, the double counts, the
    // picture's name and size, the settings of the run, the version, the error cell and a hash of
    // the method setup.
    EXPECT_EQ(summary[0], "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                          "counted_twice,name,width,height,diameter,targets_source,method_setup,version,error,"
                          "setup_sha256");
    // The expected row: method Red, 4 targets, the counts, 1 unclassified, the shares, positive 67
    // and score 167, 0 counted twice, the name "slide" from the file's stem, the 140 x 60 size and
    // the diameter given, the two sources, the version, an empty error and the SHA-256 of the
    // setup file's bytes in hex.
    EXPECT_EQ(summary[1], picture + ",Red,4,2,1,0,0,0,0,1,66.7,33.3,0,0,0,0,67,167,0,slide,140,60,8," +
                              path("points.csv") + "," + setup + "," + VersionNumber() + ",," +
                              QCryptographicHash::hash(QByteArray::fromStdString(ReadWholeFile(setup)),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .toStdString());
}

TEST_F(Batch, TargetCentresWithDecimalsAreReadWithAPoint)
{
    // The targets file is comma-separated, so its decimals are points whatever the user's locale.
    const std::string setup = writeRedBlueSetup();
    const std::string picture =
        writePicture("wide.bmp", discPicture(240, 160, {{200, 120, 9, Qt::red}, {40, 40, 9, Qt::blue}}));
    // Half and quarter pixel centres. The targets table gives them back exactly as they were
    // written.
    ASSERT_TRUE(writeFileAtomic(path("fine.csv"), "x,y\n200.25,120.75\n40.5,40\n"));
    const std::string out = path("out");
    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("fine.csv"), "--diameter", "8", "--out", out,
                   "--quiet", picture},
                  &err),
              0)
        << err;
    const auto targets = csvLines(ReadWholeFile(out + "/wide.targets.csv"));
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(fields(targets[1]), (std::vector<std::string>{"1", "200.25", "120.75", "255", "255", "0", "0", "0", "1",
                                                            "0.5", "1", "1", "0", "0", "0", "0", "0", picture}));
    EXPECT_EQ(fields(targets[2])[1], "40.5");
    EXPECT_EQ(fields(targets[2])[10], "2");
    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 2u);
    // One red target and one blue: shares 50 and 50, positive 50, and score 1 × 50 + 3 × 50 = 200.
    // Only the part of the row before the name is compared.
    EXPECT_EQ(summary[1].substr(0, summary[1].find(",wide,")), picture + ",Red,2,1,1,0,0,0,0,0,50,50,0,0,0,0,50,200,0");
}

TEST_F(Batch, ADamagedPictureIsReportedAndTheOthersAnalysed)
{
    const std::string setup = writeRedBlueSetup();
    const std::string good1 = writePicture("a.bmp", discPicture(140, 60, kRedBlue));
    // A JPEG under a BMP name is read by its content.
    const std::string good2 = writePicture("c.bmp", discPicture(140, 60, kRedBlue), PictureFormat::Jpeg);
    const std::string bad = path("b.bmp");
    // The file starts with the BMP signature "BM" but holds no picture after it.
    ASSERT_TRUE(writeFileAtomic(bad, "BM this is not a picture"));
    const std::string out = path("out");
    std::string err;
    // random:20 places 20 targets on each picture, so no targets file is needed. Status 1 means
    // one picture failed while the others were analysed.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:20", "--out", out, good1, bad, good2}, &err), 1);
    // Progress counts the pictures, so the failure is reported as picture 2 of 3, and the error
    // then names the file.
    EXPECT_NE(err.find("picture 2 of 3"), std::string::npos);
    EXPECT_NE(err.find(bad + ": "), std::string::npos) << err;

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    // Header plus one row per picture in the order given, the failed one included.
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(errorOf(summary[1]), "");
    EXPECT_NE(errorOf(summary[2]), "");
    EXPECT_EQ(errorOf(summary[3]), "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(out + "/c.results.txt")));
    // The failed picture gets no result file, though the good pictures on either side of it do.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out + "/b.results.txt")));
    // Nothing half-written is left behind.
    for (const QString& name : QDir(QString::fromStdString(out)).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(".tmp")) << name.toStdString();
}

TEST_F(Batch, PicturesCutShortOrTooLargeFailAloneAndLeaveNoFiles)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures = {writePicture("good.bmp", discPicture(140, 60, kRedBlue))};
    std::vector<std::string> stems;
    // Each cut picture from the support helper is written under its own name. Its stem is kept so
    // the loop below can check that no output of that name was left.
    for (const tintara::testing::CutPicture& p : tintara::testing::cutPictures()) {
        pictures.push_back(path(p.name));
        stems.push_back(QFileInfo(p.name).completeBaseName().toStdString());
        // The cut bytes are written as they are, with no picture writer involved.
        ASSERT_TRUE(writeFileAtomic(pictures.back(), p.cut.toStdString()));
    }
    // Over Qt's default allocation limit (128 MB: 33554432 pixels at 32 bits) and under the
    // program's own 40 million; the file holds only the header.
    pictures.push_back(path("huge.bmp"));
    stems.push_back("huge");
    // A BMP header that declares 6000 x 6000, that is 36,000,000 pixels, with no pixel data after
    // it.
    ASSERT_TRUE(writeFileAtomic(pictures.back(), tintara::testing::bmpHeaderOnly(6000, 6000).toStdString()));

    // Qt's allocation limit holds for every image read in the process. It is saved here and put
    // back straight after the run, before the status is checked.
    const int previousLimit = QImageReader::allocationLimit();
    // The limit is given in megabytes. Setting 128 here makes the test hold whatever default the
    // Qt in use has.
    QImageReader::setAllocationLimit(128);
    std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:20", "--out", path("out"), "--quiet"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    std::string err;
    const int status = run(args, &err);
    QImageReader::setAllocationLimit(previousLimit);
    EXPECT_EQ(status, 1) << err;

    const auto summary = csvLines(ReadWholeFile(path("out/summary.csv")));
    // One row per picture, every failure included.
    ASSERT_EQ(summary.size(), pictures.size() + 1);
    EXPECT_EQ(errorOf(summary[1]), "");
    EXPECT_EQ(fields(summary[1])[2], "20");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("out/good.results.txt"))));
    for (size_t k = 0; k < stems.size(); ++k) {
        const std::string& row = summary[k + 2];
        // Each failed row begins with its picture's path, in the order the pictures were given.
        EXPECT_EQ(row.rfind(pictures[k + 1] + ",", 0), 0u) << row;
        const bool huge = stems[k] == "huge";
        // The oversized header is refused as too large and names its declared size; every other
        // cut picture is refused as damaged or incomplete.
        EXPECT_NE(row.find(huge ? "too large" : "damaged or incomplete"), std::string::npos) << row;
        if (huge) {
            EXPECT_NE(row.find("6000x6000"), std::string::npos) << row;
        }
        // No file named after a failed picture's stem is left in the output folder.
        for (const QString& name : QDir(QString::fromStdString(path("out"))).entryList(QDir::Files))
            EXPECT_FALSE(name.startsWith(QString::fromStdString(stems[k] + "."))) << name.toStdString();
    }
}

TEST_F(Batch, RandomGridPlacesTheRequestedTargets)
{
    const std::string setup = writeRedBlueSetup();
    // With no discs every target samples white; only the number of targets placed is checked.
    const std::string picture = writePicture("grid.bmp", discPicture(400, 300, {}));
    const std::string out = path("out");
    // 100 targets requested on a 400 x 300 picture with no discs, and the run still ends with
    // status 0.
    ASSERT_EQ(run({"--method-setup", setup, "--targets", "random:100", "--quiet", "--out", out, picture}), 0);
    const auto targets = csvLines(ReadWholeFile(out + "/grid.targets.csv"));
    EXPECT_EQ(targets.size(), 101u); // the worked 400 x 300 grid: exactly 100 targets
    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    EXPECT_EQ(fields(summary[1])[2], "100");
}

TEST_F(Batch, DetectionFindsTheNucleiAndAnnotates)
{
    // Dark nuclei on white in a picture 650 pixels wide, which the detection takes unscaled.
    std::vector<Disc> nuclei;
    // Eight discs 75 pixels apart, at y 60 and 140 in turn, with radius 7 and a dark blue colour.
    for (int i = 0; i < 8; ++i)
        nuclei.push_back({40 + i * 75, 60 + (i % 2) * 80, 7, QColor(40, 40, 120)});
    const std::string picture = writePicture("nuclei.bmp", discPicture(650, 200, nuclei));
    const std::string setup = writeRedBlueSetup();
    // Detection settings written into the method setup's AUTODETECT section: bounds on the object
    // colour, a maximum radius of 10 and a minimum of 3. The drawn radius of 7 lies between the
    // two.
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(128, 128, 128)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    const std::string out = path("out");
    std::string err;
    // No --targets, so the default detection places the targets. --annotate gif asks for an
    // annotated picture in GIF.
    ASSERT_EQ(run({"--method-setup", setup, "--annotate", "gif", "--quiet", "--out", out, picture}, &err), 0) << err;

    const auto targets = csvLines(ReadWholeFile(out + "/nuclei.targets.csv"));
    // One target per drawn nucleus, no more and no fewer.
    ASSERT_EQ(targets.size(), nuclei.size() + 1);
    for (size_t i = 1; i < targets.size(); ++i) {
        const auto f = fields(targets[i]);
        // Each detected centre must lie within 3 pixels, in both x and y, of some disc's centre.
        const double x = std::stod(f[1]), y = std::stod(f[2]);
        bool near = false;
        for (const Disc& d : nuclei)
            near = near || (std::abs(x - d.x) <= 3 && std::abs(y - d.y) <= 3);
        EXPECT_TRUE(near) << targets[i];
    }
    const PictureReadResult annotated = ReadPictureFile(QString::fromStdString(out + "/nuclei.annotated.gif"));
    ASSERT_TRUE(annotated.ok()) << annotated.error.toStdString();
    // The annotated picture is at least as wide as the 650 of the picture; annotation may make it
    // wider, as the legend strip does in AnnotatedPicturesAsPngAndTiffKeepEveryPixel.
    EXPECT_GE(annotated.image.width(), 650);
}

TEST_F(Batch, DetectionPlaces238TargetsAndSaysHowManyObjectsWereLeftOut)
{
    // 300 nuclei, well apart, in a picture 650 pixels wide, which the detection takes unscaled.
    std::vector<Disc> nuclei;
    // A 20 x 15 grid with a step of 32 pixels: 300 nuclei in a 650 x 480 picture.
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 20; ++col)
            nuclei.push_back({16 + col * 32, 16 + row * 32, 7, QColor(40, 40, 120)});
    const std::string picture = writePicture("crowded.bmp", discPicture(650, 480, nuclei));
    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(128, 128, 128)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    const std::string out = path("out");
    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--quiet", "--out", out, picture}, &err), 0) << err;
    const auto targets = csvLines(ReadWholeFile(out + "/crowded.targets.csv"));
    // At most 238 targets are placed; 300 − 238 = 62 objects are left out, and the warning gives
    // that number.
    EXPECT_EQ(targets.size(), 238u + 1);
    EXPECT_NE(err.find("crowded.bmp: 62 of the 300 objects found are left out: at most 238 targets"), std::string::npos)
        << err;
    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    // The summary's targets column agrees with the targets file.
    EXPECT_EQ(fields(summary[1])[2], "238");
}

TEST_F(Batch, DetectionFindsTheSameNucleiInAPictureOfAnyWidthAtTheRecordedScale)
{
    // The setup's sizes were set on a working picture at scale 1: the nuclei (radius 7) are as
    // large in pictures 650, 1300 and 2600 pixels wide, which the window would scale by 1, 0.5
    // and 0.25.
    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(128, 128, 128)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    // Runs detection on a picture of the given width with the same eight nuclei at its left, into
    // one folder per width. It returns the number of targets found, the targets file's lines less
    // its header.
    const auto found = [&](int width, std::string& err) {
        std::vector<Disc> nuclei;
        for (int i = 0; i < 8; ++i)
            nuclei.push_back({40 + i * 75, 60 + (i % 2) * 80, 7, QColor(40, 40, 120)});
        const std::string picture = writePicture("wide" + std::to_string(width) + ".bmp", discPicture(width, 200, nuclei));
        const std::string out = path("out" + std::to_string(width));
        // No --quiet, so the error text holds the run's notes. Each call replaces err with the
        // text of its own run, which the checks after it then read.
        EXPECT_EQ(run({"--method-setup", setup, "--out", out, picture}, &err), 0) << err;
        return csvLines(ReadWholeFile(out + "/wide" + std::to_string(width) + ".targets.csv")).size() - 1;
    };
    std::string err;
    // Without the record, what is found changes with the width, and the run says why.
    EXPECT_EQ(found(650, err), 8u);
    EXPECT_NE(err.find("does not record the scale its sizes were set at"), std::string::npos) << err;
    // Without a recorded scale, the 2600-pixel picture does not give the same 8 targets.
    EXPECT_NE(found(2600, err), 8u);
    // Once the setup records a working scale of 1, the count stops depending on the picture's
    // width.
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdWorkingScale", "1", setup));
    for (const int width : {650, 1300, 2600}) {
        EXPECT_EQ(found(width, err), 8u) << width;
        // With the scale recorded, each run states the scale it works at and gives no warning.
        EXPECT_NE(err.find("detection works on each picture and field at scale 1,"), std::string::npos) << err;
        EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    }
}

// The same picture kept as BMP, PNG and TIFF (8 and 16 bits per channel, in strips or tiles,
// uncompressed, LZW or Deflate) gives the same targets and numbers, however they are placed.
TEST_F(Batch, LabFormatsGiveTheNumbersOfTheSamePictureInBmp)
{
    // Nuclei of three colours on a shaded ground, at an odd size, so every pixel counts.
    std::vector<Disc> nuclei;
    // 24 nuclei in three rows of eight, with radius 6, 7 or 8 and one of three colours, both
    // chosen by i % 3.
    for (int i = 0; i < 24; ++i)
        nuclei.push_back({30 + (i % 8) * 80, 40 + (i / 8) * 60, 6 + i % 3,
                          i % 3 == 0 ? QColor(40, 40, 120) : i % 3 == 1 ? QColor(150, 30, 30) : QColor(60, 20, 90)});
    // Only the size and format of an empty disc picture are used; the ground is painted over all
    // of it below.
    QImage picture = discPicture(651, 203, {});
    // A ground whose colour changes from pixel to pixel, with periods of 23, 17 and 11 in its
    // three channels, so the sampled colours depend on each pixel's exact place and value.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(255 - x % 23, 250 - y % 17, 245 - (x + y) % 11));
    {
        // The painter lives in its own scope, so its painting is finished before the picture is
        // converted and saved.
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        for (const Disc& d : nuclei) {
            p.setBrush(d.colour);
            p.drawEllipse(QPoint(d.x, d.y), d.r, d.r);
        }
    }
    // A copy at 16 bits per channel, for the 16-bit PNG and TIFF files.
    const QImage deep = picture.convertToFormat(QImage::Format_RGBX64);
    // Saves with Qt's own writer in the named format. For TIFF, compression 1 asks Qt's writer for
    // LZW and 0 for none.
    auto save = [&](const std::string& name, const QImage& image, const char* format, int compression = 0) {
        QImageWriter writer(QString::fromStdString(path(name)), format);
        writer.setCompression(compression);
        EXPECT_TRUE(writer.write(image)) << name << ": " << writer.errorString().toStdString();
        return path(name);
    };
    // Tiled copies are made by the external tiffcp tool, with 64 x 64 tiles and the named
    // compression ("zip" is Deflate). A nonzero exit fails the test with a message that says which
    // file is missing.
    auto tile = [&](const std::string& from, const std::string& name, const char* compression) {
        const int status = QProcess::execute("tiffcp", {"-t", "-w", "64", "-l", "64", "-c", compression,
                                                        QString::fromStdString(from), QString::fromStdString(path(name))});
        EXPECT_EQ(status, 0) << "tiffcp (Debian package libtiff-tools) made no " << name;
        return path(name);
    };
    // The BMP is the reference: every other file's numbers and outputs are compared with those the
    // BMP gives.
    const std::string bmp = writePicture("reference.bmp", picture);
    const std::string strips8 = save("strips8.tif", picture, "tiff");
    const std::string strips16 = save("strips16.tif", deep, "tiff");
    const std::vector<std::string> kept = {
        save("eight.png", picture, "png"),
        save("sixteen.png", deep, "png"),
        strips8,
        save("strips8-lzw.tif", picture, "tiff", 1),
        strips16,
        tile(strips8, "tiles8-lzw.tif", "lzw"),
        tile(strips8, "tiles8-deflate.tif", "zip"),
        tile(strips16, "tiles16-deflate.tif", "zip"),
    };
    // The 16-bit PNG, the 16-bit strips and the 16-bit Deflate tiles must be read back as 64-bit
    // formats, so that deep files are really part of the comparison.
    for (const std::string& file : {kept[1], strips16, kept.back()}) {
        const QImage::Format stored = QImageReader(QString::fromStdString(file)).imageFormat();
        EXPECT_TRUE(stored == QImage::Format_RGBX64 || stored == QImage::Format_RGBA64) << file << " holds " << stored;
    }

    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    // The upper colour bound here is wider than the one the other detection tests use.
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(170, 170, 170)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    // Runs once with detection and once with 238 random targets, each into its own folder named
    // after the choice's first letter: out-d and out-r.
    for (const char* targets : {"detect", "random:238"}) {
        SCOPED_TRACE(targets);
        const std::string out = path(std::string("out-") + targets[0]);
        std::vector<std::string> args = {"--method-setup", setup, "--targets", targets, "--quiet", "--out", out, bmp};
        args.insert(args.end(), kept.begin(), kept.end());
        std::string err;
        ASSERT_EQ(run(args, &err), 0) << err;
        const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
        // Header, the reference's row, and one row for each kept file.
        ASSERT_EQ(summary.size(), kept.size() + 2);
        // Every column but the picture's file and output name, and every targets row but its file.
        const std::vector<std::string> heading = fields(summary[0]);
        // Keeps every cell except the file and name columns, which differ from picture to picture;
        // all the others must match the reference.
        const auto numbersOf = [&heading](const std::string& line) {
            std::vector<std::string> cells = fields(line), kept;
            for (size_t c = 0; c < cells.size(); ++c)
                if (heading[c] != "file" && heading[c] != "name")
                    kept.push_back(cells[c]);
            return kept;
        };
        // Drops the last cell of each line, the picture's path, by cutting at the line's last
        // comma.
        const auto withoutFileColumn = [](const std::string& table) {
            std::string out;
            std::istringstream lines(table);
            for (std::string line; std::getline(lines, line);)
                out += line.substr(0, line.rfind(',')) + "\n";
            return out;
        };
        const std::vector<std::string> numbers = numbersOf(summary[1]);
        // Once file is dropped, method is cell 0 and the targets count cell 1. More than 10
        // targets means the comparisons below cover more than a handful.
        EXPECT_GT(std::stoi(numbers[1]), 10) << summary[1]; // the targets placed; each one's colour is compared below
        for (size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(numbersOf(summary[k + 2]), numbers) << kept[k];
            const std::string stem = QFileInfo(QString::fromStdString(kept[k])).completeBaseName().toStdString();
            // The result and score files must be byte for byte those of the BMP.
            for (const char* file : {".results.txt", ".histosc.txt"})
                EXPECT_TRUE(ReadWholeFile(out + "/" + stem + file) == ReadWholeFile(out + "/reference" + file))
                    << stem << file << " differs from the BMP's";
            EXPECT_EQ(withoutFileColumn(ReadWholeFile(out + "/" + stem + ".targets.csv")),
                      withoutFileColumn(ReadWholeFile(out + "/reference.targets.csv")))
                << stem << ".targets.csv differs from the BMP's";
        }
    }
}

// An annotated picture kept as PNG or TIFF holds the pixels of the one kept as BMP.
TEST_F(Batch, AnnotatedPicturesAsPngAndTiffKeepEveryPixel)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    QImage annotated[3];
    int k = 0;
    // The same run three times, each into its own folder, with the annotation kept as BMP, PNG and
    // TIFF in turn.
    for (const char* format : {"bmp", "png", "tif"}) {
        const std::string out = path(std::string("out-") + format);
        std::string err;
        // random:6 places six targets on the picture.
        ASSERT_EQ(run({"--method-setup", setup, "--targets", "random:6", "--annotate", format, "--quiet", "--out", out,
                       picture},
                      &err),
                  0)
            << err;
        const PictureReadResult r = ReadPictureFile(QString::fromStdString(out + "/slide.annotated." + format));
        ASSERT_TRUE(r.ok()) << format << ": " << r.error.toStdString();
        annotated[k++] = r.image;
    }
    // The picture is smaller than the legend with the score: they go on a strip below it.
    EXPECT_EQ(annotated[0].size(), QSize(241, 60 + 110));
    // Read back, the PNG and TIFF must hold exactly the pixels of the BMP.
    EXPECT_TRUE(annotated[1] == annotated[0]);
    EXPECT_TRUE(annotated[2] == annotated[0]);
}

TEST_F(Batch, UsageAndSetupErrors)
{
    std::string err;
    // --help ends with status 0, the only run in this test that does.
    EXPECT_EQ(run({"--help"}), 0);
    // An option given without its value is a usage error, status 2, and the message points to
    // --help.
    EXPECT_EQ(run({"--method-setup"}, &err), 2);
    EXPECT_NE(err.find("--help"), std::string::npos);
    // A setup file that does not exist is named in the error.
    EXPECT_EQ(run({"--method-setup", path("missing.ini"), path("x.bmp")}, &err), 2);
    EXPECT_NE(err.find("missing.ini"), std::string::npos);
    // A setup file with only an unrelated section, which gives no method.
    ASSERT_TRUE(writeFileAtomic(path("empty.ini"), "[OTHER]\r\nx=1\r\n"));
    EXPECT_EQ(run({"--method-setup", path("empty.ini"), path("x.bmp")}, &err), 2);
    EXPECT_NE(err.find("names no sort method"), std::string::npos) << err;
    // Detection (the default) needs detection settings; a method file alone has none.
    EXPECT_EQ(run({"--method-setup", writeRedBlueSetup(), path("x.bmp")}, &err), 2);
    // The message names the section the setup lacks.
    EXPECT_NE(err.find("AUTODETECT"), std::string::npos) << err;
    // A file saved under the unsorted view's tab holds no method's readers.
    SortSetup unsorted;
    // Method 0 with no readers set: the file as the unsorted view saves it.
    unsorted.method = 0;
    ASSERT_TRUE(WriteSortSetupFile(path("unsorted.ini"), unsorted));
    EXPECT_EQ(run({"--method-setup", path("unsorted.ini"), "--targets", "random:5", path("x.bmp")}, &err), 2);
    EXPECT_NE(err.find("unsorted view"), std::string::npos) << err;
    EXPECT_NE(err.find("choose a sort method"), std::string::npos) << err;
    // The more specific message takes the place of the generic one.
    EXPECT_EQ(err.find("names no sort method"), std::string::npos) << err;
    ASSERT_TRUE(writeFileAtomic(path("bad.csv"), "1,2\nthree,4\n"));
    EXPECT_EQ(run({"--method-setup", writeRedBlueSetup(), "--targets", path("bad.csv"), path("x.bmp")}, &err), 2);
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
}

TEST_F(Batch, FilesThatCannotBeUsedAreNamedWithTheReasonOnce)
{
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    // Adds the output folder, --quiet and the picture to the given arguments, then expects status
    // 2 and the given text. It also refuses the generic "Not selected" message, so each case must
    // be named with its own reason.
    const auto usage = [&](std::vector<std::string> args, const std::string& expected) {
        args.insert(args.end(), {"--out", path("out"), "--quiet", picture});
        std::string err;
        EXPECT_EQ(run(args, &err), 2) << expected;
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_EQ(err.find("Not selected"), std::string::npos) << err;
    };
    // A reader's colour that is no colour: type 1 has a right border reader and no left one.
    // (Each case its own file: writeRedBlueSetup() writes method.ini anew.)
    const std::string huge = path("huge.ini");
    ASSERT_TRUE(writeFileAtomic(huge, ReadWholeFile(writeRedBlueSetup())));
    // Puts a far too large number in one reader entry of a copy of the setup; the expected text
    // shows what the run reports for it.
    ASSERT_TRUE(WritePrivateProfileString("COLOR", "RGB_MIN_0_ind3", "1e308", huge));
    usage({"--method-setup", huge, "--targets", "random:5"},
          "the setup file " + huge + " cannot be used: type 1 of its sort method has a right border reader but no "
          "valid left one");
    // A NUL byte in the file.
    std::string text = ReadWholeFile(writeRedBlueSetup());
    // Inserts a single NUL byte just before that key; the message gives the byte offset where it
    // was found.
    text.insert(text.find("RGB_MIN_0_ind3"), std::string(1, '\0'));
    ASSERT_TRUE(writeFileAtomic(path("nul.ini"), text));
    usage({"--method-setup", path("nul.ini"), "--targets", "random:5"},
          "cannot read the sort-method setup file " + path("nul.ini") + ": it holds a NUL byte (at byte ");
    // 100 MB: far more than a setup file holds (a sparse file, so the test writes little).
    const std::string vast = path("vast.ini");
    ASSERT_TRUE(writeFileAtomic(vast, ReadWholeFile(writeRedBlueSetup())));
    // resize_file fills the extra length with zeros. 100 MB is over the 32 MB the message gives as
    // the limit.
    std::filesystem::resize_file(vast, 100u * 1024 * 1024);
    usage({"--method-setup", vast, "--targets", "random:5"},
          "cannot read the sort-method setup file " + vast + ": it is larger than 32 MB");
    // The same size limit holds for a separate auto-detect setup passed with --detect-setup.
    usage({"--method-setup", writeRedBlueSetup(), "--detect-setup", vast},
          "cannot read the auto-detect setup file " + vast + ": it is larger than 32 MB");
    // A targets file saved as "Unicode text" by a spreadsheet.
    std::string utf16 = "\xFF\xFE";
    // After the FF FE mark, the little-endian UTF-16 byte order mark, each ASCII character is
    // followed by a zero byte.
    for (char c : std::string("x,y\r\n10,10\r\n"))
        utf16 += std::string{c, '\0'};
    ASSERT_TRUE(writeFileAtomic(path("utf16.csv"), utf16));
    usage({"--method-setup", writeRedBlueSetup(), "--targets", path("utf16.csv")},
          path("utf16.csv") + ": the targets file is written in UTF-16");
}

TEST_F(Batch, AnErrorDuringTheAnalysisFailsThePictureInsteadOfGivingNumbers)
{
    // Under GB+L a target without blue has no GB value: the analysis reports an error, and the
    // picture must fail as a whole rather than be counted without that target.
    SortSetup s;
    // Method 13, the GB+L of the comment above; the reader values are computed under 13 as well.
    s.method = 13;
    s.borderText = "0.0";
    const ColorValue dark = rgbColor(0, 0, 120), light = rgbColor(60, 60, 250);
    s.left[0] = dark;
    s.right[0] = light;
    s.leftValue[0] = formatReal(ReaderValue(dark, 13, 0));
    s.rightValue[0] = formatReal(ReaderValue(light, 13, 0));
    const std::string setup = path("gb.ini");
    ASSERT_TRUE(WriteSortSetupFile(setup, s));
    // The middle disc, (200, 40, 0), has no blue at all; the target at its centre is the one the
    // analysis has no GB value for.
    const std::vector<Disc> discs = {{20, 20, 9, QColor(0, 0, 160)}, {60, 20, 9, QColor(200, 40, 0)},
                                     {100, 20, 9, QColor(30, 30, 200)}};
    const std::string picture = writePicture("gb.bmp", discPicture(140, 60, discs));
    // No header, so all three lines are targets.
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "20,20\n60,20\n100,20\n"));
    const std::string out = path("out");
    std::string err;
    // Status 1: the picture fails as a whole rather than being counted without that target.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--diameter", "8", "--out", out,
                   "--quiet", picture},
                  &err),
              1);
    EXPECT_NE(err.find(picture + ": "), std::string::npos) << err;

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 2u);
    const auto row = fields(summary[1]);
    EXPECT_NE(errorOf(summary[1]), "");
    EXPECT_EQ(row[3], ""); // no counts
    // Only the run's record and the summary are in the folder: no result, score, page or targets
    // file for the failed picture.
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files), (QStringList{"run.json", "summary.csv"}));
}

TEST_F(Batch, ATargetOffThePictureFailsThePictureNamingItsLine)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    // Each would be sampled as white and counted as unclassified without a word.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-5,-5", "at -5,-5"}, {"1e308,10", "at 1e+308,10"}, {"140,10", "at 140,10"},
        {"10,60", "at 10,60"},
    };
    // Each case places a target outside 140 x 60: negative, far too large, x at the width, y at
    // the height. The second string is how the message writes that place; 1e308 is printed as
    // 1e+308.
    for (const auto& [line, said] : cases) {
        ASSERT_TRUE(writeFileAtomic(path("points.csv"), "x,y\n20,20\n" + line + "\n"));
        const std::string out = path("out");
        std::string err;
        EXPECT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--out", out, "--quiet", picture}, &err),
                  1)
            << line;
        // The message names the line, the file, the place and the size of the picture.
        EXPECT_NE(err.find("line 3 of the targets file " + path("points.csv") + " places a target " + said +
                           ", off the picture of 140 x 60 pixels"),
                  std::string::npos)
            << err;
        const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
        ASSERT_EQ(summary.size(), 2u);
        EXPECT_NE(summary[1].find("off the picture"), std::string::npos) << summary[1];
    }
    // The last pixel's place is on the picture.
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "0,0\n139.5,59.5\n"));
    std::string err;
    // 0 and 139.5, 59.5 are on the picture: places up to, but not at, 140 and 60 are accepted.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--out", path("edge"), "--quiet", picture},
                  &err),
              0)
        << err;
}

TEST_F(Batch, APictureWithoutTargetsIsMarkedAndWarnedOf)
{
    // Analysed, but 0 targets give a positive share and score of 0 that measure nothing.
    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(128, 128, 128)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    // blank has nothing to detect. wide, at 29000 x 12, leaves the random pattern no place.
    const std::string blank = writePicture("blank.bmp", discPicture(300, 200, {}));
    const std::string wide = writePicture("wide.bmp", discPicture(29000, 12, {}));
    // A picture with one nucleus is analysed after each case's picture, to check that the picture
    // without targets does not stop or fail the run.
    const std::string nuclei = writePicture("nuclei.bmp", discPicture(140, 60, {{30, 30, 7, QColor(40, 40, 120)}}));
    const struct {
        std::vector<std::string> args;
        std::string picture, why;
    } cases[] = {
        {{"--targets", "detect", blank}, blank, "the detection found no object"},
        {{"--targets", "random:30", wide}, wide, "the random pattern has no place on a picture of 29000 x 12 pixels"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--method-setup", setup, "--quiet", "--out", path("out")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(nuclei);
        std::string err;
        // Status 0: a picture without targets gives only a warning.
        EXPECT_EQ(run(args, &err), 0) << err;
        // The same text is given as the warning and stored as the summary's error cell.
        const std::string mark = "no target was placed (" + c.why + "), so nothing was measured";
        EXPECT_NE(err.find("warning: " + c.picture + ": " + mark), std::string::npos) << err;
        std::vector<SummaryRow> rows;
        // ParseSummaryCsv reads the table into rows with typed fields such as error, targets and
        // score.
        ASSERT_TRUE(ParseSummaryCsv(ReadWholeFile(path("out") + "/summary.csv"), rows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].error, mark);
        EXPECT_EQ(rows[0].targets, 0);
        // The score cell is the text "0", alongside 0 targets.
        EXPECT_EQ(rows[0].score, "0");
        EXPECT_EQ(rows[1].error, "");
        EXPECT_NE(rows[1].targets, 0);
        // The folder is removed so that the next case's summary holds only its own two rows.
        std::filesystem::remove_all(path("out"));
    }
}

TEST_F(Batch, TargetsBeyondTheLimitAreNamedAndAnEmptyTargetsFileIsRefused)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    std::string lines;
    // 250 lines, x from 5 to 134, y 5 for the first 130 and 25 for the rest: every one lies on the
    // 140 x 60 picture.
    for (int i = 0; i < 250; ++i)
        lines += std::to_string(5 + i % 130) + "," + std::to_string(5 + i / 130 * 20) + "\n";
    ASSERT_TRUE(writeFileAtomic(path("many.csv"), lines));
    const std::string out = path("out");
    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("many.csv"), "--out", out, "--quiet", picture}, &err), 0)
        << err;
    // 250 − 238 = 12 lines beyond the limit are named, and the run still ends with status 0.
    EXPECT_NE(err.find("12 of the 250 target lines"), std::string::npos) << err;
    EXPECT_EQ(fields(csvLines(ReadWholeFile(out + "/summary.csv"))[1])[2], "238");

    // A header and nothing else: no target at all, refused as a usage error.
    ASSERT_TRUE(writeFileAtomic(path("empty.csv"), "x,y\n"));
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("empty.csv"), "--out", out, "--quiet", picture}, &err), 2);
    EXPECT_NE(err.find("holds no target"), std::string::npos) << err;

    // The help text states the same limit of 238.
    std::ostringstream help, none;
    ASSERT_EQ(RunBatchCommandLine({"--help"}, help, none), 0);
    EXPECT_NE(help.str().find("at most 238 targets"), std::string::npos);
}

TEST_F(Batch, DevicesAndPipesAreRefusedAsTargetsFilesAndPictures)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    const std::string out = path("out");
    std::string err;
    // /dev/zero is a device, not a regular file, so it is refused as the targets file with status
    // 2.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "/dev/zero", "--out", out, "--quiet", picture}, &err), 2);
    EXPECT_NE(err.find("/dev/zero is not a regular file"), std::string::npos) << err;

    {
        // A FIFO set up to give one target line if it is opened. opened() being false after the
        // run shows it was refused without being opened.
        tintara::testing::WaitingFifo fifo(path("targets.fifo"), "20,20\n");
        ASSERT_TRUE(fifo.ok());
        EXPECT_EQ(run({"--method-setup", setup, "--targets", fifo.path(), "--out", out, "--quiet", picture}, &err), 2);
        EXPECT_NE(err.find("targets.fifo is not a regular file"), std::string::npos) << err;
        EXPECT_FALSE(fifo.opened());
    }

    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "20,20\n"));
    // A FIFO with a picture's name, offering the BMP signature.
    tintara::testing::WaitingFifo fifo(path("picture.bmp"), "BM");
    ASSERT_TRUE(fifo.ok());
    // As pictures, the device and the FIFO each fail alone with status 1, and the good picture
    // after them is still analysed.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--out", out, "--quiet", "/dev/zero",
                   fifo.path(), picture},
                  &err),
              1);
    EXPECT_FALSE(fifo.opened());
    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_NE(summary[1].find("not a regular file"), std::string::npos) << summary[1];
    EXPECT_NE(summary[2].find("not a regular file"), std::string::npos) << summary[2];
    // The good picture's row has the single target of points.csv.
    EXPECT_EQ(fields(summary[3])[2], "1");
}

TEST_F(Batch, LinksPlantedInTheOutputFolderAreReplacedNotWrittenThrough)
{
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "20,20\n60,20\n"));
    const std::string out = path("out");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    const std::string victim = path("victim.txt");
    ASSERT_TRUE(writeFileAtomic(victim, "keep me"));
    // Every file the run writes for slide, and the summary, is planted beforehand as a symbolic
    // link to the victim file.
    const std::vector<std::string> outputs = {"slide.annotated.bmp", "slide.results.txt", "slide.histosc.txt",
                                              "slide.html", "slide.targets.csv", "summary.csv"};
    for (const std::string& name : outputs)
        ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(out + "/" + name)));

    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--annotate", "bmp", "--out", out,
                   "--quiet", picture},
                  &err),
              0)
        << err;
    // The victim's text is unchanged: the run replaced each link rather than writing through it.
    EXPECT_TRUE(ReadWholeFile(victim) == "keep me") << "written through a planted link";
    for (const std::string& name : outputs) {
        const QFileInfo info(QString::fromStdString(out + "/" + name));
        // Each output is now a regular file of its own.
        EXPECT_FALSE(info.isSymLink()) << name;
        EXPECT_TRUE(info.isFile()) << name;
    }
    EXPECT_TRUE(ReadPictureFile(QString::fromStdString(out + "/slide.annotated.bmp")).ok());
}

TEST_F(Batch, TheSummaryKeepsTheRowsOfEarlierRunsAndReplacesThoseAnalysedAgain)
{
    const std::string setup = writeRedBlueSetup();
    const std::string a = writePicture("a.bmp", discPicture(140, 60, kRedBlue));
    const std::string b = writePicture("b.bmp", discPicture(140, 60, kRedBlue));
    ASSERT_TRUE(writeFileAtomic(path("three.csv"), "20,20\n60,20\n100,20\n"));
    ASSERT_TRUE(writeFileAtomic(path("one.csv"), "20,20\n"));
    const std::string out = path("out");
    std::string err;
    // First run: both pictures, with three targets each.
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("three.csv"), "--out", out, "--quiet", a, b}, &err), 0)
        << err;
    // Second run: a alone, with a single target.
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("one.csv"), "--out", out, "--quiet", a}, &err), 0) << err;

    auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    // a's row is replaced where it stood, and b's earlier row stays after it.
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(fields(summary[1])[0], a);
    EXPECT_EQ(fields(summary[1])[2], "1");
    EXPECT_EQ(fields(summary[2])[0], b);
    EXPECT_EQ(fields(summary[2])[2], "3");
    // a's targets file is rewritten too: a header and one target.
    EXPECT_EQ(csvLines(ReadWholeFile(out + "/a.targets.csv")).size(), 2u);

    // A picture that fails now keeps its earlier result, files and row, and the run says so.
    const std::string earlierRow = summary[2];
    const std::string earlierResults = ReadWholeFile(out + "/b.results.txt");
    // b is overwritten with bytes that are no picture, so the next run fails it.
    ASSERT_TRUE(writeFileAtomic(b, "BM not a picture"));
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("one.csv"), "--out", out, "--quiet", b}, &err), 1);
    EXPECT_NE(err.find(b + ": "), std::string::npos) << err;
    // The message says the earlier result stays.
    EXPECT_NE(err.find("; its earlier result is kept"), std::string::npos) << err;
    summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 3u);
    // b's row is the same, byte for byte, as before the failed run.
    EXPECT_EQ(summary[2], earlierRow);
    EXPECT_EQ(ReadWholeFile(out + "/b.results.txt"), earlierResults);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(out + "/a.results.txt")));

    // One that never had a good result leaves no files of an unfinished attempt.
    const std::string c = path("c.bmp");
    ASSERT_TRUE(writeFileAtomic(c, "BM not a picture"));
    // A leftover result file such as a killed run would leave, and an entry for c appended,
    // CRLF-ended, to the folder's file of kept names.
    ASSERT_TRUE(writeFileAtomic(out + "/c.results.txt", "from a run that was killed"));
    ASSERT_TRUE(writeFileAtomic(out + "/.names.csv", ReadWholeFile(out + "/.names.csv") + "c," + c + "\r\n"));
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("one.csv"), "--out", out, "--quiet", c}, &err), 1);
    summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_NE(errorOf(summary[3]), "");
    // Not even the leftover c.results.txt written above remains.
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList({"c.*"}, QDir::Files), QStringList());
}

TEST_F(Batch, AStoppedRunLeavesATableOfTheFinishedPicturesAndNoTemporaryFiles)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp"})
        pictures.push_back(writePicture(name, discPicture(140, 60, kRedBlue)));
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "20,20\n60,20\n"));
    const std::string out = path("out");

    // Asked before each picture: a Ctrl-C arrives while the second is being analysed.
    int asked = 0;
    // The third ask, just before p3, returns SIGINT; the two before it return 0.
    const BatchStopRequest stop = [&] { return ++asked > 2 ? SIGINT : 0; };
    std::vector<std::string> args = {"--method-setup", setup, "--targets", path("points.csv"), "--out", out, "--quiet"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    std::ostringstream o, e;
    // 130 is 128 plus 2, the number of SIGINT, the status a shell gives a run ended by that
    // signal.
    EXPECT_EQ(RunBatchCommandLine(args, o, e, stop), 130);

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    // Only p1 and p2 are in the table; p3 was never started.
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(fields(summary[1])[0], pictures[0]);
    EXPECT_EQ(fields(summary[2])[0], pictures[1]);
    EXPECT_EQ(errorOf(summary[2]), "");
    QDir dir(QString::fromStdString(out));
    EXPECT_EQ(dir.entryList({"p3.*"}, QDir::Files), QStringList());
    // Hidden files are listed as well, so temporaries whose names begin with a dot are checked
    // too.
    EXPECT_EQ(dir.entryList({"*.tmp*"}, QDir::Files | QDir::Hidden), QStringList());

    int terms = 0;
    // SIGTERM from the second ask gives 143, that is 128 plus 15.
    EXPECT_EQ(RunBatchCommandLine(args, o, e, [&] { return ++terms > 1 ? SIGTERM : 0; }), 143);
}

TEST_F(Batch, TwoRunsIntoOneFolderKeepEachOthersRows)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        pictures.push_back(writePicture(name, discPicture(140, 60, kRedBlue)));
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "20,20\n"));
    const std::string out = path("out");
    // --jobs 1 analyses one picture at a time, so each ask of the stop request falls between two
    // pictures.
    const std::vector<std::string> common = {"--method-setup", setup, "--targets", path("points.csv"), "--out", out,
                                             "--quiet", "--jobs", "1"};

    // The second run starts and ends while the first is between its two pictures (one at a time,
    // so the first is finished then).
    int asked = 0;
    int second = -1;
    // On the second ask, just before b, a whole second run over c and d goes from start to end
    // inside the first run.
    const BatchStopRequest interleave = [&] {
        if (++asked == 2) {
            std::vector<std::string> args = common;
            args.insert(args.end(), {pictures[2], pictures[3]});
            std::ostringstream o, e;
            second = RunBatchCommandLine(args, o, e);
        }
        return 0;
    };
    std::vector<std::string> args = common;
    args.insert(args.end(), {pictures[0], pictures[1]});
    std::ostringstream o, e;
    ASSERT_EQ(RunBatchCommandLine(args, o, e, interleave), 0) << e.str();
    EXPECT_EQ(second, 0);

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 5u);
    // The second run's rows sit between a and b, since a was in the table before it started and b
    // came after it ended.
    const std::vector<std::string> order = {pictures[0], pictures[2], pictures[3], pictures[1]};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(fields(summary[i + 1])[0], order[i]);
        EXPECT_EQ(errorOf(summary[i + 1]), "") << summary[i + 1];
    }
}

TEST_F(Batch, SetupFilesThatCannotBeReadOrHoldCrossedRadiiAreNamedSo)
{
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    std::string err;
    // Larger than any setup file: it is not read, and the message says so.
    const std::string huge = writeRedBlueSetup();
    // 64 MB, over the 32 MB limit on setup files.
    std::filesystem::resize_file(huge, 64u * 1024u * 1024u);
    EXPECT_EQ(run({"--method-setup", huge, "--targets", "random:5", "--out", path("out"), picture}, &err), 2);
    EXPECT_NE(err.find("cannot read the sort-method setup file"), std::string::npos) << err;
    // The file is refused for its size, not read and then found to name no method.
    EXPECT_EQ(err.find("names no sort method"), std::string::npos) << err;

    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    // The upper colour bound is given as a plain number here.
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", "8421504", setup));
    // A maximum radius of 3 and a minimum of 12, crossed.
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "3", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "12", setup));
    // Status 1, not 2: the crossed radii fail each picture rather than the command line.
    EXPECT_EQ(run({"--method-setup", setup, "--quiet", "--out", path("out"), picture}, &err), 1);
    EXPECT_NE(err.find("the Max radius 3 is below the Min radius 12"), std::string::npos) << err;
}

// The diameter a setup file was saved with is the one its counts were made with: without
// --diameter the file's own is used (12 only where it has none), and --diameter still wins.
TEST_F(Batch, TheSetupFilesDiameterIsTheDefault)
{
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "x,y\n20,20\n60,20\n100,20\n"));
    struct Case {
        const char* savedDiameter;
        std::vector<std::string> extra;
        const char* unclassified; // circles wider than the discs take in the white around them
    };
    // A saved 24 makes circles wider than the discs' 18 pixels, and all three targets come out
    // unclassified. With no saved diameter the 12 of the comment above applies and none are
    // unclassified. --diameter 8 wins over a saved 24, and a saved 8 is used as it is.
    const std::vector<Case> cases = {
        {"24", {}, "3"},
        {"", {}, "0"},
        {"24", {"--diameter", "8"}, "0"},
        {"8", {}, "0"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const std::string setup = writeRedBlueSetup();
        // The first case's empty value writes the key with no diameter. The return value is not
        // checked.
        WritePrivateProfileString("TARGET", "DIAMETR_PIC", c.savedDiameter, setup);
        const std::string out = path("out" + std::to_string(k++));
        std::vector<std::string> args = {"--method-setup", setup, "--targets", path("points.csv"), "--out", out, "--quiet"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(picture);
        std::string err;
        ASSERT_EQ(run(args, &err), 0) << err;
        const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
        ASSERT_EQ(summary.size(), 2u);
        // Column 9 is the unclassified count.
        EXPECT_EQ(fields(summary[1])[9], c.unclassified);
    }
}

namespace {

// Every file of a folder (hidden ones too) with its bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Hidden files are included, so dot-files such as the names file and the table's index are
    // compared too.
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        files[name.toStdString()] = ReadWholeFile(folder + "/" + name.toStdString());
    return files;
}

} // namespace

// Pictures analysed side by side give the files one at a time gives, and the summary keeps the
// order the pictures were given in, failures included, whatever finishes first.
TEST_F(Batch, AnyNumberOfJobsWritesTheSameFiles)
{
    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMinObject", "1", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdColorMaxObject", std::to_string(rgbColor(128, 128, 128)), setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject", "10", setup));
    ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdSizeObject_Min", "3", setup));
    // 100.5 puts one centre on a half pixel.
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "x,y\n20,20\n60,20\n100.5,20\n130,50\n"));

    // A large picture first, so the small ones after it finish before it when run side by side.
    std::vector<Disc> many;
    // 40 discs in four rows of ten, red except every third, which is dark blue.
    for (int i = 0; i < 40; ++i)
        many.push_back({30 + (i % 10) * 60, 30 + (i / 10) * 60, 7, i % 3 ? QColor(200, 20, 20) : QColor(30, 30, 120)});
    // The other folder holds a picture also named a.bmp, so the two must be given different names.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("other"))));
    const std::vector<std::string> pictures = {
        writePicture("large.bmp", discPicture(640, 260, many)),
        writePicture("a.bmp", discPicture(140, 60, kRedBlue)),
        path("damaged.bmp"),
        writePicture("b.jpg", discPicture(140, 60, {{20, 20, 9, Qt::blue}, {60, 20, 9, QColor(40, 40, 120)}}),
                     PictureFormat::Jpeg),
        writePicture("other/a.bmp", discPicture(140, 60, {{100, 20, 9, Qt::red}})), // same name as the second
    };
    // The third picture is cut short right after its BMP signature.
    ASSERT_TRUE(writeFileAtomic(pictures[2], "BM cut short"));

    // Three target sources, each with its own annotation format; the second also gives a white
    // balance with --wb.
    const std::vector<std::vector<std::string>> targetChoices = {
        {"--targets", "random:30", "--annotate", "bmp"},
        {"--targets", path("points.csv"), "--diameter", "8", "--wb", "250,245,240", "--annotate", "gif"},
        {"--targets", "detect", "--annotate", "jpg"},
    };
    int c = 0;
    for (const std::vector<std::string>& targets : targetChoices) {
        SCOPED_TRACE(targets[1]);
        std::map<std::string, std::string> files[2];
        for (int j = 0; j < 2; ++j) {
            const std::string out = path("out" + std::to_string(c) + "-" + std::to_string(j));
            // j 0 runs one job and j 1 three, each into its own folder.
            std::vector<std::string> args = {"--method-setup", setup, "--out", out, "--jobs", j == 0 ? "1" : "3"};
            args.insert(args.end(), targets.begin(), targets.end());
            args.insert(args.end(), pictures.begin(), pictures.end());
            std::string err;
            EXPECT_EQ(run(args, &err), 1) << err;
            // Each picture's progress line gives its place among the five and its path, whichever
            // finishes first.
            for (size_t k = 1; k <= pictures.size(); ++k)
                EXPECT_NE(err.find("picture " + std::to_string(k) + " of 5: " + pictures[k - 1] + " (elapsed "),
                          std::string::npos)
                    << err;
            EXPECT_NE(err.find(pictures[2] + ": "), std::string::npos) << err;
            EXPECT_NE(err.find("4 pictures analysed, 1 failed, in "), std::string::npos) << err;

            const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
            ASSERT_EQ(summary.size(), pictures.size() + 1);
            for (size_t k = 0; k < pictures.size(); ++k) {
                EXPECT_EQ(fields(summary[k + 1])[0], pictures[k]);
                // Only the damaged third picture's row has an error.
                EXPECT_EQ(errorOf(summary[k + 1]).empty(), k != 2) << summary[k + 1];
            }
            files[j] = folderFiles(out);
        }
        ++c;
        // summary, its lock and index, the names kept, the run's record and its lock, four
        // pictures' five files
        EXPECT_EQ(files[0].size(), 1u + 2u + 1u + 2u + 4u * 5u);
        ASSERT_EQ(files[0].size(), files[1].size());
        for (const auto& [name, bytes] : files[0]) {
            ASSERT_TRUE(files[1].count(name)) << name;
            // The record of each run (its start, its command line with its --jobs), and the
            // table's index (which names the file it was written for).
            if (name == "run.json" || name == ".summary.csv.index")
                continue;
            // Every other file must be the same, byte for byte, with one job and with three.
            EXPECT_TRUE(files[1][name] == bytes) << name << " differs between one job and three";
        }
    }
}

TEST_F(Batch, AStopWithSeveralJobsFinishesThePicturesStartedAndStartsNoMore)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"})
        pictures.push_back(writePicture(name, discPicture(140, 60, kRedBlue)));
    const std::string out = path("out");
    std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:10", "--out", out, "--jobs", "3"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    int asked = 0;
    std::ostringstream o, e;
    // The third ask returns SIGTERM, hence the status 143.
    EXPECT_EQ(RunBatchCommandLine(args, o, e, [&] { return ++asked > 2 ? SIGTERM : 0; }), 143);
    // The stop came after two pictures had started; those two are finished, and the other three
    // are never begun.
    EXPECT_NE(e.str().find("stopped after 2 of 5 pictures"), std::string::npos) << e.str();
    EXPECT_NE(e.str().find("2 pictures analysed, 0 failed"), std::string::npos) << e.str();

    const auto summary = csvLines(ReadWholeFile(out + "/summary.csv"));
    ASSERT_EQ(summary.size(), 3u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(fields(summary[k + 1])[0], pictures[k]);
        EXPECT_EQ(errorOf(summary[k + 1]), "") << summary[k + 1];
    }
    // No file of p3, p4 or p5 exists.
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList({"p3.*", "p4.*", "p5.*"}, QDir::Files), QStringList());
}

TEST_F(Batch, VersionAndJobsOnTheCommandLine)
{
    std::ostringstream out, err;
    ASSERT_EQ(RunBatchCommandLine({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "tintara-batch " + VersionNumber() + "\n");
    EXPECT_TRUE(err.str().empty());
    const std::string number = VersionNumber();
    // Exactly two dots: a version of three numbers.
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << number;

    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("slide.bmp", discPicture(140, 60, kRedBlue));
    // Zero, a negative, a word, a fraction and an empty value are all refused with the same
    // message.
    for (const char* jobs : {"0", "-1", "many", "2.5", ""}) {
        std::string text;
        EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", path("out"), "--jobs", jobs, picture},
                      &text),
                  2)
            << jobs;
        EXPECT_NE(text.find("--jobs needs a whole number of at least 1"), std::string::npos) << text;
    }
    // A refused command line does not even create the output folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("out"))));

    // More jobs than pictures, and --quiet: no progress, and still the error of a failed picture.
    std::string text;
    // Eight jobs for two pictures, the second of which does not exist.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", path("out"), "--jobs", "8", "--quiet",
                   picture, path("missing.bmp")},
                  &text),
              1);
    // --quiet drops the progress lines and the final tally, but not the failure.
    EXPECT_EQ(text.find("picture 1 of"), std::string::npos) << text;
    EXPECT_EQ(text.find("analysed"), std::string::npos) << text;
    EXPECT_NE(text.find(path("missing.bmp") + ": "), std::string::npos) << text;
}

namespace {

// The cells of a CSV line, with quotes undone.
std::vector<std::string> cells(const std::string& line)
{
    // Starts with one empty cell, so an empty line gives one empty cell and a trailing comma an
    // empty last one. Inside quotes a doubled quote stands for one quote; any other quote toggles
    // quoting; a comma splits only outside quotes.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // line[++i] takes the second quote of the pair and steps past it.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            out.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The rows of a summary table as column name -> cell.
std::vector<std::map<std::string, std::string>> tableRows(const std::string& file)
{
    // The first line gives the column names; every later line becomes one map from those names to
    // its cells.
    const auto lines = csvLines(ReadWholeFile(file));
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty())
        return rows;
    const auto header = cells(lines[0]);
    for (size_t k = 1; k < lines.size(); ++k) {
        const auto c = cells(lines[k]);
        // A row whose cell count differs from the header's fails the test, but it is still mapped
        // as far as the shorter of the two goes.
        EXPECT_EQ(c.size(), header.size()) << lines[k];
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < std::min(c.size(), header.size()); ++i)
            row[header[i]] = c[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Runs one after the other, as "ls | xargs -n 2 tintara-batch" makes them, and runs side by side
// into one folder: every picture keeps its row.
TEST_F(Batch, RunsOneAfterTheOtherAndAtOnceKeepEveryRow)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (int i = 0; i < 12; ++i)
        pictures.push_back(writePicture("p" + std::to_string(i) + ".bmp", discPicture(140, 60, kRedBlue)));
    const std::vector<std::string> common = {"--method-setup", setup, "--targets", "random:6", "--quiet"};

    const std::string one = path("one");
    // Three runs of two pictures each into one folder, one run after the other.
    for (size_t i = 0; i < 6; i += 2) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--out", one, pictures[i], pictures[i + 1]});
        std::string err;
        ASSERT_EQ(run(args, &err), 0) << err;
    }
    auto rows = tableRows(one + "/summary.csv");
    // The rows keep the order of the runs and of their pictures.
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i]["file"], pictures[i]);

    // Two runs at once, each on two workers, each with a table they also share with the other.
    const std::string both = path("both");
    int status[2] = {-1, -1};
    std::string errs[2];
    std::vector<std::thread> runs;
    // Two threads run at once, r 0 on the even pictures and r 1 on the odd, into the same folder
    // and table.
    for (int r = 0; r < 2; ++r)
        runs.emplace_back([&, r] {
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--out", both, "--jobs", "2"});
            for (size_t i = static_cast<size_t>(r); i < pictures.size(); i += 2)
                args.push_back(pictures[i]);
            std::ostringstream o, e;
            status[r] = RunBatchCommandLine(args, o, e);
            errs[r] = e.str();
        });
    for (std::thread& t : runs)
        t.join();
    EXPECT_EQ(status[0], 0) << errs[0];
    EXPECT_EQ(status[1], 0) << errs[1];
    rows = tableRows(both + "/summary.csv");
    ASSERT_EQ(rows.size(), pictures.size());
    std::set<std::string> files, names;
    for (auto& row : rows) {
        files.insert(row["file"]);
        // Names are gathered to check that no two pictures got the same one.
        names.insert(row["name"]);
        EXPECT_EQ(row["error"], "") << row["file"];
        EXPECT_EQ(row["targets"], "6") << row["file"];
    }
    EXPECT_EQ(files, std::set<std::string>(pictures.begin(), pictures.end()));
    // Twelve distinct names: no two pictures share output files.
    EXPECT_EQ(names.size(), pictures.size());
}

// A picture of the same name from another folder, in another run, gets its own files; the
// first keeps its name when it is analysed again.
TEST_F(Batch, PicturesOfTheSameNameNeverShareFiles)
{
    const std::string setup = writeRedBlueSetup();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("x"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("y"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("z"))));
    const std::string a1 = writePicture("x/a.bmp", discPicture(140, 60, kRedBlue));
    // a2 has one blue disc at (20, 20) and a3 one red one there, so the single target tells the
    // three pictures apart: types 2 for a2, 1 for a1 and a3.
    const std::string a2 = writePicture("y/a.bmp", discPicture(140, 60, {{20, 20, 9, Qt::blue}}));
    const std::string a3 = writePicture("z/a.bmp", discPicture(140, 60, {{20, 20, 9, Qt::red}}));
    ASSERT_TRUE(writeFileAtomic(path("one.csv"), "20,20\n"));
    const std::string out = path("out");
    const std::vector<std::string> common = {"--method-setup", setup, "--targets", path("one.csv"), "--out", out,
                                             "--quiet"};
    auto runOn = [&](std::vector<std::string> pictures) {
        std::vector<std::string> args = common;
        args.insert(args.end(), pictures.begin(), pictures.end());
        std::string err;
        EXPECT_EQ(run(args, &err), 0) << err;
    };
    // a1 first; a2 and a3 together in another run; then a1 once more.
    runOn({a1});
    runOn({a2, a3});
    runOn({a1});
    const auto rows = tableRows(out + "/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    // a1 keeps the plain "a" even after a2 and a3; a2 is given "a.bmp" and a3 "a-2".
    const std::vector<std::pair<std::string, std::string>> expected = {{a1, "a"}, {a2, "a.bmp"}, {a3, "a-2"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        auto row = rows[i];
        EXPECT_EQ(row["file"], expected[i].first);
        EXPECT_EQ(row["name"], expected[i].second);
        // Each picture's own files, which name it.
        const auto targets = csvLines(ReadWholeFile(out + "/" + expected[i].second + ".targets.csv"));
        ASSERT_EQ(targets.size(), 2u) << expected[i].second;
        // A targets row ends with the path of the picture it belongs to.
        EXPECT_EQ(cells(targets[1]).back(), expected[i].first);
        // Cell 10 is the types cell: 2 for the blue disc of a2, 1 for the red ones.
        EXPECT_EQ(cells(targets[1])[10], i == 1 ? "2" : "1");
    }
}

// A folder written before names were kept: its pictures keep the names its table gives them.
TEST_F(Batch, AnEarlierVersionsFolderKeepsItsNames)
{
    const std::string setup = writeRedBlueSetup();
    const std::string a = writePicture("a.bmp", discPicture(140, 60, kRedBlue));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("other"))));
    const std::string b = writePicture("other/a.bmp", discPicture(140, 60, kRedBlue));
    const std::string out = path("out");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    // A summary with the shorter column set and no name column, holding a row for a.
    ASSERT_TRUE(writeFileAtomic(out + "/summary.csv",
                                "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                                "error\r\n" +
                                    a + ",Red,4,2,1,0,0,0,0,0 (-1),66.7,33.3,0,0,0,0,67,167,\r\n"));
    // Files named "a", which a's row lays claim to.
    for (const char* suffix : {".results.txt", ".targets.csv"})
        ASSERT_TRUE(writeFileAtomic(out + "/a" + suffix, "earlier"));
    std::string err;
    // b, other/a.bmp, comes first on the command line, yet a keeps "a" and b is given "a.bmp".
    ASSERT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--quiet", b, a}, &err), 0) << err;
    const auto rows = tableRows(out + "/summary.csv");
    ASSERT_EQ(rows.size(), 2u);
    auto first = rows[0], second = rows[1];
    EXPECT_EQ(first["file"], a);
    EXPECT_EQ(first["name"], "a");
    EXPECT_EQ(first["version"], VersionNumber()); // analysed again
    EXPECT_EQ(second["file"], b);
    EXPECT_EQ(second["name"], "a.bmp");
}

// Parts of a study run at once (shards on a cluster) start in any order; names settled first over
// the whole list are the ones a single run gives, whichever part starts first.
TEST_F(Batch, NamesSettledBeforePartsRunAreThoseOfOneRun)
{
    const std::string setup = writeRedBlueSetup();
    for (const char* folder : {"x", "y"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(folder))));
    // Five pictures: a.bmp and a.png share a stem, x/a.bmp and y/a.bmp share the first one's file
    // name, and y/b.bmp stands alone.
    const std::vector<std::string> pictures = {
        writePicture("a.bmp", discPicture(140, 60, kRedBlue)),
        writePicture("a.png", discPicture(140, 60, kRedBlue), PictureFormat::Png),
        writePicture("x/a.bmp", discPicture(140, 60, kRedBlue)),
        writePicture("y/a.bmp", discPicture(140, 60, kRedBlue)),
        writePicture("y/b.bmp", discPicture(140, 60, kRedBlue)),
    };
    auto analyse = [&](const std::string& out, const std::vector<std::string>& some) {
        std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:5", "--out", out, "--quiet"};
        args.insert(args.end(), some.begin(), some.end());
        std::string err;
        EXPECT_EQ(run(args, &err), 0) << err;
    };
    auto namesOf = [&](const std::string& out) {
        std::vector<std::string> names;
        for (auto& row : tableRows(out + "/summary.csv"))
            names.push_back(row["name"]);
        return names;
    };
    analyse(path("one"), pictures);
    const std::vector<std::string> single = namesOf(path("one"));
    // The names of one run over all five: the first a.bmp takes "a", the PNG "a.png", the next two
    // a.bmp files "a.bmp" and "a-2", and b its stem.
    ASSERT_EQ(single, (std::vector<std::string>{"a", "a.png", "a.bmp", "a-2", "b"}));

    // Unsettled, the part that starts first takes the plain name: the fault settling mends.
    analyse(path("race"), {pictures[3]});
    EXPECT_EQ(namesOf(path("race")).front(), "a");

    const std::string out = path("parts");
    std::ostringstream printed, err;
    // The names subcommand settles names for the whole list and prints them, without analysing
    // anything.
    std::vector<std::string> args = {"names", "--out", out};
    args.insert(args.end(), pictures.begin(), pictures.end());
    ASSERT_EQ(RunBatchCommandLine(args, printed, err), 0) << err.str();
    // A CSV with CRLF line ends: a name and its file, one line per picture in the order given.
    std::string expected = "name,file\r\n";
    for (size_t k = 0; k < pictures.size(); ++k)
        expected += single[k] + "," + pictures[k] + "\r\n";
    EXPECT_EQ(printed.str(), expected);
    // Nothing is analysed yet: no table, no result file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/summary.csv")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/a.results.txt")));

    // Analyses one picture per run, from the last to the first.
    for (size_t k = pictures.size(); k-- > 0;)
        analyse(out, {pictures[k]});
    auto rows = tableRows(out + "/summary.csv");
    ASSERT_EQ(rows.size(), pictures.size());
    for (auto& row : rows) {
        const size_t k = std::find(pictures.begin(), pictures.end(), row["file"]) - pictures.begin();
        ASSERT_LT(k, pictures.size()) << row["file"];
        // Each picture keeps its settled name, whatever order the runs came in.
        EXPECT_EQ(row["name"], single[k]) << row["file"];
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out + "/" + single[k] + ".targets.csv"))) << single[k];
    }

    // Settling again changes nothing, and a list read from the standard input serves as well.
    std::istringstream list(pictures[4] + "\n" + pictures[0] + "\n");
    std::ostringstream again;
    // The last two arguments are an empty stop request and the stream to read as the standard
    // input, which "--from -" names.
    ASSERT_EQ(RunBatchCommandLine({"names", "--out", out, "--from", "-"}, again, err, {}, &list), 0) << err.str();
    EXPECT_EQ(again.str(), "name,file\r\nb," + pictures[4] + "\r\na," + pictures[0] + "\r\n");
}

TEST_F(Batch, TheSummaryCanBeWrittenElsewhereAndThePicturesListed)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (const char* name : {"a.bmp", "b b.bmp", "c.bmp"})
        pictures.push_back(writePicture(name, discPicture(140, 60, kRedBlue)));
    // A list with a CRLF line, an empty line and an LF line; the empty line names no picture, so
    // three rows are expected in all.
    ASSERT_TRUE(writeFileAtomic(path("list.txt"), pictures[1] + "\r\n\n" + pictures[2] + "\n"));
    const std::string out = path("out");
    // --summary writes the table to this file instead of out/summary.csv.
    const std::string table = path("tables/first.csv");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("tables"))));
    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--summary", table, "--quiet",
                   "--from", path("list.txt"), pictures[0]},
                  &err),
              0)
        << err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out + "/summary.csv")));
    auto rows = tableRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["file"], pictures[0]); // the command line's pictures first, then the list's
    EXPECT_EQ(rows[1]["file"], pictures[1]);
    // The name keeps the space of the file's stem.
    EXPECT_EQ(rows[1]["name"], "b b");
    EXPECT_EQ(rows[2]["file"], pictures[2]);

    // The standard input as the list.
    std::istringstream input(pictures[2] + "\n" + pictures[0] + "\n");
    std::ostringstream o, e;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:5", "--out", path("out2"), "--quiet",
                                   "--from", "-"},
                                  o, e, {}, &input),
              0)
        << e.str();
    rows = tableRows(path("out2/summary.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["file"], pictures[2]);
    EXPECT_EQ(rows[1]["file"], pictures[0]);

    // A file that is no summary table is not replaced by one; an empty list names no picture.
    ASSERT_TRUE(writeFileAtomic(path("notes.csv"), "keep,me\r\n1,2\r\n"));
    // Status 1, and the file is left exactly as it was.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--summary", path("notes.csv"),
                   pictures[0]},
                  &err),
              1);
    EXPECT_NE(err.find("is not a summary table"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(path("notes.csv")), "keep,me\r\n1,2\r\n");
    ASSERT_TRUE(writeFileAtomic(path("empty.txt"), "\n\n"));
    // A list of nothing but empty lines names no picture: a usage error.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--from", path("empty.txt")}, &err), 2);
    EXPECT_NE(err.find("no picture given"), std::string::npos) << err;
    // A list file that does not exist is a usage error too.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--from", path("none.txt")}, &err), 2);
    EXPECT_NE(err.find("cannot read the list"), std::string::npos) << err;
}

// Tables of runs over parts of the pictures, merged, equal the table of one run over all.
TEST_F(Batch, MergedTablesOfPartsEqualOneRunsTable)
{
    const std::string setup = writeRedBlueSetup();
    std::vector<std::string> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.push_back(writePicture("m" + std::to_string(i) + ".bmp", discPicture(140, 60, kRedBlue)));
    // The fourth picture is broken; it fails both in the single run and in the second part.
    ASSERT_TRUE(writeFileAtomic(pictures[3], "BM broken"));
    const std::vector<std::string> common = {"--method-setup", setup, "--targets", "random:8", "--quiet"};
    // Runs the pictures from index from up to, but not including, to, into the given folder, with
    // a separate table when one is named. The status is not checked, because the broken picture
    // fails every run that holds it.
    auto runOn = [&](const std::string& out, const std::string& table, size_t from, size_t to) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--out", out});
        if (!table.empty())
            args.insert(args.end(), {"--summary", table});
        args.insert(args.end(), pictures.begin() + static_cast<long>(from), pictures.begin() + static_cast<long>(to));
        std::string err;
        run(args, &err);
    };
    // One run over all five into single; then two parts, 0 to 1 and 2 to 4, into one folder with a
    // table each.
    runOn(path("single"), "", 0, pictures.size());
    runOn(path("parts"), path("part1.csv"), 0, 2);
    runOn(path("parts"), path("part2.csv"), 2, 5);
    std::string err;
    // merge takes the output table first and then the tables to merge.
    ASSERT_EQ(run({"merge", path("merged.csv"), path("part1.csv"), path("part2.csv")}, &err), 0) << err;
    // The merged table is byte for byte the single run's.
    EXPECT_EQ(ReadWholeFile(path("merged.csv")), ReadWholeFile(path("single/summary.csv")));

    // Merging again changes nothing; a table that cannot be read leaves the output as it was.
    ASSERT_EQ(run({"merge", path("merged.csv"), path("part2.csv"), path("part1.csv")}, &err), 0) << err;
    // Inputs in the other order give the same output.
    EXPECT_EQ(ReadWholeFile(path("merged.csv")), ReadWholeFile(path("single/summary.csv")));
    ASSERT_TRUE(writeFileAtomic(path("foreign.csv"), "a,b\r\n1,2\r\n"));
    // A foreign table gives status 1, and the output stays as it was, as checked after the next
    // case.
    EXPECT_EQ(run({"merge", path("merged.csv"), path("part1.csv"), path("foreign.csv")}, &err), 1);
    EXPECT_NE(err.find("foreign.csv is not a summary table"), std::string::npos) << err;
    EXPECT_EQ(run({"merge", path("merged.csv"), path("missing.csv")}, &err), 1);
    EXPECT_EQ(ReadWholeFile(path("merged.csv")), ReadWholeFile(path("single/summary.csv")));
    // No input table at all is a usage error.
    EXPECT_EQ(run({"merge", path("merged.csv")}, &err), 2);
    std::ostringstream help, none;
    ASSERT_EQ(RunBatchCommandLine({"merge", "--help"}, help, none), 0);
    EXPECT_NE(help.str().find("merge OUT.csv IN.csv"), std::string::npos);
}

namespace {

// A cell read as a strict numeric reader (pandas, R) reads it: the whole cell is the number.
bool wholeNumber(const std::string& cell)
{
    long long value = 0;
    // from_chars takes no leading spaces or '+' and does not depend on the locale; together with
    // the end check this refuses a cell like "0 (-1)". An empty cell is refused too.
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return !cell.empty() && error == std::errc() && end == cell.data() + cell.size();
}

bool realNumber(const std::string& cell)
{
    double value = 0;
    // The same strict reading for decimals: "66.7" passes, "66.7%" does not.
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return !cell.empty() && error == std::errc() && end == cell.data() + cell.size();
}

} // namespace

// Under H+RGB a colour between both readers of two types is counted by both. The tables stay
// numeric all the same: the unclassified cell is a plain count, the double counts have a column.
TEST_F(Batch, TablesWithTargetsCountedTwiceAreStrictlyNumeric)
{
    SortSetup s;
    // Method 2, the H+RGB of the comment above; the reader values are computed under 2.
    s.method = 2;
    s.borderText = "0.0";
    // Type 1's readers are red and green, type 2's two greens. The green discs at (0, 150, 0) are
    // counted by both types.
    const std::array<std::pair<ColorValue, ColorValue>, 2> readers = {
        std::pair{rgbColor(255, 0, 0), rgbColor(0, 255, 0)}, std::pair{rgbColor(0, 100, 0), rgbColor(0, 200, 0)}};
    for (size_t k = 0; k < readers.size(); ++k) {
        s.left[k] = readers[k].first;
        s.right[k] = readers[k].second;
        s.leftValue[k] = formatReal(ReaderValue(readers[k].first, 2, 0));
        s.rightValue[k] = formatReal(ReaderValue(readers[k].second, 2, 0));
    }
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"1", "2", "0", "0", "0", "0"};
    const std::string setup = path("hrgb.ini");
    ASSERT_TRUE(WriteSortSetupFile(setup, s));
    // Two green discs and a blue one; the blue target is the unclassified one.
    const std::string picture = writePicture(
        "green.bmp", discPicture(140, 60, {{20, 20, 9, QColor(0, 150, 0)}, {60, 20, 9, QColor(0, 150, 0)},
                                           {100, 20, 9, QColor(0, 0, 255)}}));
    ASSERT_TRUE(writeFileAtomic(path("points.csv"), "x,y\n20,20\n60,20\n100,20\n"));
    const std::string out = path("out");
    std::string err;
    // missing.bmp adds a failed row, whose empty cells are let pass below.
    ASSERT_EQ(run({"--method-setup", setup, "--targets", path("points.csv"), "--diameter", "8", "--out", out,
                   "--quiet", picture, path("missing.bmp")},
                  &err),
              1)
        << err;
    // What the result file shows.
    EXPECT_NE(ReadWholeFile(out + "/green.results.txt").find("UnCalc.:\t      1 (-2)"), std::string::npos)
        << ReadWholeFile(out + "/green.results.txt");

    // Columns holding text; every other column must hold a number.
    const std::vector<std::string> texts = {"file",    "method", "name",        "targets_source", "method_setup",
                                            "version", "error",  "setup_sha256"};
    // Only the shares may have decimals; the other numeric columns must be whole numbers.
    const std::vector<std::string> reals = {"p1", "p2", "p3", "p4", "p5", "p6"};
    const auto rows = tableRows(out + "/summary.csv");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        const bool failed = !row.at("error").empty();
        for (const auto& [column, cell] : row) {
            if (std::find(texts.begin(), texts.end(), column) != texts.end())
                continue;
            if (failed && cell.empty())
                continue; // no numbers for a picture that failed: an empty cell reads as missing
            const bool real = std::find(reals.begin(), reals.end(), column) != reals.end();
            EXPECT_TRUE(real ? realNumber(cell) : wholeNumber(cell)) << column << " = \"" << cell << "\"";
        }
    }
    auto row = rows[0];
    EXPECT_EQ(row["targets"], "3");
    EXPECT_EQ(row["t1"], "2");
    EXPECT_EQ(row["t2"], "2");
    EXPECT_EQ(row["unclassified"], "1");
    // 2 + 2 + 1 = 5 placements of 3 targets: 2 more than the targets, which are the two green ones
    // counted twice.
    EXPECT_EQ(row["counted_twice"], "2");

    // The targets table: numbers where it holds numbers, and a column per type.
    const auto targets = csvLines(ReadWholeFile(out + "/green.targets.csv"));
    ASSERT_EQ(targets.size(), 4u);
    const auto header = cells(targets[0]);
    for (size_t k = 1; k < targets.size(); ++k) {
        const auto c = cells(targets[k]);
        ASSERT_EQ(c.size(), header.size());
        for (size_t i = 0; i < c.size(); ++i) {
            if (header[i] == "types" || header[i] == "file")
                continue;
            // Coordinates and H, S, L may be decimals; the other numeric columns must be whole.
            const bool real = header[i] == "x" || header[i] == "y" || header[i] == "H" || header[i] == "S" ||
                              header[i] == "L";
            EXPECT_TRUE(real ? realNumber(c[i]) : wholeNumber(c[i])) << header[i] << " = " << c[i];
        }
    }
    // A green target's types cell lists both types, separated by a semicolon.
    EXPECT_EQ(cells(targets[1])[10], "1;2");
    const auto first = cells(targets[1]);
    // Cells 11 to 16 are t1 to t6: a 1 in each of the first two.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 11, first.begin() + 17),
              (std::vector<std::string>{"1", "1", "0", "0", "0", "0"}));
}

// A folder of targets files: each picture takes the file of its name, as an image tool exports
// it; a picture without one fails alone.
TEST_F(Batch, EachPictureTakesItsOwnTargetsFile)
{
    const std::string setup = writeRedBlueSetup();
    const std::string a = writePicture("a.bmp", discPicture(140, 60, kRedBlue));
    const std::string b = writePicture("b.bmp", discPicture(140, 60, kRedBlue));
    const std::string c = writePicture("c.bmp", discPicture(140, 60, kRedBlue));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("points"))));
    // a's file is a plain CSV; b's is tab-separated, with a header that names centroid columns.
    ASSERT_TRUE(writeFileAtomic(path("points/a.csv"), "x,y\n20,20\n"));
    ASSERT_TRUE(writeFileAtomic(path("points/b.csv"),
                                "Image\tName\tCentroid X px\tCentroid Y px\nb.bmp\tCell\t60\t20\nb.bmp\tCell\t100\t20\n"));
    const std::string out = path("out");
    // The folder is given both with and without a trailing slash.
    for (const std::string& folder : {path("points/"), path("points")}) {
        SCOPED_TRACE(folder);
        std::string err;
        EXPECT_EQ(run({"--method-setup", setup, "--targets", folder, "--out", out, "--quiet", a, b, c}, &err), 1);
        // There is no c.csv; the error names the file it looked for.
        EXPECT_NE(err.find(c + ": cannot read the targets file " + path("points/c.csv")), std::string::npos) << err;
        auto rows = tableRows(out + "/summary.csv");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]["targets"], "1");
        EXPECT_EQ(rows[0]["t1"], "1");
        // targets_source names each picture's own file, not the folder.
        EXPECT_EQ(rows[0]["targets_source"], path("points/a.csv"));
        EXPECT_EQ(rows[1]["targets"], "2");
        EXPECT_EQ(rows[1]["t1"], "1");
        EXPECT_EQ(rows[1]["t2"], "1");
        // The failed row has empty counts.
        EXPECT_EQ(rows[2]["targets"], "");
        EXPECT_NE(rows[2]["error"], "");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out + "/c.results.txt")));
    }
    std::string err;
    // A targets folder that does not exist is a usage error.
    EXPECT_EQ(run({"--method-setup", setup, "--targets", path("nowhere/"), "--out", out, a}, &err), 2);
    EXPECT_NE(err.find("the targets folder"), std::string::npos) << err;
}

// A table of a whole study outgrows the 32 MB of the files a user keeps; it is read and kept all
// the same, by a run and by a merge.
TEST_F(Batch, ATableLargerThanAKeptFileKeepsItsRows)
{
    // Reads the file's bytes with a plain stream, for tables larger than kMaxKeptFileBytes.
    auto readAll = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string setup = writeRedBlueSetup();
    const std::string picture = writePicture("new.bmp", discPicture(140, 60, kRedBlue));
    const std::string out = path("out");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    // 8000 bytes per row.
    const std::string note(8000, 'x'); // few long rows: the size matters, not the count
    // The header of a table with no rows.
    std::string table = SummaryCsv({});
    size_t rows = 0;
    // Adds rows until the table is over kMaxKeptFileBytes, each with the long note in one of its
    // last cells.
    while (table.size() <= kMaxKeptFileBytes)
        table += "old" + std::to_string(rows++) + ".bmp,Red,,,,,,,,,,,,,,,,,,,,,,,,," + note + ",\r\n";
    // The table is written with the folder's summary name, so the run below must read and keep it.
    ASSERT_TRUE(writeFileAtomic(out + "/summary.csv", table, nullptr, false));
    std::string err;
    ASSERT_EQ(run({"--method-setup", setup, "--targets", "random:5", "--out", out, "--quiet", picture}, &err), 0) << err;
    const std::string after = readAll(out + "/summary.csv");
    // The new table begins with every earlier byte unchanged.
    EXPECT_TRUE(after.compare(0, table.size(), table) == 0) << "the earlier rows are not kept";
    // rows + 2 lines: the header, the old rows and the new picture's row.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), static_cast<long>(rows + 2));

    ASSERT_EQ(run({"merge", path("merged.csv"), out + "/summary.csv"}, &err), 0) << err;
    // Merging that table alone reproduces it exactly.
    EXPECT_TRUE(readAll(path("merged.csv")) == after);
}
