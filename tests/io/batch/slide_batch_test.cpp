// Whole slides in tintara-batch: each field counts what the same field counts as a picture of its
// own, background fields are skipped, the slide's row sums the fields, and a slide that cannot
// be read fails by name; the level chosen by microns per pixel, the overview, and fields on
// several threads writing what one thread writes.
#include "io/batch/batch_runner.h"
#include "core/analysis/batch_csv.h"
#include "io/batch/batch_command_line.h"
#include "core/base/numbers.h"
#include "io/slide/slide_file.h"
#include "io/slide/test_slide.h"
#include "support/fifo.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

const std::string kSample = TINTARA_SAMPLE_DIR;

// Each test gets its own temporary folder and a fresh four-level pyramidal TIFF, scan.tif, before
// its body runs. In that pattern, fields of 512 pixels alternate between tissue and blank like a
// chessboard.
struct BatchSlides : ::testing::Test {
    TempFolder folder;
    // This is initialised from folder, which works only because folder is declared first: members
    // are built in declaration order, so moving it below would call file() on an unbuilt
    // TempFolder.
    std::string slidePath = folder.file("scan.tif");
    void SetUp() override
    {
        // A fatal failure in SetUp stops GoogleTest from running the test body, so no test runs
        // against a slide that was never written.
        ASSERT_TRUE(WritePyramidalTiff(slidePath, FieldPattern(2048, 1536, 512), 4));
    }

    // Parses an output folder's summary.csv into one SummaryRow per input. EXPECT is used rather
    // than ASSERT because ASSERT can only be used in functions that return void. On a parse
    // failure the rows may be partial, and the callers' size checks catch that.
    std::vector<SummaryRow> summary(const std::string& dir)
    {
        std::vector<SummaryRow> rows;
        EXPECT_TRUE(ParseSummaryCsv(TempFolder::read(dir + "/summary.csv"), rows));
        return rows;
    }
};

// Gives the data records of a fields or targets table. The heading is dropped, and so are trailing
// records of at most one cell, so the count is the number of fields.
std::vector<std::vector<std::string>> fieldRows(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(SplitCsv(text, records));
    if (!records.empty())
        records.erase(records.begin()); // the heading
    while (!records.empty() && records.back().size() <= 1)
        records.pop_back();
    return records;
}

} // namespace

