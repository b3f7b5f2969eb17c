// tintara-batch over what QuPath, CellProfiler and photo software hand it: which objects of a
// QuPath export become targets, which rows of a table of many pictures are each picture's, and
// which recorded pixel sizes are believed.
#include "io/batch/batch_runner.h"
#include "io/batch/batch_command_line.h"
#include "core/analysis/batch_csv.h"
#include "core/base/json_value.h"
#include "core/picture/picture_resolution.h"
#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <tiffio.h>

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Folder of the sample pictures and setups, fixed when the tests are built; each test joins a file
// name to it with "/".
const std::string kSample = TINTARA_SAMPLE_DIR;

// Writes a 200 by 100 white picture with six brown dots in the given Qt format and returns the
// path. A dotsPerMetre of 0 or less leaves Qt's own resolution on the picture; a positive value is
// set on both axes, which is how the PNG test gets a pHYs chunk. A failed write is reported but
// the path is still returned, so the test fails later when it reads the file.
std::string writePicture(const std::string& path, const char* format, int dotsPerMetre = 0)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 40));
    // Dot k is centred at (20 + 30k, 20 + 10k) with radius 8: k = 0 at (20,20), k = 5 at (170,70),
    // so every dot lies wholly inside the picture.
    for (int k = 0; k < 6; ++k)
        p.drawEllipse(QPoint(20 + 30 * k, 20 + 10 * k), 8, 8);
    p.end();
    if (dotsPerMetre > 0) {
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    // The format string, not the file's suffix, chooses the encoder.
    QImageWriter writer(QString::fromStdString(path), format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

// An OME-TIFF as microscope software writes it: the OME-XML as the description, and a printing
// resolution of 300 dots per inch beside it.
std::string writeOmeTiff(const std::string& path, const std::string& ome)
{
    // Written with libtiff directly rather than through Qt, so the description and resolution tags
    // hold exactly what the test sets. If the open fails, the path is returned with no file behind
    // it.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff)
        return path;
    // Three 8-bit samples per pixel, interleaved (contiguous), with all 100 rows in one strip.
    const uint32_t width = 200, height = 100;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    // The OME-XML goes in as the image description, where the reader looks for PhysicalSizeX; the
    // 300 dots per inch beside it is the printing resolution that must lose.
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, ome.c_str());
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    // One scanline buffer, reused for every row; both branches below set all three bytes of each
    // pixel, so nothing from the previous row survives.
    std::vector<unsigned char> row(width * 3, 255);
    // A checkerboard of 20-pixel squares: a pixel is brown where x/20 + y/20 is even. For example
    // x = 25, y = 5 gives 1 + 0, odd, so white.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            if ((x / 20 + y / 20) % 2 == 0) {
                row[x * 3] = 120;
                row[x * 3 + 1] = 70;
                row[x * 3 + 2] = 40;
            } else {
                row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 255;
            }
        // Sample argument 0, since with contiguous planes every scanline holds all three samples.
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Closing writes the directory; without it the file cannot be read.
    TIFFClose(tiff);
    return path;
}

// Turns CSV text into one map per data row, keyed by the header's column names. Records with at
// most one field (such as a blank last line) are skipped, and a row shorter or longer than the
// header keeps only the columns both have.
std::vector<std::map<std::string, std::string>> table(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(SplitCsv(text, records));
    std::vector<std::map<std::string, std::string>> rows;
    for (size_t k = 1; k < records.size(); ++k) {
        if (records[k].size() <= 1)
            continue;
        std::map<std::string, std::string> row;
        for (size_t c = 0; c < records[0].size() && c < records[k].size(); ++c)
            row[records[0][c]] = records[k][c];
        rows.push_back(row);
    }
    return rows;
}

// Runs the batch command line in-process and returns its exit status; stdout is dropped and stderr
// is kept only when asked for.
struct OtherToolsBatch : ::testing::Test {
    TempFolder folder;
    int run(std::vector<std::string> args, std::string* errText = nullptr)
    {
        std::ostringstream out, err;
        const int status = RunBatchCommandLine(args, out, err);
        if (errText)
            *errText = err.str();
        return status;
    }
    // The x column of a targets table, in file order; at() throws if the table has no x column.
    std::vector<std::string> xsOf(const std::string& targetsCsv)
    {
        std::vector<std::string> xs;
        for (const auto& row : table(TempFolder::read(targetsCsv)))
            xs.push_back(row.at("x"));
        return xs;
    }
};

} // namespace

