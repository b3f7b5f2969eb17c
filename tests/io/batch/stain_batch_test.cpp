// tintara-batch measuring stains on pictures drawn by Beer-Lambert: nuclei found and listed, their
// tiers and scores in the summary, targets on the nuclei with their optical densities; the options
// that change the setup; the same bytes for any number of jobs; whole slides summing their fields;
// and no change at all to what a run without stains writes.
#include "io/batch/batch_runner.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_stains.h"
#include "core/stain/membrane_scenes.h"
#include "core/stain/stain_scenes.h"
#include "core/stain/stain_setup_file.h"
#include "core/whitebalance/white_balance.h"
#include "io/picture/image_pixels.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/slide/slide_file.h"
#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

const std::string kSample = TINTARA_SAMPLE_DIR;

double number(const std::string& text)
{
    double v = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A table's header and rows, each a map from column to cell.
struct Table {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

Table readTable(const std::string& path)
{
    Table t;
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(SplitCsv(TempFolder::read(path), records)) << path;
    if (records.empty())
        return t;
    t.header = records.front();
    for (size_t k = 1; k < records.size(); ++k) {
        if (records[k].size() <= 1)
            continue;
        std::map<std::string, std::string> row;
        for (size_t c = 0; c < records[k].size() && c < t.header.size(); ++c)
            row[t.header[c]] = records[k][c];
        t.rows.push_back(row);
    }
    return t;
}

std::string joined(const std::vector<std::string>& cells)
{
    std::string s;
    for (const std::string& c : cells)
        s += (s.empty() ? "" : ",") + c;
    return s;
}

std::map<std::string, std::string> folderFiles(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files[entry.path().filename().string()] = TempFolder::read(entry.path().string());
    return files;
}

int run(const std::vector<std::string>& args, std::string* errText = nullptr)
{
    std::ostringstream out, err;
    const int status = RunBatchCommandLine(args, out, err);
    if (errText)
        *errText = err.str();
    return status;
}

QImage sceneImage(const NucleiScene& scene) { return ImageFromBuffer(scene.picture); }

// The scene drawn columns x rows times side by side.
QImage tiled(const QImage& tile, int columns, int rows)
{
    QImage image(tile.width() * columns, tile.height() * rows, QImage::Format_RGB32);
    QPainter p(&image);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawImage(c * tile.width(), r * tile.height(), tile);
    return image;
}

// The nucleus of the table nearest each true one within 5 pixels (-1 for none).
std::vector<int> matchNuclei(const NucleiScene& scene, const Table& nuclei)
{
    std::vector<int> match;
    for (const TrueNucleus& n : scene.nuclei) {
        int best = -1;
        double nearest = 5;
        for (size_t k = 0; k < nuclei.rows.size(); ++k) {
            const double d =
                std::hypot(number(nuclei.rows[k].at("x")) - n.x, number(nuclei.rows[k].at("y")) - n.y);
            if (d <= nearest) {
                nearest = d;
                best = static_cast<int>(k);
            }
        }
        match.push_back(best);
    }
    return match;
}

struct StainBatch : ::testing::Test {
    TempFolder folder;
    NucleiScene scene = MakeNucleiScene();
    std::string picture = folder.file("scene.bmp");
    std::string method = kSample + "/brown-blue.ini";

    void SetUp() override { ASSERT_TRUE(sceneImage(scene).save(QString::fromStdString(picture), "BMP")); }

    std::vector<SummaryRow> summary(const std::string& dir)
    {
        std::vector<SummaryRow> rows;
        EXPECT_TRUE(ParseSummaryCsv(TempFolder::read(dir + "/summary.csv"), rows));
        return rows;
    }
};

} // namespace

// Every nucleus is found, listed with its tier and becomes a target; the summary's scores are those
// of the tiers drawn; each target's optical densities are those of the stains drawn under it.
TEST_F(StainBatch, NucleiBecomeTargetsAndTheirTiersReachEveryTable)
{
    const std::string out = folder.file("out");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--jobs", "1", "--method-setup", method, "--targets", "nuclei", "--diameter", "8",
                   "--white", "auto", "--out", out, picture},
                  &err),
              0)
        << err;

    const Table nuclei = readTable(out + "/scene.nuclei.csv");
    EXPECT_EQ(joined(nuclei.header),
              "id,x,y,area_px,hematoxylin_od,dab_od,residual_od,cell_dab_od,cytoplasm_dab_od,dab_od_max,tier");
    const std::vector<int> match = matchNuclei(scene, nuclei);
    int found = 0, tiersRight = 0;
    for (size_t k = 0; k < match.size(); ++k) {
        if (match[k] < 0)
            continue;
        ++found;
        tiersRight += nuclei.rows[static_cast<size_t>(match[k])].at("tier") == std::to_string(scene.nuclei[k].tier);
    }
    EXPECT_GE(found, 100);
    EXPECT_LE(nuclei.rows.size(), scene.nuclei.size() + 1);
    EXPECT_EQ(tiersRight, found);

    // The summary: the stain columns after the error, the counts those of the nuclei table.
    const Table table = readTable(out + "/summary.csv");
    ASSERT_EQ(table.header.size(), kSummaryBaseColumns + 13 + 1);
    EXPECT_EQ(table.header[kSummaryBaseColumns - 1], "error");
    EXPECT_EQ(table.header[kSummaryBaseColumns], "stain_set");
    EXPECT_EQ(table.header.back(), "setup_sha256"); // the row's end stays the setup's hash
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string>& s = rows[0].stain;
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[0], "H-DAB; sizes in pixels") << "a BMP without a resolution gives no pixel size";
    EXPECT_EQ(s[1], "nucleus");
    EXPECT_EQ(s[2], std::to_string(nuclei.rows.size()));
    int tiers[4] = {};
    for (const auto& n : nuclei.rows)
        ++tiers[std::stoi(n.at("tier"))];
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(s[3 + static_cast<size_t>(t)], std::to_string(tiers[t])) << "tier " << t;
    int drawn[4] = {};
    for (const TrueNucleus& n : scene.nuclei)
        ++drawn[n.tier];
    const double count = static_cast<double>(scene.nuclei.size());
    EXPECT_NEAR(number(s[7]), 100.0 * (drawn[1] + drawn[2] + drawn[3]) / count, 1.0);
    // One nucleus of the 101 may be missed (a 3+ one moves the H-score by 1.5).
    EXPECT_NEAR(number(s[8]), 100.0 * (drawn[1] + 2 * drawn[2] + 3 * drawn[3]) / count, 1.6);
    EXPECT_EQ(rows[0].targetsSource, "nuclei");
    EXPECT_EQ(rows[0].targets, static_cast<long long>(nuclei.rows.size()));

    // The targets: one on each nucleus, with the stains and the tier drawn there.
    const Table targets = readTable(out + "/scene.targets.csv");
    EXPECT_EQ(joined(targets.header), "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file,hematoxylin_od,"
                                      "dab_od,residual_od,tier");
    ASSERT_EQ(targets.rows.size(), nuclei.rows.size());
    int onTruth = 0;
    for (size_t k = 0; k < match.size(); ++k) {
        if (match[k] < 0)
            continue;
        const auto& target = targets.rows[static_cast<size_t>(match[k])];
        EXPECT_NEAR(number(target.at("x")), number(nuclei.rows[static_cast<size_t>(match[k])].at("x")), 0.01);
        // A circle of 8 pixels lies inside every nucleus but where two touch.
        if (scene.nuclei[k].partnerOf >= 0 || k % 4 == 1)
            continue;
        ++onTruth;
        // Its nucleus's means, whose edge pixels are blurred into the glass a little.
        EXPECT_NEAR(number(target.at("hematoxylin_od")), kSceneHematoxylin, 0.05) << k;
        EXPECT_NEAR(number(target.at("dab_od")), scene.nuclei[k].dab, 0.1) << k;
        EXPECT_EQ(target.at("tier"), std::to_string(scene.nuclei[k].tier)) << k;
    }
    EXPECT_GE(onTruth, 55);
    // Each target takes the measurement of its own nucleus, whatever its circle covers.
    for (size_t k = 0; k < targets.rows.size(); ++k) {
        EXPECT_EQ(targets.rows[k].at("tier"), nuclei.rows[k].at("tier")) << k;
        EXPECT_EQ(targets.rows[k].at("dab_od"), nuclei.rows[k].at("dab_od")) << k;
    }
}