TEST_F(BatchSlides, FieldsCountAsTheSamePicturesAloneAndTheSlideSumsThem)
{
    // The same comparison runs once with 40 randomly placed targets and once with targets the
    // detection setup finds, so both ways of placing targets must map field coordinates onto the
    // slide.
    const std::vector<std::string> targetCases[] = {
        {"--targets", "random:40"},
        {"--targets", "detect", "--detect-setup", kSample + "/detect-nuclei.ini"},
    };
    for (const std::vector<std::string>& targets : targetCases) {
        SCOPED_TRACE(targets[1]);
        // out takes the slide run, pictures holds the fields saved as BMP files, and alone takes
        // the run over those pictures. A fresh set per case keeps the two cases' files apart.
        const TempFolder out, pictures, alone;
        // Both runs start from these arguments, so the only difference between them is a slide cut
        // into fields against the same fields given as pictures.
        std::vector<std::string> common = {"--quiet", "--jobs", "1", "--method-setup", kSample + "/brown-blue.ini"};
        common.insert(common.end(), targets.begin(), targets.end());
        std::vector<std::string> args = common;
        // Fields of 512 on the 2048 x 1536 slide give 4 columns by 3 rows, the 12 fields checked
        // below.
        args.insert(args.end(), {"--field", "512", "--out", out.path().string(), slidePath});
        std::ostringstream log, err;
        ASSERT_EQ(RunBatchCommandLine(args, log, err), 0) << err.str();

        const auto fields = fieldRows(TempFolder::read(out.file("scan.fields.csv")));
        ASSERT_EQ(fields.size(), 12u);
        // Each analysed field, cut from the slide, as a picture of its own.
        SlideFile slide;
        ASSERT_TRUE(slide.open(slidePath)) << slide.error();
        std::vector<std::string> fieldArgs = common;
        fieldArgs.insert(fieldArgs.end(), {"--out", alone.path().string()});
        // Detected fields name the scale the detection worked at: the one the setup records.
        const bool detected = targets[1] == "detect";
        // Only a detection run has the detection_scale column, which is why a row holds 24 cells
        // with detection and 23 without.
        EXPECT_EQ(TempFolder::read(out.file("scan.fields.csv")).find(",skipped,detection_scale\n") != std::string::npos,
                  detected);
        for (size_t k = 0; k < fields.size(); ++k) {
            const auto& f = fields[k];
            ASSERT_EQ(f.size(), detected ? 24u : 23u);
            // Fields are listed row by row. For example, k = 5 gives column 1, row 1, so x = 512
            // and y = 512. Cells 2 to 4 hold width, height and level.
            const int x = std::stoi(f[0]), y = std::stoi(f[1]);
            EXPECT_EQ(x, static_cast<int>(k % 4) * 512);
            EXPECT_EQ(y, static_cast<int>(k / 4) * 512);
            EXPECT_EQ(f[2] + "x" + f[3] + "/" + f[4], "512x512/0");
            // Blank fields are those where (x + y) / 512 is odd. The field at 512,0 gives 1 and is
            // skipped; the one at 512,512 gives 2 and holds tissue. Six of the twelve hold tissue.
            const bool blank = ((x + y) / 512) % 2 != 0;
            EXPECT_EQ(f[22], blank ? "1" : "0") << "field " << x << "," << y;
            if (detected)
                EXPECT_EQ(f[23], blank ? "" : "1") << "field " << x << "," << y;
            if (blank)
                continue;
            // The field is read at level 0, where the run analyses it, and saved as uncompressed
            // BMP so the lone picture has exactly the field's pixels. The file name carries the
            // field's corner so rows can be matched back.
            const QImage picture = slide.readRegion(0, x, y, 512, 512);
            ASSERT_FALSE(picture.isNull());
            const std::string file = pictures.file("field-" + f[0] + "-" + f[1] + ".bmp");
            ASSERT_TRUE(picture.save(QString::fromStdString(file), "BMP"));
            // Input files go after the options, so each tissue field becomes one more picture for
            // the second run.
            fieldArgs.push_back(file);
        }
        std::ostringstream log2, err2;
        ASSERT_EQ(RunBatchCommandLine(fieldArgs, log2, err2), 0) << err2.str();
        // Keyed by the file name the summary records, which must equal the path the picture was
        // given by, since lookups below rebuild that path.
        std::map<std::string, SummaryRow> byFile;
        for (const SummaryRow& r : summary(alone.path().string()))
            byFile[r.file] = r;
        ASSERT_EQ(byFile.size(), 6u);

        // Slot 0 holds targets, slots 1 to 7 the seven counts, and slot 8 the times counted twice,
        // summed over the tissue fields.
        long long sums[9] = {};
        for (const auto& f : fields) {
            if (f[22] == "1")
                continue;
            const SummaryRow& picture = byFile.at(pictures.file("field-" + f[0] + "-" + f[1] + ".bmp"));
            // CountCellText writes an optional count as the table writes it, so an absent count
            // and a zero compare as text.
            EXPECT_EQ(f[5], CountCellText(picture.targets)) << f[0] << "," << f[1];
            for (size_t i = 0; i < 7; ++i)
                EXPECT_EQ(f[6 + i], CountCellText(picture.counts[i])) << f[0] << "," << f[1] << " column " << 6 + i;
            EXPECT_EQ(f[13], picture.countedTwice);
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(f[14 + i], picture.percentages[i]);
            EXPECT_EQ(f[20], picture.positive);
            EXPECT_EQ(f[21], picture.score);
            sums[0] += picture.targets.value_or(0);
            for (size_t i = 0; i < 7; ++i)
                sums[1 + i] += picture.counts[i].value_or(0);
            // Counted-twice is kept as text, and only its leading whole number is added.
            sums[8] += leadingInteger(picture.countedTwice);
        }
        // At least one of the first three counts must be non-zero, so the comparison is not
        // passing on empty fields.
        EXPECT_GT(sums[1] + sums[2] + sums[3], 0) << "the discs are counted";

        // The slide's targets are the fields' own, field after field, placed on the slide.
        std::vector<std::vector<std::string>> expectedTargets;
        // The expected slide table is built from each tissue field's own targets, in the fields
        // table's order and then each field's own order, so both order and values must match.
        for (const auto& f : fields) {
            if (f[22] == "1")
                continue;
            std::vector<std::vector<std::string>> own;
            ASSERT_TRUE(SplitCsv(TempFolder::read(alone.file("field-" + f[0] + "-" + f[1] + ".targets.csv")), own));
            // Record 0 is the heading, and records shorter than three cells carry no target.
            for (size_t k = 1; k < own.size(); ++k) {
                if (own[k].size() < 3)
                    continue;
                // The last cell, the picture's path, is dropped. The index is renumbered across
                // the whole slide, and the position is shifted by the field's corner, so a target
                // at 10.5,20 in the field at 512,0 becomes 522.5,20. ExactNumber writes the number
                // the way the slide table does.
                std::vector<std::string> t(own[k].begin(), own[k].end() - 1); // without the file
                t[0] = std::to_string(expectedTargets.size() + 1);
                t[1] = ExactNumber(parseReal(t[1]) + std::stoi(f[0]));
                t[2] = ExactNumber(parseReal(t[2]) + std::stoi(f[1]));
                expectedTargets.push_back(t);
            }
        }
        std::vector<std::vector<std::string>> slideTargets;
        ASSERT_TRUE(SplitCsv(TempFolder::read(out.file("scan.targets.csv")), slideTargets));
        // Drops the heading and the short trailing records. Every target must name the slide as
        // its file, and that cell is removed before comparing.
        slideTargets.erase(slideTargets.begin());
        while (!slideTargets.empty() && slideTargets.back().size() < 3)
            slideTargets.pop_back();
        for (auto& t : slideTargets) {
            EXPECT_EQ(t.back(), slidePath);
            t.pop_back();
        }
        EXPECT_EQ(slideTargets, expectedTargets);
        EXPECT_EQ(static_cast<long long>(slideTargets.size()), sums[0]);

        const std::vector<SummaryRow> rows = summary(out.path().string());
        ASSERT_EQ(rows.size(), 1u);
        const SummaryRow& whole = rows[0];
        EXPECT_EQ(whole.error, "");
        EXPECT_EQ(whole.width + "x" + whole.height, "2048x1536");
        // whole.targets is optional; comparing it with a number requires it to be present and
        // equal.
        EXPECT_EQ(whole.targets, sums[0]);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(whole.counts[i], sums[1 + i]) << "count " << i;
        EXPECT_EQ(whole.countedTwice, std::to_string(sums[8]));
        // The slide's shares come from its summed counts, not from averaging the fields' shares.
        const long long classified = sums[1] + sums[2] + sums[3] + sums[4] + sums[5] + sums[6];
        ASSERT_GT(classified, 0);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(parseReal(whole.percentages[i]), 100.0 * static_cast<double>(sums[1 + i]) / static_cast<double>(classified), 0.051)
                << "share " << i;
    }
}