// A QuPath GeoJSON with one tissue annotation covering the whole picture, one cell polygon, and a
// MultiPoint of two counted points of class Positive.
TEST_F(OtherToolsBatch, AQuPathExportGivesItsCellsAndCountedPointsNotItsTissueAnnotation)
{
    const std::string picture = writePicture(folder.file("p.png"), "png");
    const std::string geojson = folder.file("p.geojson");
    TempFolder::write(geojson, R"({"type":"FeatureCollection","features":[
 {"type":"Feature","id":"1","geometry":{"type":"Polygon","coordinates":[[[0,0],[200,0],[200,100],[0,100],[0,0]]]},
  "properties":{"objectType":"annotation","classification":{"name":"Tumor","color":[200,0,0]}}},
 {"type":"Feature","id":"2","geometry":{"type":"Polygon","coordinates":[[[18,18],[22,18],[22,22],[18,22],[18,18]]]},
  "properties":{"objectType":"cell"}},
 {"type":"Feature","id":"3","geometry":{"type":"MultiPoint","coordinates":[[50.5,30.5],[80.5,40.5]]},
  "properties":{"objectType":"annotation","classification":{"name":"Positive","color":[0,0,255]}}}]})");
    std::string err;
    ASSERT_EQ(run({"--method-setup", kSample + "/brown-blue.ini", "--targets", geojson, "-o", folder.file("out"), picture},
                  &err),
              0)
        << err;
    // QuPath positions are shifted by 0.5 to pixel centres: the cell polygon spans 18 to 22, so
    // its centre 20 becomes 19.5, and the points at 50.5 and 80.5 become 50 and 80. The tissue
    // annotation gives no target.
    EXPECT_EQ(xsOf(folder.file("out/p.targets.csv")), (std::vector<std::string>{"19.5", "50", "80"}));
    // The skipped annotation is reported as a note on stderr, not as an error.
    EXPECT_NE(err.find("note: " + geojson + ": 1 annotation"), std::string::npos) << err;
    // Each counted point keeps its class.
    std::vector<std::string> classes;
    // The cell has no classification, so its class cell is empty; the points keep the class of
    // their feature.
    for (const auto& row : table(TempFolder::read(folder.file("out/p.targets.csv"))))
        classes.push_back(row.at("class"));
    EXPECT_EQ(classes, (std::vector<std::string>{"", "Positive", "Positive"}));
}

// One targets table listing objects of two pictures: each picture must get only the rows that name
// it.
TEST_F(OtherToolsBatch, ATableOfManyPicturesGivesEachPictureItsRowsAndOneOfAnotherStudyIsRefused)
{
    const std::string first = writePicture(folder.file("first.png"), "png");
    const std::string second = writePicture(folder.file("second.png"), "png");
    // QuPath's measurement export of a project of two pictures (positions from the corner).
    const std::string qupath = folder.file("measurements.tsv");
    // QuPath rows are matched by the Image column: first.png gets a and c (10.5 and 30.5, shifted
    // to 10 and 30), second.png gets b (20.5 to 20).
    TempFolder::write(qupath, "Image\tObject ID\tObject type\tClass\tCentroid X px\tCentroid Y px\n"
                              "first.png\ta\tCell\tTumor\t10.5\t10.5\n"
                              "second.png\tb\tCell\tTumor\t20.5\t20.5\n"
                              "first.png\tc\tCell\tStroma\t30.5\t30.5\n");
    // CellProfiler's object table by ImageNumber, with its image table beside it.
    std::filesystem::create_directories(folder.file("cp"));
    const std::string nuclei = folder.file("cp/MyExpt_Nuclei.csv");
    // CellProfiler rows name pictures only by ImageNumber; the image table next to it maps 1 to
    // first.png and 2 to second.png. Its positions are used unshifted, so first gets 11 and second
    // gets 21 and 41.
    TempFolder::write(nuclei, "ImageNumber,ObjectNumber,Location_Center_X,Location_Center_Y\n1,1,11,11\n2,1,21,21\n"
                              "2,2,41,41\n");
    TempFolder::write(folder.file("cp/MyExpt_Image.csv"),
                      "ImageNumber,FileName_Tissue,PathName_Tissue\n1,first.png," + folder.path().string() +
                          "\n2,second.png," + folder.path().string() + "\n");
    // Each case pairs a table with the x values expected for each picture.
    const struct {
        const char* tool;
        std::string table;
        std::vector<std::string> first, second;
    } cases[] = {{"QuPath", qupath, {"10", "30"}, {"20"}}, {"CellProfiler", nuclei, {"11"}, {"21", "41"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // A separate output folder per tool, so results of one case cannot stand in for the
        // other's.
        const std::string out = folder.file(std::string("out-") + c.tool);
        std::string err;
        ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", c.table, "-o", out, first,
                       second},
                      &err),
                  0)
            << err;
        EXPECT_EQ(xsOf(out + "/first.targets.csv"), c.first);
        EXPECT_EQ(xsOf(out + "/second.targets.csv"), c.second);
    }

    // A picture the table has no row for fails, naming the column; the others go on.
    const std::string third = writePicture(folder.file("third.png"), "png");
    std::string err;
    // third.png has no row, so that picture fails and the run's status is kBatchSomeFailed, while
    // first.png is still analysed.
    EXPECT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", qupath, "-o",
                   folder.file("out-third"), first, third},
                  &err),
              kBatchSomeFailed);
    EXPECT_NE(err.find("no row of the targets file names the picture third.png in its column Image"), std::string::npos)
        << err;
    // A table that names no picture of the run is of another study: nothing is analysed.
    EXPECT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", qupath, "-o",
                   folder.file("out-none"), third},
                  &err),
              kBatchUsageError);
    // When no picture of the run is named at all, the whole run is a usage error instead of every
    // picture failing.
    EXPECT_NE(err.find("names the picture of each row in its column Image, and none of them is a picture of this run"),
              std::string::npos)
        << err;
    // Nothing is written for the refused run.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out-none/third.targets.csv")));
}