// Without a stain option or section nothing is measured and every table keeps its columns; with a
// [STAINS] section in the method file the stains are measured, and a picture that fails keeps its
// set and compartment in its row.
TEST_F(StainBatch, StainsAreMeasuredOnlyWhenAskedFor)
{
    const std::string plain = folder.file("plain");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:20", "--out", plain, picture}, &err), 0)
        << err;
    EXPECT_FALSE(std::filesystem::exists(plain + "/scene.nuclei.csv"));
    EXPECT_EQ(joined(readTable(plain + "/summary.csv").header),
              "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,counted_twice,"
              "name,width,height,diameter,targets_source,method_setup,version,error,setup_sha256");
    EXPECT_EQ(joined(readTable(plain + "/scene.targets.csv").header),
              "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file");

    // The same method with a section of its own (H-E, cytoplasm) measures; the colour analysis is
    // the same as without.
    const std::string stainedMethod = folder.file("stained.ini");
    std::filesystem::copy_file(method, stainedMethod);
    StainSetup setup;
    setup.set = *FindStainPreset("H-E");
    setup.compartment = StainCompartment::CytoplasmMean;
    std::string error;
    ASSERT_TRUE(WriteStainSetup(setup, stainedMethod, error)) << error;
    const std::string broken = folder.file("broken.bmp");
    TempFolder::write(broken, "BM not a picture");
    const std::string stained = folder.file("stained");
    ASSERT_EQ(run({"--quiet", "--method-setup", stainedMethod, "--targets", "random:20", "--out", stained, picture,
                   broken},
                  &err),
              1)
        << err;
    const std::vector<SummaryRow> rows = summary(stained);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].stain.at(0), "H-E; sizes in pixels");
    EXPECT_EQ(rows[0].stain.at(1), "cytoplasm");
    EXPECT_EQ(rows[1].stain.at(0), "H-E") << "a picture that could not be read was not measured";
    EXPECT_EQ(rows[1].stain.at(1), "cytoplasm");
    EXPECT_EQ(rows[1].stain.at(2), "");
    EXPECT_FALSE(rows[1].error.empty());
    EXPECT_EQ(joined(readTable(stained + "/scene.nuclei.csv").header),
              "id,x,y,area_px,hematoxylin_od,eosin_od,residual_od,cell_eosin_od,cytoplasm_eosin_od,eosin_od_max,tier");
    for (const char* name : {"scene.results.txt", "scene.histosc.txt", "scene.html"})
        EXPECT_EQ(TempFolder::read(stained + "/" + name), TempFolder::read(plain + "/" + name)) << name;
    const std::string plainTargets = TempFolder::read(plain + "/scene.targets.csv");
    const std::string stainedTargets = TempFolder::read(stained + "/scene.targets.csv");
    // Each target line is the plain one with the stain cells after it.
    std::istringstream a(plainTargets), b(stainedTargets);
    std::string lineA, lineB;
    int lines = 0;
    while (std::getline(a, lineA) && std::getline(b, lineB)) {
        lineA.pop_back(); // the carriage return
        EXPECT_EQ(lineB.rfind(lineA + ",", 0), 0u) << lineB;
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<int>(readTable(plain + "/scene.targets.csv").rows.size()) + 1);
    EXPECT_GT(lines, 10);
    EXPECT_FALSE(std::getline(a, lineA));
    EXPECT_FALSE(std::getline(b, lineB));
}