// Fields of 1024 x 768 split the slide into 2 by 2, the four fields expected.
TEST_F(BatchSlides, SkipsBackgroundByTheThresholdGiven)
{
    // Every field of tissue is mostly white too: with a threshold below its white share, it is
    // background as well.
    const TempFolder out;
    std::ostringstream log, err;
    ASSERT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "1024x768", "--tissue-threshold", "0.5", "--out", out.path().string(),
                                   slidePath},
                                  log, err),
              0)
        << err.str();
    const auto fields = fieldRows(TempFolder::read(out.file("scan.fields.csv")));
    ASSERT_EQ(fields.size(), 4u);
    for (const auto& f : fields)
        EXPECT_EQ(f[22], "1") << f[0] << "," << f[1];
    // Nothing was measured: the row says so, the run warns, and every number column holds a number.
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].error, "no target was placed (all 4 fields were taken for background), so nothing was measured");
    EXPECT_NE(err.str().find("warning: " + slidePath + ": no target was placed"), std::string::npos) << err.str();
    EXPECT_EQ(rows[0].targets, 0);
    // Six counts pair with six percentages; the seventh count has no share, so it is checked on
    // its own after the loop.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[0].counts[i], 0) << i;
        EXPECT_EQ(rows[0].percentages[i], "0") << i;
    }
    EXPECT_EQ(rows[0].counts[6], 0);
    EXPECT_EQ(rows[0].positive, "0");
    EXPECT_EQ(rows[0].score, "0");
}

// Three inputs in order: text named as a slide, a damaged copy of scan.tif, and the good slide.
// Only the last may succeed, so the run ends with kBatchSomeFailed rather than stopping.
TEST_F(BatchSlides, AnUnreadableSlideFailsByName)
{
    const std::string junk = folder.file("junk.svs");
    TempFolder::write(junk, "not a slide at all");
    std::string bytes = TempFolder::read(slidePath);
    // The first 1000 bytes and the second half are kept, and the span between them is overwritten
    // with a byte pattern, so the file still opens but part of its picture data no longer decodes.
    for (size_t k = 1000; k < bytes.size() / 2; ++k)
        bytes[k] = static_cast<char>(k * 7919 % 251);
    const std::string damaged = folder.file("damaged.tif");
    TempFolder::write(damaged, bytes);

    const TempFolder out;
    std::ostringstream log, err;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "512", "--out", out.path().string(), junk, damaged, slidePath},
                                  log, err),
              kBatchSomeFailed);
    // What the TIFF library says of the damaged slide names it.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Decoding error"), std::string::npos) << said;
    std::istringstream lines(said);
    // Every line the library wrote must carry the damaged file's path between ": " and ": ", so no
    // library message reaches the user without saying which slide it concerns.
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(": " + damaged + ": "), std::string::npos) << line;
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 3u);
    // Summary rows follow the input order: the text file is refused with a message naming
    // OpenSlide, and the damaged TIFF is reported as unreadable.
    EXPECT_NE(rows[0].error.find("OpenSlide"), std::string::npos) << rows[0].error;
    EXPECT_NE(rows[1].error.find("cannot be read"), std::string::npos) << rows[1].error;
    EXPECT_EQ(rows[2].error, "");
    EXPECT_NE(err.str().find(junk), std::string::npos);
    // A slide that fails leaves no fields table behind.
    EXPECT_FALSE(std::filesystem::exists(out.file("damaged.fields.csv")));
}