TEST_F(OtherToolsBatch, APrintingResolutionIsNoPixelSizeAnOmeTiffsIsAndPixelSizeGivenWins)
{
    // 11811 pixels a metre: the 300 dots per inch photo software writes.
    const std::string photo = writePicture(folder.file("photo.png"), "png", 11811);
    // The OME-XML gives 250 nm per pixel on both axes, which is 0.25 micrometres.
    const std::string ome = (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
        "<Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" DimensionOrder=\"XYCZT\" Type=\"uint8\" SizeX=\"200\" "
        "SizeY=\"100\" SizeZ=\"1\" SizeC=\"3\" SizeT=\"1\" PhysicalSizeX=\"250\" PhysicalSizeXUnit=\"nm\" "
        "PhysicalSizeY=\"250\" PhysicalSizeYUnit=\"nm\"/></Image></OME>");
    const std::string omeTiff = writeOmeTiff(folder.file("scan.ome.tif"), ome);
    // Read straight from the file first: the OME value wins over the TIFF's 300 dots per inch,
    // which would be 25400 / 300 = 84.67 micrometres.
    ASSERT_NEAR(ReadPictureResolutionOfFile(omeTiff).micronsPerPixel, 0.25, 1e-12);
    std::string err;
    ASSERT_EQ(run({"--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10", "-o", folder.file("out"),
                   photo, omeTiff},
                  &err),
              0)
        << err;
    // The checks below take rows in the order the pictures were given: the photo first, then the
    // OME-TIFF.
    const auto rows = table(TempFolder::read(folder.file("out/summary.csv")));
    ASSERT_EQ(rows.size(), 2u);
    // The PNG's pHYs is taken as a printing size, so no pixel size is recorded for the photo.
    EXPECT_EQ(rows[0].at("pixel_size_um"), "");
    EXPECT_EQ(rows[1].at("pixel_size_um"), "0.25");
    EXPECT_NE(err.find("note: " + photo + ": its PNG pHYs of 11811 pixels per metre (84.67 micrometres per pixel) is a "
                                          "printing size"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(omeTiff + ": 0.25 micrometres per pixel (OME-XML PhysicalSizeX)"), std::string::npos) << err;

    // --pixel-size overrides what each file records, for both pictures.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10", "--pixel-size",
                   "0.5", "-o", folder.file("given"), photo, omeTiff},
                  &err),
              0)
        << err;
    for (const auto& row : table(TempFolder::read(folder.file("given/summary.csv"))))
        EXPECT_EQ(row.at("pixel_size_um"), "0.5");
}