// The options replace what they name: a single threshold makes two tiers; a stains file and a bad
// value are named.
TEST_F(StainBatch, OptionsChangeTheTiersAndBadOnesStopTheRun)
{
    const std::string out = folder.file("out");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--thresholds", "0.4", "--white",
                   "240,238,235", "--out", out, picture},
                  &err),
              0)
        << err;
    const Table nuclei = readTable(out + "/scene.nuclei.csv");
    const std::vector<int> match = matchNuclei(scene, nuclei);
    for (size_t k = 0; k < match.size(); ++k) {
        if (match[k] < 0)
            continue;
        EXPECT_EQ(nuclei.rows[static_cast<size_t>(match[k])].at("tier"), scene.nuclei[k].tier >= 2 ? "1" : "0");
    }
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stain.at(5), "0"); // no tier 2
    EXPECT_EQ(rows[0].stain.at(6), "0"); // nor 3

    const std::string wrongFile = folder.file("no-stains.ini");
    TempFolder::write(wrongFile, "[AUTODETECT]\r\nRadius=7\r\n");
    for (const auto& [given, named] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--stains", "H-DOB"}, "H-DOB"},
             {{"--stains", wrongFile}, "no [STAINS] section"},
             {{"--thresholds", "0.6,0.4,0.2"}, "--thresholds"}}) {
        std::vector<std::string> args = {"--method-setup", method, "--out", folder.file("refused")};
        args.insert(args.end(), given.begin(), given.end());
        args.push_back(picture);
        EXPECT_EQ(run(args, &err), kBatchUsageError) << named;
        EXPECT_NE(err.find(named), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(folder.file("refused/summary.csv")));
    }
}