TEST_F(BatchSlides, APipeNamedAsASlideIsRefusedUnopened)
{
    // Named as a slide or a TIFF, a pipe is never handed to OpenSlide, which would wait on it for
    // ever; each fails by name and the run goes on.
    WaitingFifo svs(folder.file("pipe.svs"), "II*");
    WaitingFifo tif(folder.file("pipe.tif"), "II*");
    ASSERT_TRUE(svs.ok() && tif.ok());
    // The check is made on the path alone: the pipe named .tif is not taken for a whole slide, and
    // opening the one named .svs is refused before any read.
    EXPECT_FALSE(IsWholeSlide(tif.path()));
    SlideFile slide;
    EXPECT_FALSE(slide.open(svs.path()));
    EXPECT_NE(slide.error().find("not a regular file"), std::string::npos) << slide.error();

    const TempFolder out;
    std::ostringstream log, err;
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "512", "--out", out.path().string(), svs.path(), tif.path(), slidePath},
                                  log, err),
              kBatchSomeFailed);
    // Neither pipe was ever opened, the proof that no reader blocked waiting on it.
    EXPECT_FALSE(svs.opened());
    EXPECT_FALSE(tif.opened());
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].error.find("not a regular file"), std::string::npos) << rows[0].error;
    EXPECT_NE(rows[1].error.find("not a regular file"), std::string::npos) << rows[1].error;
    EXPECT_EQ(rows[2].error, "");
}

TEST_F(BatchSlides, ATargetOffTheSlideFailsItNamingItsLine)
{
    const std::string targets = folder.file("points.csv");
    TempFolder::write(targets, "x,y\n100,100\n2048,100\n");
    const TempFolder out;
    std::ostringstream log, err;
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", targets,
                                   "--field", "512", "--out", out.path().string(), slidePath},
                                  log, err),
              kBatchSomeFailed);
    EXPECT_NE(err.str().find("line 3 of the targets file " + targets + " places a target at 2048,100, off the picture of "
                             "2048 x 1536 pixels"),
              std::string::npos)
        << err.str();
}

// The TIFF is written with libtiff directly. Only one of the 40 x 40 tiles gets data, a single
// value repeated, which Deflate shrinks to the few thousand bytes the check below allows.
TEST_F(BatchSlides, ASlideClaimingFarMorePixelsThanItsBytesHoldIsRefused)
{
    // 20000 x 20000 pixels in tiles of 512, only the first of which holds data: a header over
    // nothing, some ten thousand bytes for 400 million pixels.
    const std::string vast = folder.file("vast.tif");
    TIFF* tif = TIFFOpen(vast.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 20000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 20000u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 512u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 512u);
    std::vector<uint8_t> tile(512 * 512 * 3, 200);
    ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
    ASSERT_TRUE(TIFFWriteDirectory(tif));
    TIFFClose(tif);
    // The refusal message must quote this same byte count.
    const uint64_t bytes = SlideFileBytes(vast);
    ASSERT_LT(bytes, 40000u);

    const TempFolder out;
    std::ostringstream log, err;
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "512", "--out", out.path().string(), vast, slidePath},
                                  log, err),
              kBatchSomeFailed);
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].error.find("claims 20000 x 20000 pixels in " + std::to_string(bytes) + " bytes of files"),
              std::string::npos)
        << rows[0].error;
    EXPECT_EQ(rows[1].error, "");
    EXPECT_FALSE(std::filesystem::exists(out.file("vast.fields.csv")));
}

TEST_F(BatchSlides, AFieldLargerThanAPictureMayBeIsRefused)
{
    // With a budget of 2,000,000 pixels, two fields in memory allow 1,000,000 each, and the field
    // of exactly that size passes, so the limit includes its bound. Three fields allow 666,666,
    // and the same field is refused.
    EXPECT_EQ(FieldBeyondMemory(1000, 1000, 2, 2'000'000), "");
    EXPECT_NE(FieldBeyondMemory(1000, 1000, 3, 2'000'000).find("a field of 1000 x 1000 pixels (1000000) is larger than a "
                                                               "picture may be with 3 fields in memory at once (666666"),
              std::string::npos);
    // With Qt's reader allowed 4 MB, a picture may have a million pixels: the slide's field of
    // 2048 x 1536 is more.
    const int saved = QImageReader::allocationLimit();
    // The limit is restored after the run whatever its result, because an EXPECT does not return
    // early, so later tests keep Qt's usual limit. A field of 20000 is cut to the slide, 2048 x
    // 1536 = 3,145,728 pixels, with one job holding one field.
    QImageReader::setAllocationLimit(4);
    const TempFolder out;
    std::ostringstream log, err;
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "20000", "--jobs", "1", "--out", out.path().string(), slidePath},
                                  log, err),
              kBatchSomeFailed);
    QImageReader::setAllocationLimit(saved);
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].error.find("a field of 2048 x 1536 pixels (3145728) is larger than a picture may be with 1 field"),
              std::string::npos)
        << rows[0].error;
}