// The help must state the coordinate rule and the QuPath behaviour that the tests above rely on.
TEST(OtherToolsBatchHelp, TheHelpSaysWherePixelCentresLieAndWhatAQuPathFileGives)
{
    const std::string help = batchHelpText();
    for (const char* part : {"Pixel centres lie at whole positions (0,0 top left), QuPath's at +0.5",
                             "QuPath's annotated areas are no targets",
                             "a table of many pictures gives each only its rows"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The random grid is square: it places about the largest square number up to N, which the help
// says and the row shows (N as asked, the targets as placed).
TEST_F(OtherToolsBatch, RandomNPlacesASquareGridAndTheRowShowsHowMany)
{
    // A 120 by 120 picture of one colour, so where the grid can go does not depend on its content.
    QImage square(120, 120, QImage::Format_RGB32);
    square.fill(QColor(200, 150, 120));
    const std::string picture = folder.file("square.png");
    ASSERT_TRUE(square.save(QString::fromStdString(picture)));
    // Each N is paired with the largest square not above it: 30 gives 5 squared = 25, 238 gives 15
    // squared = 225, and 100, a square already, gives 100.
    for (const auto& [n, placed] : {std::pair<int, int>{30, 25}, {238, 225}, {100, 100}}) {
        SCOPED_TRACE(n);
        const std::string out = folder.file("out" + std::to_string(n));
        std::string err;
        ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets",
                       "random:" + std::to_string(n), "-o", out, picture},
                      &err),
                  0)
            << err;
        const auto rows = table(TempFolder::read(out + "/summary.csv"));
        ASSERT_EQ(rows.size(), 1u);
        // targets_source keeps N as asked, while targets counts the points actually placed.
        EXPECT_EQ(rows[0].at("targets_source"), "random:" + std::to_string(n));
        EXPECT_EQ(rows[0].at("targets"), std::to_string(placed));
    }
    EXPECT_NE(batchHelpText().find("random[:N] (a square grid: 30 gives 25)"), std::string::npos);
}

// Results are files in a folder: "-o -" names no standard output, and is refused rather than
// making a folder named "-".
TEST_F(OtherToolsBatch, OutDashIsRefused)
{
    std::string err;
    // Refused before any picture is read, so p.png need not exist.
    EXPECT_EQ(run({"--method-setup", kSample + "/brown-blue.ini", "-o", "-", "p.png"}, &err), kBatchUsageError);
    EXPECT_NE(err.find("--out needs a folder; - is no standard output here"), std::string::npos) << err;
    // The names command refuses the same value given in the --out=VALUE form.
    EXPECT_EQ(run({"names", "--out=-", "p.png"}, &err), kBatchUsageError);
    // Checks the working folder: no folder named "-" was made.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// The GeoJSON of a picture keeps its ids from run to run, and each nucleus carries the number of
// its row in NAME.nuclei.csv; napari's table has the type and tier to colour the points by.
TEST_F(OtherToolsBatch, ExportsJoinWithTheTablesAndKeepTheirIdsFromRunToRun)
{
    // The same picture is run twice into separate folders, and the GeoJSON ids of the two runs are
    // compared.
    const std::string picture = kSample + "/stained-nuclei.bmp";
    std::map<std::string, std::vector<std::string>> idsOfRun;
    for (const char* out : {"first", "second"}) {
        std::string err;
        ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--stains", "H-DAB", "--targets",
                       "random:20", "--export", "geojson,napari", "-o", folder.file(out), picture},
                      &err),
                  0)
            << err;
        JsonValue root;
        std::string error;
        const std::string text = TempFolder::read(folder.file(std::string(out) + "/stained-nuclei.geojson"));
        ASSERT_TRUE(ParseJson(text, root, error)) << error;
        const auto nuclei = table(TempFolder::read(folder.file(std::string(out) + "/stained-nuclei.nuclei.csv")));
        size_t nucleus = 0;
        // Every feature's id is collected, but only nucleus features are matched with the nuclei
        // table; the callback returns true to go on to the next feature.
        root.member("features")->forEachItem([&](const JsonValue& f) {
            idsOfRun[out].push_back(f.member("id")->text());
            const JsonValue p = *f.member("properties");
            if (p.member("kind")->text() != "nucleus")
                return true;
            const JsonValue m = *p.member("measurements");
            // The n-th nucleus feature must match the n-th row of NAME.nuclei.csv, so the order of
            // the two files is part of what is tested; the guard keeps a surplus feature from
            // indexing past the table.
            EXPECT_LT(nucleus, nuclei.size());
            if (nucleus < nuclei.size()) {
                EXPECT_EQ(std::to_string(static_cast<int>(m.member("id")->number())), nuclei[nucleus].at("id"));
                EXPECT_EQ(std::to_string(static_cast<int>(m.member("area_px")->number())), nuclei[nucleus].at("area_px"));
            }
            ++nucleus;
            return true;
        });
        // Equal counts, so the table has no rows without a feature.
        EXPECT_EQ(nucleus, nuclei.size());
        const std::string napari = TempFolder::read(folder.file(std::string(out) + "/stained-nuclei.napari.csv"));
        // Only the header line of the napari table is checked.
        EXPECT_EQ(napari.substr(0, napari.find('\n')), "index,axis-0,axis-1,type,tier");
    }
    EXPECT_FALSE(idsOfRun["first"].empty());
    // A non-empty list is required first, so two empty exports cannot pass as equal.
    EXPECT_EQ(idsOfRun["first"], idsOfRun["second"]);
}