// More nuclei than targets: all are listed and scored, the first 238 become targets, and the run
// says so.
TEST_F(StainBatch, NucleiBeyondTheTargetLimitAreMeasuredAndNamed)
{
    const std::string crowded = folder.file("crowded.bmp");
    ASSERT_TRUE(tiled(sceneImage(scene), 2, 2).save(QString::fromStdString(crowded), "BMP"));
    const std::string out = folder.file("out");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--out", out, crowded}, &err), 0)
        << err;
    const Table nuclei = readTable(out + "/crowded.nuclei.csv");
    EXPECT_GE(nuclei.rows.size(), 400u);
    EXPECT_EQ(readTable(out + "/crowded.targets.csv").rows.size(), 238u);
    EXPECT_NE(err.find("crowded.bmp: " + std::to_string(nuclei.rows.size()) +
                       " nuclei were found; all are measured, and the first 238 became targets."),
              std::string::npos)
        << err;
    const std::vector<SummaryRow> rows = summary(out);
    EXPECT_EQ(rows.at(0).stain.at(2), std::to_string(nuclei.rows.size()));
    EXPECT_EQ(rows.at(0).targets, 238);
}

// Estimated stains and whites, per picture, written to each row; the files are the same bytes
// whatever the number of jobs.
TEST_F(StainBatch, EstimatesArePerPictureAndJobsWriteTheSameBytes)
{
    SceneOptions other;
    other.seed = 5;
    other.ringDab = 0.5;
    const std::string second = folder.file("second.bmp");
    ASSERT_TRUE(sceneImage(MakeNucleiScene(other)).save(QString::fromStdString(second), "BMP"));
    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const std::string out = folder.file(std::string("out") + jobs);
        std::string err;
        ASSERT_EQ(run({"--quiet", "--jobs", jobs, "--method-setup", method, "--targets", "nuclei", "--stains",
                       "estimate", "--white", "auto", "--out", out, picture, second},
                      &err),
                  0)
            << err;
        const std::vector<SummaryRow> rows = summary(out);
        ASSERT_EQ(rows.size(), 2u);
        for (const SummaryRow& r : rows)
            EXPECT_EQ(r.stain.at(0).rfind("estimate: Hematoxylin ", 0), 0u) << r.stain.at(0);
        EXPECT_NE(rows[0].stain[0], rows[1].stain[0]);
        const std::map<std::string, std::string> files = folderFiles(out);
        EXPECT_EQ(files.size(), 12u); // five files a picture, the summary and the run's record
        if (first.empty()) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [name, bytes] : first)
            if (name != "run.json") // each run's own record
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
    }
}