TEST(BatchSlideOptions, FieldLevelAndThresholdAreChecked)
{
    // The rows cover: no options, giving fields of 2000 x 2000, level 0 and a threshold of 0.98; a
    // single number giving a square; the "=" form; and a threshold of exactly 1 allowed. Refused
    // are a field too small, a half-given size, a negative level, a threshold above 1, and a comma
    // decimal.
    const struct {
        std::vector<std::string> given;
        bool ok;
        int width, height, level;
        double threshold;
    } cases[] = {
        {{}, true, 2000, 2000, 0, 0.98},
        {{"--field", "1000"}, true, 1000, 1000, 0, 0.98},
        {{"--field", "800x600", "--level", "2", "--tissue-threshold", "0.5"}, true, 800, 600, 2, 0.5},
        {{"--field=300x200", "--tissue-threshold=1"}, true, 300, 200, 0, 1},
        {{"--field", "10"}, false, 0, 0, 0, 0},
        {{"--field", "100x"}, false, 0, 0, 0, 0},
        {{"--level", "-1"}, false, 0, 0, 0, 0},
        {{"--tissue-threshold", "1.5"}, false, 0, 0, 0, 0},
        {{"--tissue-threshold", "0,5"}, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A method setup and an input are always given, so only the option under test can make the
        // parse fail.
        std::vector<std::string> args = {"--method-setup", "m.ini"};
        args.insert(args.end(), c.given.begin(), c.given.end());
        args.push_back("scan.svs");
        const BatchParse parsed = parseBatchArguments(args);
        ASSERT_EQ(parsed.options.has_value(), c.ok) << (c.given.empty() ? "" : c.given[0]) << " " << parsed.error;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.options->fieldWidth, c.width);
        EXPECT_EQ(parsed.options->fieldHeight, c.height);
        EXPECT_EQ(parsed.options->level, c.level);
        EXPECT_DOUBLE_EQ(parsed.options->tissueThreshold, c.threshold);
    }
}

// The run's exit code is 128 plus the value the stop returns, here 143. The fields table is not
// written for an unfinished slide.
TEST_F(BatchSlides, AStopAskedForBetweenFieldsEndsTheSlideUnfinished)
{
    const TempFolder out;
    std::ostringstream log, err;
    int asked = 0;
    // Asked before the slide is handed out, then before each field: the third field is not read.
    const BatchStopRequest stop = [&asked] { return ++asked >= 4 ? 15 : 0; };
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                   "--field", "512", "--out", out.path().string(), slidePath},
                                  log, err, stop),
              128 + 15);
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].error.find("not finished"), std::string::npos) << rows[0].error;
    EXPECT_FALSE(std::filesystem::exists(out.file("scan.fields.csv")));
}

namespace {

// The files of an output folder, each name with its bytes.
std::map<std::string, std::string> folderFiles(const TempFolder& folder)
{
    // Only regular files are read, keyed by name. std::map orders them, so two folders compare
    // regardless of listing order.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = TempFolder::read(entry.path().string());
    return files;
}

} // namespace

TEST_F(BatchSlides, MppChoosesTheNearestLevelAndASlideWithoutItFailsByName)
{
    // 40000 pixels a centimetre: 0.25 microns per pixel at level 0, then 0.5, 1 and 2.
    const std::string withMpp = folder.file("with-mpp.tif");
    ASSERT_TRUE(WritePyramidalTiff(withMpp, FieldPattern(2048, 1536, 512), 4, 256, 40000));
    const struct {
        std::string mpp;
        int level;
        std::string size;
    } cases[] = {{"0.3", 0, "2048x1536"}, {"1.1", 2, "512x384"}, {"0.75", 1, "1024x768"}, {"50", 3, "256x192"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mpp);
        const TempFolder out;
        std::ostringstream log, err;
        // The slide without microns per pixel fails alone; the one after it is still analysed.
        EXPECT_EQ(RunBatchCommandLine({"--method-setup", kSample + "/brown-blue.ini", "--targets", "random:20",
                                       "--field", "256", "--mpp", c.mpp, "--out", out.path().string(), slidePath,
                                       withMpp},
                                      log, err),
                  kBatchSomeFailed);
        const std::vector<SummaryRow> rows = summary(out.path().string());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NE(rows[0].error.find("microns per pixel"), std::string::npos) << rows[0].error;
        EXPECT_NE(err.str().find(slidePath + ": the slide does not give its microns per pixel"), std::string::npos)
            << err.str();
        EXPECT_EQ(rows[1].error, "");
        EXPECT_EQ(rows[1].width + "x" + rows[1].height, c.size);
        EXPECT_NE(err.str().find(withMpp + ": level " + std::to_string(c.level) + " is analysed"), std::string::npos)
            << err.str();
        const auto fields = fieldRows(TempFolder::read(out.file("with-mpp.fields.csv")));
        ASSERT_FALSE(fields.empty());
        // Cell 4 is the level the field was read at; every field of the slide must name the chosen
        // one.
        for (const auto& f : fields)
            EXPECT_EQ(f[4], std::to_string(c.level));
    }
}