// The sample is drawn, not stained: its stain figures stay far below the positive share of its
// colour types, as the README says.
TEST_F(OtherToolsBatch, TheDrawnSamplesStainFiguresStayBelowItsColourTypes)
{
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--detect-setup",
                   kSample + "/detect-nuclei.ini", "--stains", "H-DAB", "-o", folder.file("out"),
                   kSample + "/stained-nuclei.bmp"},
                  &err),
              0)
        << err;
    const auto rows = table(TempFolder::read(folder.file("out/summary.csv")));
    ASSERT_EQ(rows.size(), 1u);
    // The colour types count 42 positive targets in this sample.
    EXPECT_EQ(rows[0].at("positive"), "42");
    const std::string cell = rows[0].at("stain_positive");
    // Starts at 100, so a failed parse that left it unchanged would also fail the bound below.
    double stainPositive = 100;
    ASSERT_EQ(std::from_chars(cell.data(), cell.data() + cell.size(), stainPositive).ec, std::errc()) << cell;
    // The stain's positive share must stay under 21.
    EXPECT_LT(stainPositive, 21);
}

// Stains measured without a colour-type setup: no --method-setup, every colour-type column
// empty, the stain figures there; a picture and a whole slide alike.
TEST_F(OtherToolsBatch, StainsAreMeasuredWithoutAColourTypeSetup)
{
    const std::string slide = folder.file("scan.tif");
    ASSERT_TRUE(WritePyramidalTiff(slide, FieldPattern(1024, 768, 256), 3, 256, 40000));
    std::string err;
    // No --method-setup: the stains alone are measured, for the sample picture and for the
    // pyramidal slide read field by field.
    ASSERT_EQ(run({"--quiet", "--stains", "H-DAB", "--targets", "nuclei", "--field", "512", "-o", folder.file("out"),
                   kSample + "/stained-nuclei.bmp", slide},
                  &err),
              0)
        << err;
    const auto rows = table(TempFolder::read(folder.file("out/summary.csv")));
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("file"));
        EXPECT_EQ(row.at("error"), "");
        EXPECT_EQ(row.at("method"), "");
        EXPECT_EQ(row.at("method_setup"), "");
        // Every colour-type column is present but empty.
        for (const char* column : {"t1", "t2", "t3", "t4", "t5", "t6", "unclassified", "p1", "positive", "score"})
            EXPECT_EQ(row.at(column), "") << column;
        // rfind with position 0 tests only for the prefix, so the stain set may carry more after
        // H-DAB.
        EXPECT_EQ(row.at("stain_set").rfind("H-DAB", 0), 0u) << row.at("stain_set");
        // With nucleus targets, the targets column counts the detected nuclei.
        EXPECT_EQ(row.at("targets"), row.at("nuclei"));
    }
    EXPECT_NE(rows[0].at("stain_positive"), "");
    // No colour-type results file is written, but the nuclei table is.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/stained-nuclei.results.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/stained-nuclei.nuclei.csv")));

    // Without stains the colour types are what is measured, and need their setup.
    EXPECT_EQ(run({"--targets", "random:10", "-o", folder.file("none"), kSample + "/stained-nuclei.bmp"}, &err),
              kBatchUsageError);
    // Without stains the colour types are what is measured, so the setup is required.
    EXPECT_NE(err.find("--method-setup is required (it may be left out only where stains are measured"),
              std::string::npos)
        << err;
    // Detection takes its settings from a file, and there is none to default to.
    EXPECT_EQ(run({"--stains", "H-DAB", "-o", folder.file("none"), kSample + "/stained-nuclei.bmp"}, &err),
              kBatchUsageError);
    // Stains are asked for but the default detect targets have no settings, since detection cannot
    // take them from the missing method setup.
    EXPECT_NE(err.find("--targets detect needs --detect-setup when no --method-setup is given"), std::string::npos)
        << err;
}

TEST(OtherToolsBatchHelp, TheHelpSaysTheMethodSetupMayBeLeftOutForStains)
{
    // The help's line for --method-setup must say it is optional when stains are measured.
    EXPECT_NE(batchHelpText().find("--method-setup FILE   sort-method setup file (required unless stains are measured)"),
              std::string::npos);
}