// A whole slide: its nuclei found field by field, each once, about as many as in the same pixels
// read as one picture; its tiers summed over the fields; the same bytes on several threads.
TEST_F(StainBatch, AWholeSlideSumsItsFieldsNucleiAndTiers)
{
    QImage image = tiled(sceneImage(scene), 2, 2);
    // The last field is glass alone, skipped as background.
    QPainter(&image).fillRect(512, 512, 256, 256, Qt::white);
    SlidePattern pattern{image.width(), image.height(), {}, {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            pattern.background.insert(pattern.background.end(), {static_cast<uint8_t>(qRed(c)),
                                                                 static_cast<uint8_t>(qGreen(c)),
                                                                 static_cast<uint8_t>(qBlue(c))});
        }
    const std::string slide = folder.file("scan.tif");
    ASSERT_TRUE(WritePyramidalTiff(slide, pattern, 3));
    const std::string flat = folder.file("flat.bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(flat), "BMP"));
    const std::string alone = folder.file("alone");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--out", alone, flat}, &err), 0) << err;
    const size_t whole = readTable(alone + "/flat.nuclei.csv").rows.size();

    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const std::string out = folder.file(std::string("slide") + jobs);
        ASSERT_EQ(run({"--quiet", "--jobs", jobs, "--method-setup", method, "--targets", "nuclei", "--field", "256",
                       "--out", out, slide},
                      &err),
                  0)
            << err;
        const Table nuclei = readTable(out + "/scan.nuclei.csv");
        EXPECT_NEAR(static_cast<double>(nuclei.rows.size()), static_cast<double>(whole), 4.0);
        // Each nucleus once: none two pixels from another.
        int doubled = 0;
        for (size_t i = 0; i < nuclei.rows.size(); ++i)
            for (size_t j = i + 1; j < nuclei.rows.size(); ++j)
                doubled += std::hypot(number(nuclei.rows[i].at("x")) - number(nuclei.rows[j].at("x")),
                                      number(nuclei.rows[i].at("y")) - number(nuclei.rows[j].at("y"))) < 2;
        EXPECT_EQ(doubled, 0);
        int tiers[4] = {};
        for (const auto& n : nuclei.rows)
            ++tiers[std::stoi(n.at("tier"))];
        const std::vector<SummaryRow> rows = summary(out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].stain.at(2), std::to_string(nuclei.rows.size()));
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(rows[0].stain.at(3 + static_cast<size_t>(t)), std::to_string(tiers[t])) << t;
        const Table targets = readTable(out + "/scan.targets.csv");
        EXPECT_EQ(rows[0].targets, static_cast<long long>(targets.rows.size()));
        // A field's targets take their nuclei's tiers, as a picture's do.
        size_t onNuclei = 0;
        for (const auto& t : targets.rows)
            for (const auto& n : nuclei.rows)
                if (std::hypot(number(t.at("x")) - number(n.at("x")), number(t.at("y")) - number(n.at("y"))) < 0.01) {
                    ++onNuclei;
                    EXPECT_EQ(t.at("tier"), n.at("tier")) << t.at("x") << "," << t.at("y");
                    break;
                }
        EXPECT_EQ(onNuclei, targets.rows.size());
        // Each field's own figures follow its columns, and add up to the slide's.
        const Table fields = readTable(out + "/scan.fields.csv");
        ASSERT_EQ(fields.rows.size(), 9u);
        EXPECT_EQ(fields.header.at(22), "skipped");
        EXPECT_EQ(fields.header.at(23), "nuclei");
        EXPECT_EQ(fields.header.back(), "labelling_index_area");
        long long sums[5] = {};
        for (const auto& f : fields.rows) {
            if (f.at("skipped") == "1") {
                EXPECT_EQ(f.at("nuclei"), "");
                continue;
            }
            for (size_t c = 0; c < 5; ++c)
                sums[c] += std::stoll(f.at(fields.header.at(23 + c)));
        }
        EXPECT_EQ(fields.rows.back().at("skipped"), "1");
        for (size_t c = 0; c < 5; ++c)
            EXPECT_EQ(std::to_string(sums[c]), rows[0].stain.at(2 + c)) << fields.header.at(23 + c);
        const std::map<std::string, std::string> files = folderFiles(out);
        if (first.empty()) {
            first = files;
            continue;
        }
        for (const auto& [name, bytes] : first)
            if (name != "run.json") // each run's own record
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
    }
}

// A slide's estimated white and stains are its smallest level's, the same for every field.
TEST_F(StainBatch, ASlidesEstimatesComeFromItsSmallestLevel)
{
    SceneOptions rings;
    rings.ringDab = 0.6;
    const QImage image = tiled(sceneImage(MakeNucleiScene(rings)), 2, 1);
    SlidePattern pattern{image.width(), image.height(), {}, {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            pattern.background.insert(pattern.background.end(), {static_cast<uint8_t>(qRed(c)),
                                                                 static_cast<uint8_t>(qGreen(c)),
                                                                 static_cast<uint8_t>(qBlue(c))});
        }
    const std::string slide = folder.file("scan.tif");
    ASSERT_TRUE(WritePyramidalTiff(slide, pattern, 2));
    const std::string out = folder.file("out");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:30", "--stains", "estimate", "--white",
                   "auto", "--field", "256", "--out", out, slide},
                  &err),
              0)
        << err;

    SlideFile opened;
    ASSERT_TRUE(opened.open(slide)) << opened.error();
    const QImage smallest = opened.readRegion(1, 0, 0, image.width() / 2, image.height() / 2);
    PixelBuffer pixels;
    ASSERT_TRUE(BufferFromImage(smallest, pixels));
    BatchStains stains;
    stains.on = stains.estimate = true;
    stains.setup.estimateWhite = true;
    const PictureStainSetup expected = SettlePictureStains(ViewOf(pixels), stains);
    ASSERT_EQ(expected.setCell.rfind("estimate: ", 0), 0u) << expected.setCell;
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stain.at(0), expected.setCell + "; sizes in pixels");
    EXPECT_EQ(rows[0].targetsSource, "random:30");
}