TEST_F(BatchSlides, TheOverviewTintsEachFieldByItsPositiveShare)
{
    // Three fields of 512 pixels across, two down: brown nuclei only (all positive), blank, blue
    // nuclei only (all negative); then blank, half and half, blank.
    SlidePattern pattern{1536, 1024, {}, {}};
    const SlideDisc brown{0, 0, 14, 110, 70, 45}, blue{0, 0, 14, 80, 82, 136};
    // Discs go every 40 pixels from 40 up to 440 across and down, 11 by 11 = 121 per field. They
    // alternate first, second, first, so a brown and blue field gets 61 brown and 60 blue.
    const auto fill = [&pattern](int col, int row, const SlideDisc& first, const SlideDisc& second) {
        int k = 0;
        for (int y = 40; y + 40 < 512; y += 40)
            for (int x = 40; x + 40 < 512; x += 40) {
                SlideDisc d = (k++ % 2 == 0) ? first : second;
                d.x = col * 512 + x;
                d.y = row * 512 + y;
                pattern.discs.push_back(d);
            }
    };
    fill(0, 0, brown, brown);
    fill(2, 0, blue, blue);
    fill(1, 1, brown, blue);
    const std::string path = folder.file("tinted.tif");
    ASSERT_TRUE(WritePyramidalTiff(path, pattern, 3));

    const TempFolder out;
    std::ostringstream log, err;
    ASSERT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "detect",
                                   "--detect-setup", kSample + "/detect-nuclei.ini", "--field", "512", "--annotate",
                                   "png", "--out", out.path().string(), path},
                                  log, err),
              0)
        << err.str();
    // Fields run row by row, so index 0 is brown only, 1 blank, 2 blue only, and 4 mixed. Cell 20
    // is the positive share and cell 22 the skipped flag.
    const auto fields = fieldRows(TempFolder::read(out.file("tinted.fields.csv")));
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0][20], "100");
    EXPECT_EQ(fields[2][20], "0");
    EXPECT_EQ(fields[1][22], "1");
    const double half = parseReal(fields[4][20]);
    EXPECT_GT(half, 20);
    EXPECT_LT(half, 80);

    // Level 0 is no more than 2048 pixels on its long side: the overview is the slide itself,
    // with the legend strip below.
    const QImage overview(QString::fromStdString(out.file("tinted.overview.png")));
    ASSERT_FALSE(overview.isNull());
    EXPECT_EQ(overview.width(), 1536);
    EXPECT_EQ(overview.height(), 1024 + 32);
    // Between the nuclei, on white: red where all are positive, blue where none is, in between
    // where half are, and white where nothing was analysed.
    const auto at = [&](int col, int row) { return overview.pixelColor(col * 512 + 20, row * 512 + 20); };
    const QColor positive = at(0, 0), negative = at(2, 0), mixed = at(1, 1), blank = at(1, 0);
    EXPECT_GT(positive.red(), positive.blue() + 80) << positive.name().toStdString();
    EXPECT_GT(negative.blue(), negative.red() + 80) << negative.name().toStdString();
    EXPECT_LT(std::abs(mixed.red() - mixed.blue()), 80) << mixed.name().toStdString();
    EXPECT_LT(mixed.green(), 200) << mixed.name().toStdString();
    EXPECT_EQ(blank, QColor(Qt::white)) << blank.name().toStdString();
    // The nuclei still show through the tint.
    const QColor nucleus = overview.pixelColor(40, 40);
    EXPECT_LT(nucleus.green(), positive.green()) << nucleus.name().toStdString();
    // The legend is drawn below the slide.
    int inked = 0;
    // Non-white pixels in the 32 rows below the slide are counted, so the legend is drawn rather
    // than left as blank space.
    for (int y = 1024; y < overview.height(); ++y)
        for (int x = 0; x < overview.width(); ++x)
            inked += overview.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(inked, 500);
}

TEST_F(BatchSlides, FieldsOnSeveralThreadsWriteTheSameBytes)
{
    std::map<std::string, std::string> first;
    // Fields of 384 give 6 columns, the last only 128 wide, by 4 rows: the 24 fields the progress
    // line counts. The runs are not quiet, so progress is written to err.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const TempFolder out;
        std::ostringstream log, err;
        ASSERT_EQ(RunBatchCommandLine({"--jobs", jobs, "--method-setup", kSample + "/brown-blue.ini", "--targets",
                                       "detect", "--detect-setup", kSample + "/detect-nuclei.ini", "--field", "384",
                                       "--annotate", "png", "--out", out.path().string(), slidePath},
                                      log, err),
                  0)
            << err.str();
        // The progress counts the fields; the last line has them all.
        EXPECT_NE(err.str().find("fields 24 of 24 done: " + slidePath), std::string::npos) << err.str();
        const std::map<std::string, std::string> files = folderFiles(out);
        for (const char* name : {"scan.fields.csv", "scan.targets.csv", "scan.overview.png", "summary.csv"})
            EXPECT_EQ(files.count(name), 1u) << name;
        for (const SummaryRow& row : summary(out.path().string()))
            EXPECT_GT(row.targets.value_or(0), 0) << row.name; // each slide had something to count
        if (first.empty()) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        // run.json and the summary's index are left out, since they differ between runs. Every
        // other file must match byte for byte, including the PNGs.
        for (const auto& [name, bytes] : first)
            if (name != "run.json" && name != ".summary.csv.index") { // each run's own record, each table's index
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
            }
    }
}

TEST_F(BatchSlides, AStopOnSeveralThreadsFinishesTheFieldsInHandAndNoMore)
{
    const TempFolder out;
    std::ostringstream log, err;
    std::atomic<int> asked{0};
    // Asked before the slide is handed out, then before each field is handed to a thread.
    const BatchStopRequest stop = [&asked] { return ++asked >= 5 ? 2 : 0; };
    EXPECT_EQ(RunBatchCommandLine({"--jobs", "3", "--method-setup", kSample + "/brown-blue.ini", "--targets",
                                   "random:20", "--field", "256", "--annotate", "bmp", "--out", out.path().string(),
                                   slidePath},
                                  log, err, stop),
              128 + 2);
    // The stop, once asked for, stays: no field is handed out after it.
    const std::string text = err.str();
    EXPECT_EQ(text.find("fields 48 of 48 done"), std::string::npos) << text;
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].error.find("not finished"), std::string::npos) << rows[0].error;
    // A stopped slide writes none of its three outputs, even though fields already in hand are
    // finished.
    for (const char* name : {"scan.fields.csv", "scan.targets.csv", "scan.overview.bmp"})
        EXPECT_FALSE(std::filesystem::exists(out.file(name))) << name;
}

TEST_F(BatchSlides, AnOverviewOfALargeSmallestLevelIsScaledDown)
{
    // Two levels, the smaller 2176 pixels wide: more than the overview takes, so it is read a
    // block at a time and scaled to 2048 pixels across. Fields of 256: those in even columns hold
    // nuclei, the others are blank.
    const std::string path = folder.file("wide.tif");
    // Level 0 is 4352 x 256 and level 1 is 2176 x 128. Fields of 256 make 17 columns; with a
    // single row, the pattern leaves only even columns holding tissue.
    ASSERT_TRUE(WritePyramidalTiff(path, FieldPattern(4352, 256, 256), 2));
    const TempFolder out;
    std::ostringstream log, err;
    ASSERT_EQ(RunBatchCommandLine({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "detect",
                                   "--detect-setup", kSample + "/detect-nuclei.ini", "--field", "256", "--annotate",
                                   "bmp", "--out", out.path().string(), path},
                                  log, err),
              0)
        << err.str();
    const QImage overview(QString::fromStdString(out.file("wide.overview.bmp")));
    ASSERT_FALSE(overview.isNull());
    EXPECT_EQ(overview.width(), 2048);
    // 128 × 2048 / 2176 = 120.47, and the overview keeps 120 rows, then the 32 rows of the legend.
    EXPECT_EQ(overview.height(), 120 + 32); // 128 rows of level 1 at 2048 / 2176
    // Maps level-0 coordinates onto the 2048-pixel overview, so a field corner at column × 256
    // lands at about column × 120.5.
    const double scale = 2048.0 / 4352;
    for (int column = 0; column < 17; ++column) {
        // Between the nuclei near the field's top left corner.
        const QColor c = overview.pixelColor(static_cast<int>((column * 256 + 20) * scale),
                                             static_cast<int>(20 * scale));
        if (column % 2 == 0)
            EXPECT_NE(c, QColor(Qt::white)) << "field " << column << " is tinted";
        else
            EXPECT_EQ(c, QColor(Qt::white)) << "field " << column << " is background";
    }
}