// A picture that fails now leaves no nuclei table of an earlier run beside its row.
TEST_F(StainBatch, AFailedPictureLeavesNoNucleiTableBehind)
{
    const std::string out = folder.file("out");
    const std::string broken = folder.file("broken.bmp");
    TempFolder::write(broken, "BM no picture at all");
    std::string err;
    std::vector<std::string> args = {"--quiet", "--method-setup", method, "--targets", "nuclei", "--out", out, broken};
    EXPECT_EQ(run(args, &err), 1);
    EXPECT_FALSE(std::filesystem::exists(out + "/broken.nuclei.csv"));
    EXPECT_FALSE(std::filesystem::exists(out + "/broken.targets.csv"));
    std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].error.empty());
    EXPECT_EQ(rows[0].stain.at(0), "H-DAB");
    EXPECT_EQ(rows[0].stain.at(2), "");

    // A picture measured well before keeps its nuclei table and its row when it fails now.
    args.back() = picture;
    ASSERT_EQ(run(args, &err), 0) << err;
    const std::string nuclei = TempFolder::read(out + "/scene.nuclei.csv");
    TempFolder::write(picture, "BM no longer a picture");
    EXPECT_EQ(run(args, &err), 1);
    EXPECT_EQ(TempFolder::read(out + "/scene.nuclei.csv"), nuclei);
    rows = summary(out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1].error.empty());
    EXPECT_EQ(rows[1].stain.at(2), std::to_string(std::count(nuclei.begin(), nuclei.end(), '\n') - 1));
}

// --wb corrects the picture before its stains are measured: the run measures what a run on the
// corrected picture measures. A picture of glass alone has no nuclei, and every figure is 0.
TEST_F(StainBatch, WhiteBalanceComesFirstAndGlassScoresZero)
{
    QImage corrected = sceneImage(scene);
    const ImageView pixels(corrected);
    ImageSurface surface(corrected);
    CorrectPicture(pixels, surface, ComputeShifts(rgbColor(240, 238, 235)));
    const std::string correctedFile = folder.file("corrected.bmp");
    ASSERT_TRUE(corrected.save(QString::fromStdString(correctedFile), "BMP"));
    const std::string balanced = folder.file("balanced"), plain = folder.file("plain");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--wb", "240,238,235", "--out",
                   balanced, picture},
                  &err),
              0)
        << err;
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--out", plain, correctedFile}, &err),
              0)
        << err;
    const std::string measured = TempFolder::read(balanced + "/scene.nuclei.csv");
    EXPECT_GT(readTable(balanced + "/scene.nuclei.csv").rows.size(), 90u);
    EXPECT_EQ(measured, TempFolder::read(plain + "/corrected.nuclei.csv"));

    QImage glass(200, 150, QImage::Format_RGB32);
    glass.fill(QColor(240, 238, 235));
    const std::string glassFile = folder.file("glass.bmp");
    ASSERT_TRUE(glass.save(QString::fromStdString(glassFile), "BMP"));
    const std::string out = folder.file("glass");
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:10", "--stains", "H-DAB", "--out", out,
                   glassFile},
                  &err),
              0)
        << err;
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stain, (std::vector<std::string>{"H-DAB; sizes in pixels", "nucleus", "0", "0", "0", "0", "0", "0.0", "0.0", "0",
                                                       "0", "0", "0.0"}));
    EXPECT_EQ(readTable(out + "/glass.nuclei.csv").rows.size(), 0u);

    // Its stains cannot be estimated: it is measured with the set as given, and the run says so.
    const std::string estimated = folder.file("estimated");
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:10", "--stains", "estimate", "--out",
                   estimated, glassFile},
                  &err),
              0)
        << err;
    EXPECT_NE(err.find("tintara-batch: warning: " + glassFile + ": the stains could not be estimated ("),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("); H-DAB was used"), std::string::npos) << err;
    EXPECT_EQ(summary(estimated).at(0).stain.at(0), "H-DAB; sizes in pixels");
}