// A JPEG-tiled slide read from its tiles on two threads: a damaged tile fails the slide with a
// message naming the tile, the run goes on to the next picture, and nothing is left half written.
TEST_F(BatchSlides, ADamagedJpegTileFailsTheSlideNamingTheTile)
{
    const std::string damaged = folder.file("damaged-jpeg.tif");
    ASSERT_TRUE(WritePyramidalTiff(damaged, FieldPattern(2048, 1536, 512), 4, 256, 0, RESUNIT_CENTIMETER, true,
                                   COMPRESSION_JPEG));
    TIFF* tif = TIFFOpen(damaged.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Tile 9: column 1 of row 1, in a field of tissue.
    const uint64_t offset = TIFFGetStrileOffset(tif, 9), size = TIFFGetStrileByteCount(tif, 9);
    TIFFClose(tif);
    std::string bytes = TempFolder::read(damaged);
    // Two bytes in the middle of the tile's compressed data are overwritten. A size above 8 keeps
    // both inside the tile, while the file's header and other tiles are left intact.
    ASSERT_GT(size, 8u);
    bytes[static_cast<size_t>(offset + size / 2)] = '\xff';
    bytes[static_cast<size_t>(offset + size / 2 + 1)] = '\xd9';
    TempFolder::write(damaged, bytes);
    {
        SlideFile slide;
        ASSERT_TRUE(slide.open(damaged)) << slide.error();
        EXPECT_TRUE(slide.readsTilesItself()) << slide.ownReaderRefusal();
    }
    const TempFolder out;
    std::ostringstream log, err;
    EXPECT_EQ(RunBatchCommandLine({"--quiet", "--jobs", "2", "--method-setup", kSample + "/brown-blue.ini", "--targets",
                                   "random:20", "--field", "512", "--out", out.path().string(), damaged, slidePath},
                                  log, err),
              kBatchSomeFailed);
    const std::vector<SummaryRow> rows = summary(out.path().string());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].error.find("the tile at column 1, row 1"), std::string::npos) << rows[0].error;
    EXPECT_NE(rows[0].error.find("damaged"), std::string::npos) << rows[0].error;
    EXPECT_EQ(rows[1].error, "");
    // The damaged slide leaves no fields table, while the slide after it is still fully analysed.
    EXPECT_FALSE(std::filesystem::exists(out.file("damaged-jpeg.fields.csv")));
    EXPECT_TRUE(std::filesystem::exists(out.file("scan.fields.csv")));
}

// A whole run over slides of JPEG tiles (YCbCr and RGB) and of Deflate tiles, 1001 x 701 so the
// last fields reach past the tiles, writes the same bytes whether the slides are read from their
// tiles or by OpenSlide.
TEST_F(BatchSlides, ARunWritesTheSameBytesWithEitherSlideReader)
{
    const struct {
        const char* name;
        uint16_t compression;
        bool ycbcr;
    } kinds[] = {{"ycbcr.tif", COMPRESSION_JPEG, true}, {"rgb.tif", COMPRESSION_JPEG, false},
                 {"deflate.tif", COMPRESSION_ADOBE_DEFLATE, false}};
    std::vector<std::string> slides;
    for (const auto& kind : kinds) {
        // 1001 x 701 with fields of 300 gives 4 columns and 3 rows, the last ones 101 pixels wide
        // or tall, reaching past whole tiles.
        slides.push_back(folder.file(kind.name));
        ASSERT_TRUE(WritePyramidalTiff(slides.back(), FieldPattern(1001, 701, 300), 2, 256, 0, RESUNIT_CENTIMETER, true,
                                       kind.compression, kind.ycbcr));
    }
    std::map<std::string, std::string> first;
    for (const SlideReading reading : {SlideReading::Fastest, SlideReading::OpenSlideOnly}) {
        SetDefaultSlideReading(reading);
        const TempFolder out;
        std::ostringstream log, err;
        std::vector<std::string> args = {"--quiet", "--jobs", "2", "--method-setup", kSample + "/brown-blue.ini",
                                         "--targets", "detect", "--detect-setup", kSample + "/detect-nuclei.ini",
                                         "--field", "300", "--annotate", "png", "--out", out.path().string()};
        args.insert(args.end(), slides.begin(), slides.end());
        const int status = RunBatchCommandLine(args, log, err);
        // The default reader is restored before the ASSERT that may end the test, so later tests
        // never inherit OpenSlideOnly.
        SetDefaultSlideReading(SlideReading::Fastest);
        ASSERT_EQ(status, 0) << err.str();
        const std::map<std::string, std::string> files = folderFiles(out);
        for (const char* name : {"ycbcr.fields.csv", "rgb.targets.csv", "deflate.overview.png", "summary.csv"})
            EXPECT_EQ(files.count(name), 1u) << name;
        for (const SummaryRow& row : summary(out.path().string()))
            EXPECT_GT(row.targets.value_or(0), 0) << row.name; // each slide had something to count
        if (first.empty()) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [name, bytes] : first)
            if (name != "run.json" && name != ".summary.csv.index") { // each run's own record, each table's index
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
            }
    }
}