// Otsu's threshold is the slide's, from every field: the nuclei found do not depend on the field
// size, and are those of the same pixels read as one picture, even where the fields differ (dark
// nuclei on the left, pale ones on the right, which a threshold of each field's own would find
// larger).
TEST_F(StainBatch, ASlideFindsTheSameNucleiWhateverItsFieldSize)
{
    const int width = 768, height = 384;
    auto amounts = [](int x, int y) -> Amounts {
        const int cx = (x / 32) * 32 + 16, cy = (y / 32) * 32 + 16;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 36)
            return {0, 0, 0};
        return {x < 384 ? 0.6 : 0.3, (x / 32 + y / 32) % 2 ? 0.45 : 0.1, 0};
    };
    const PixelBuffer drawn = RenderStains(width, height, kSceneWhite,
                                           {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector},
                                           amounts, 2.0, 3);
    const QImage image = ImageFromBuffer(drawn);
    SlidePattern pattern{width, height, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = image.pixel(x, y);
            pattern.background.insert(pattern.background.end(), {static_cast<uint8_t>(qRed(c)),
                                                                 static_cast<uint8_t>(qGreen(c)),
                                                                 static_cast<uint8_t>(qBlue(c))});
        }
    const std::string slide = folder.file("scan.tif");
    ASSERT_TRUE(WritePyramidalTiff(slide, pattern, 2));
    const std::string flat = folder.file("flat.bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(flat), "BMP"));
    std::string err;
    const std::string alone = folder.file("alone");
    ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:20", "--white", "auto", "--out", alone,
                   flat},
                  &err),
              0)
        << err;
    const Table whole = readTable(alone + "/flat.nuclei.csv");
    ASSERT_GT(whole.rows.size(), 250u);
    for (const char* field : {"150", "256x384", "384"}) {
        SCOPED_TRACE(field);
        const std::string out = folder.file(std::string("fields-") + field);
        ASSERT_EQ(run({"--quiet", "--method-setup", method, "--targets", "random:20", "--white", "auto", "--field",
                       field, "--out", out, slide},
                      &err),
                  0)
            << err;
        const Table nuclei = readTable(out + "/scan.nuclei.csv");
        ASSERT_EQ(nuclei.rows.size(), whole.rows.size());
        auto distance = [](const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
            return std::hypot(number(a.at("x")) - number(b.at("x")), number(a.at("y")) - number(b.at("y")));
        };
        for (const auto& w : whole.rows) {
            const auto nearest = std::min_element(nuclei.rows.begin(), nuclei.rows.end(),
                                                  [&](const auto& a, const auto& b) { return distance(a, w) < distance(b, w); });
            const std::string at = w.at("x") + "," + w.at("y");
            EXPECT_LT(distance(*nearest, w), 0.3) << at;
            // By a few pixels of its edge: the slide's threshold comes from its fields' relief,
            // which on glass differs from the whole picture's by the noise, and is kept at a byte
            // a pixel between the slide's two passes.
            EXPECT_NEAR(number(nearest->at("area_px")), number(w.at("area_px")), 3.0) << at;
            EXPECT_EQ(nearest->at("tier"), w.at("tier")) << at;
        }
        EXPECT_EQ(summary(out).at(0).stain.at(12), summary(alone).at(0).stain.at(12)); // by area
    }
}

// What the measurement finds wrong with a picture reaches the error stream, and the row says
// whether the sizes followed a pixel size.
TEST_F(StainBatch, TheRunSaysAWrongWhiteOrStainSetAndHowSizesWereTaken)
{
    const PixelBuffer yellow = RenderStains(
        200, 200, {250, 232, 206}, {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector},
        [](int x, int y) { return Amounts{std::hypot(x - 100, y - 100) < 12 ? 0.45 : 0.0, 0.0, 0}; }, 2.0, 6);
    const std::string yellowFile = folder.file("yellow.bmp");
    ASSERT_TRUE(ImageFromBuffer(yellow).save(QString::fromStdString(yellowFile), "BMP"));
    const StainSet he = *FindStainPreset("H-E");
    const PixelBuffer stroma = RenderStains(
        200, 200, {250, 250, 248}, {he.stains[0].vector, he.stains[1].vector},
        [](int x, int y) { return Amounts{0.03, 0.2 + 0.15 * std::sin(x * 0.2) * std::cos(y * 0.13), 0}; }, 2.0, 4);
    const std::string stromaFile = folder.file("stroma.bmp");
    ASSERT_TRUE(ImageFromBuffer(stroma).save(QString::fromStdString(stromaFile), "BMP"));

    std::string err;
    const std::string out = folder.file("out");
    run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--pixel-size", "0.5", "--out", out, yellowFile,
         stromaFile, picture},
        &err);
    EXPECT_NE(err.find("tintara-batch: warning: " + yellowFile + ": the glass of the picture is 250,232,206 but the "
                       "white used is 255,255,255"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("--white auto measures each picture against its own glass"), std::string::npos) << err;
    EXPECT_NE(err.find("tintara-batch: warning: " + stromaFile + ": the colours do not fit H-DAB"), std::string::npos)
        << err;
    EXPECT_NE(err.find("the picture looks like H-E"), std::string::npos) << err;
    EXPECT_EQ(err.find(picture + ": the"), std::string::npos) << "nothing wrong with the drawn scene: " << err;
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 3u);
    for (const SummaryRow& row : rows)
        EXPECT_EQ(row.stain.at(0), "H-DAB") << row.file << ": measured at 0.5 micrometres per pixel";

    // Against the picture's own white, nothing is said of it.
    const std::string own = folder.file("own");
    run({"--quiet", "--method-setup", method, "--targets", "nuclei", "--white", "auto", "--out", own, yellowFile},
        &err);
    EXPECT_EQ(err.find("the glass of the picture"), std::string::npos) << err;
    EXPECT_EQ(summary(own).at(0).stain.at(0), "H-DAB; sizes in pixels");
}

// --compartment membrane measures each cell's membrane on a drawn picture of packed cells: the
// nuclei table gains its membrane columns, the tiers are the membrane classes and the summary
// names the compartment.
TEST_F(StainBatch, TheMembraneCompartmentListsEachCellsMembrane)
{
    MembraneSceneOptions options;
    options.blur = 1;
    const MembraneScene cells = MakeMembraneScene(options);
    const std::string membranes = folder.file("membranes.bmp");
    ASSERT_TRUE(ImageFromBuffer(cells.picture).save(QString::fromStdString(membranes), "BMP"));
    // The method file's own compartment is another; the option replaces it.
    const std::string membraneMethod = folder.file("membrane.ini");
    std::filesystem::copy_file(method, membraneMethod);
    StainSetup setup = MembraneSceneSetup();
    setup.compartment = StainCompartment::CellMean;
    std::string error;
    ASSERT_TRUE(WriteStainSetup(setup, membraneMethod, error)) << error;
    const std::string out = folder.file("membrane-out");
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", membraneMethod, "--targets", "random:5", "--compartment", "membrane",
                   "--out", out, membranes},
                  &err),
              0)
        << err;
    const Table nuclei = readTable(out + "/membranes.nuclei.csv");
    EXPECT_EQ(joined(nuclei.header), "id,x,y,area_px,hematoxylin_od,dab_od,residual_od,cell_dab_od,cytoplasm_dab_od,"
                                     "dab_od_max,tier,membrane_od,membrane_completeness,membrane_class");
    int inner = 0, right = 0;
    for (const auto& row : nuclei.rows) {
        NucleusValues v;
        v.x = number(row.at("x"));
        v.y = number(row.at("y"));
        const int truth = TrueCellOfNuclei(cells, {v}).front();
        if (truth < 0 || !cells.inner(cells.cells[static_cast<size_t>(truth)]))
            continue;
        ++inner;
        const MembraneClass drawn = cells.cells[static_cast<size_t>(truth)].membraneClass;
        right += row.at("membrane_class") == MembraneClassName(drawn) &&
                 row.at("tier") == std::to_string(static_cast<int>(drawn));
    }
    EXPECT_GT(inner, 150);
    EXPECT_GE(right, inner * 9 / 10) << right << " of " << inner;
    const std::vector<SummaryRow> rows = summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stain.at(1), "membrane");
}
