// What a run of tintara-batch records of itself: run.json beside its results, and the setup's
// hash in every summary row, so that a result can be traced to the setup and pictures that made it.
#include "io/batch/batch_runner.h"
#include "io/batch/run_record.h"
#include "io/batch/summary_table.h"
#include "core/analysis/batch_csv.h"
#include "core/base/version.h"
#include "io/picture/picture_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <sys/stat.h>
#include <regex>
#include <sstream>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hash as another tool computes it, not through the code under test.
std::string sha256Of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

QJsonArray runsOf(const std::string& path)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(readAll(path)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object().value("runs").toArray();
}

std::vector<std::vector<std::string>> tableOf(const std::string& path)
{
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(SplitCsv(readAll(path), records));
    return records;
}

std::string cell(const std::vector<std::vector<std::string>>& table, size_t row, const std::string& column)
{
    const auto& header = table.front();
    const auto at = std::find(header.begin(), header.end(), column);
    if (at == header.end() || row >= table.size())
        return "<none>";
    return table[row][static_cast<size_t>(at - header.begin())];
}

class RunRecordTest : public ::testing::Test {
protected:
    TempFolder dir;

    std::string setup()
    {
        const std::string file = dir.file("method.ini");
        EXPECT_TRUE(WriteSortSetupFile(file, tintara::testing::RedBlueSetup()));
        return file;
    }

    std::string picture(const std::string& name, int reds)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 12; ++k) {
            p.setBrush(k < reds ? QColor(200, 40, 35) : QColor(20, 30, 160));
            p.drawEllipse(QPoint(10 + 20 * (k % 6), 20 + 40 * (k / 6)), 9, 9);
        }
        p.end();
        const std::string file = dir.file(name);
        EXPECT_TRUE(WritePictureFile(image, QString::fromStdString(file), PictureFormat::Bmp));
        return file;
    }

    int run(const std::vector<std::string>& args, std::string* errText = nullptr)
    {
        std::ostringstream out, err;
        const int status = RunBatchCommandLine(args, out, err);
        if (errText)
            *errText = err.str();
        return status;
    }
};

} // namespace

TEST_F(RunRecordTest, RecordsVersionCommandLineSetupAndEachPicturesHash)
{
    const std::string method = setup();
    const std::string a = picture("a.bmp", 8), b = picture("b.bmp", 2);
    const std::string out = dir.file("out");
    const std::vector<std::string> args = {"--method-setup", method, "--targets", "random:30", "--jobs", "2",
                                           "--out",          out,    a,           b};
    ASSERT_EQ(run(args), kBatchAllAnalysed);

    const QJsonArray runs = runsOf(out + "/run.json");
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject entry = runs[0].toObject();
    EXPECT_EQ(entry["version"].toString().toStdString(), VersionNumber());
    EXPECT_EQ(entry["program"].toString(), "tintara-batch");
    // The command line as a list: a word with a space stays one word.
    QJsonArray expected{"tintara-batch"};
    for (const std::string& word : args)
        expected.append(QString::fromStdString(word));
    EXPECT_EQ(entry["command_line"].toArray(), expected);
    EXPECT_TRUE(std::regex_match(entry["started"].toString().toStdString(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << entry["started"].toString().toStdString();
    EXPECT_TRUE(std::regex_match(entry["finished"].toString().toStdString(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(entry["exit_status"].toInt(-1), 0);

    const std::string setupBytes = readAll(method);
    const QJsonArray setups = entry["setup_files"].toArray();
    ASSERT_EQ(setups.size(), 1);
    EXPECT_EQ(setups[0].toObject()["role"].toString(), "method setup");
    EXPECT_EQ(setups[0].toObject()["path"].toString().toStdString(), method);
    EXPECT_EQ(setups[0].toObject()["contents"].toString().toStdString(), setupBytes);
    EXPECT_EQ(setups[0].toObject()["sha256"].toString().toStdString(), sha256Of(setupBytes));
    EXPECT_EQ(entry["setup_sha256"].toString().toStdString(), sha256Of(setupBytes));

    // The pictures in the order given, however they finished, each with its file's hash.
    const QJsonArray pictures = entry["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    const std::string files[] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const QJsonObject p = pictures[k].toObject();
        EXPECT_EQ(p["file"].toString().toStdString(), CanonicalPicturePath(files[k]));
        EXPECT_EQ(p["sha256"].toString().toStdString(), sha256Of(readAll(files[k])));
        EXPECT_TRUE(p.contains("pixel_size_um") && p["pixel_size_um"].isNull());
        EXPECT_EQ(p["error"].toString(), "");
    }

    // Every row carries the setup's hash, in the last column.
    const auto table = tableOf(out + "/summary.csv");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.front().back(), "setup_sha256");
    EXPECT_EQ(cell(table, 1, "setup_sha256"), sha256Of(setupBytes));
    EXPECT_EQ(cell(table, 2, "setup_sha256"), sha256Of(setupBytes));
}

// A pixel size given (or read from the picture) is the one recorded for each picture, and the
// summary's pixel-size columns come before the setup's hash, which stays last.
TEST_F(RunRecordTest, ThePixelSizeUsedIsRecordedAndTheHashStaysLast)
{
    const std::string method = setup();
    const std::string a = picture("a.bmp", 8);
    const std::string out = dir.file("out");
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--pixel-size", "0.25", "--out", out, a}),
              kBatchAllAnalysed);

    const QJsonArray pictures = runsOf(out + "/run.json")[0].toObject()["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_DOUBLE_EQ(pictures[0].toObject()["pixel_size_um"].toDouble(-1), 0.25);

    const auto table = tableOf(out + "/summary.csv");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.front().back(), "setup_sha256");
    EXPECT_EQ(cell(table, 1, "pixel_size_um"), "0.25");
    EXPECT_EQ(cell(table, 1, "setup_sha256"), sha256Of(readAll(method)));
}

TEST_F(RunRecordTest, ALaterRunIsAddedAndAChangedSetupShowsInTheRows)
{
    const std::string method = setup();
    const std::string a = picture("a.bmp", 8), b = picture("b.bmp", 2), bad = dir.file("bad.bmp");
    TempFolder::write(bad, "BM not a picture");
    const std::string out = dir.file("out");
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, a}), kBatchAllAnalysed);
    const QJsonObject first = runsOf(out + "/run.json")[0].toObject();
    const std::string before = sha256Of(readAll(method));

    // The setup changes by one comment line: the rows of the next run show it.
    TempFolder::write(method, readAll(method) + "; changed\r\n");
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, b, bad}), kBatchSomeFailed);
    const QJsonArray runs = runsOf(out + "/run.json");
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].toObject(), first); // the earlier run's record as it was
    const QJsonObject second = runs[1].toObject();
    EXPECT_NE(second["id"], first["id"]);
    EXPECT_EQ(second["exit_status"].toInt(-1), kBatchSomeFailed);
    EXPECT_NE(second["setup_sha256"], first["setup_sha256"]);
    const QJsonArray pictures = second["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_FALSE(pictures[1].toObject()["error"].toString().isEmpty());

    const auto table = tableOf(out + "/summary.csv");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(cell(table, 1, "setup_sha256"), before);
    EXPECT_EQ(cell(table, 2, "setup_sha256"), sha256Of(readAll(method)));
    EXPECT_NE(cell(table, 1, "setup_sha256"), cell(table, 2, "setup_sha256"));
}

TEST_F(RunRecordTest, AFileOfThatNameThatIsNoRecordIsLeftAsItIs)
{
    const std::string method = setup();
    const std::string a = picture("a.bmp", 8);
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    for (const std::string& foreign : {std::string("{\"my\": \"notes\"}"), std::string("not json at all\n")}) {
        TempFolder::write(out + "/run.json", foreign);
        std::string err;
        ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, a}, &err), kBatchAllAnalysed);
        EXPECT_EQ(readAll(out + "/run.json"), foreign);
        EXPECT_NE(err.find("run.json is no record of runs"), std::string::npos) << err;
        // The run is recorded in a file of its own, which the warning names.
        const std::smatch found = [&] {
            std::smatch m;
            std::regex_search(err, m, std::regex(R"(recorded in (\S+\.json))"));
            return m;
        }();
        ASSERT_FALSE(found.empty()) << err;
        const QJsonArray runs = runsOf(found[1].str());
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].toObject()["pictures"].toArray().size(), 1);
        std::filesystem::remove(found[1].str());
    }
}

TEST_F(RunRecordTest, SetupFilesOfEveryKindAreRecordedAndTheirHashTakenTogether)
{
    const std::string method = setup();
    const std::string detect = dir.file("detect.ini");
    TempFolder::write(detect, "[AUTODETECT]\r\nkey=1\r\n");
    const std::string stains = dir.file("stains.ini");
    // Latin-1 text, as setups saved by older versions may hold: kept byte for byte in base64.
    TempFolder::write(stains, "[STAINS]\r\nname=H\xe4matoxylin\r\n");

    BatchOptions options;
    options.methodSetup = method;
    options.detectSetup = detect;
    options.stains = stains;
    std::vector<SetupFileRecord> files;
    ASSERT_EQ(ReadRunSetupFiles(options, files), "");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].role, "method setup");
    EXPECT_EQ(files[1].role, "detect setup");
    EXPECT_EQ(files[2].role, "stain setup");
    EXPECT_EQ(files[2].contents, readAll(stains));
    const std::string together = sha256Of(files[0].sha256 + "  method setup\n" + files[1].sha256 +
                                          "  detect setup\n" + files[2].sha256 + "  stain setup\n");
    EXPECT_EQ(RunSetupSha256(files), together);

    // A preset, estimate, or targets not detected read no further file; one file is its own hash.
    const struct {
        TargetSource targets;
        std::string stains;
        size_t count;
    } cases[] = {{TargetSource::Random, "H-DAB", 1}, {TargetSource::Detect, "estimate", 2},
                 {TargetSource::Random, "Estimate", 1}, {TargetSource::Nuclei, stains, 2}};
    for (const auto& c : cases) {
        options.targets = c.targets;
        options.stains = c.stains;
        ASSERT_EQ(ReadRunSetupFiles(options, files), "");
        EXPECT_EQ(files.size(), c.count) << c.stains;
    }
    options.targets = TargetSource::Random;
    options.stains.clear();
    ASSERT_EQ(ReadRunSetupFiles(options, files), "");
    EXPECT_EQ(RunSetupSha256(files), sha256Of(readAll(method)));

    options.methodSetup = dir.file("missing.ini");
    EXPECT_NE(ReadRunSetupFiles(options, files).find("missing.ini"), std::string::npos);
}

TEST_F(RunRecordTest, NonUtf8SetupContentsAreKeptInBase64)
{
    const std::string method = setup();
    // A comment in Latin-1 appended to a working setup.
    TempFolder::write(method, readAll(method) + "; F\xe4rbung\r\n");
    const std::string out = dir.file("out");
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, picture("a.bmp", 4)}),
              kBatchAllAnalysed);
    const QJsonObject file = runsOf(out + "/run.json")[0].toObject()["setup_files"].toArray()[0].toObject();
    EXPECT_FALSE(file.contains("contents"));
    EXPECT_EQ(QByteArray::fromBase64(file["contents_base64"].toString().toLatin1()).toStdString(), readAll(method));
}

TEST(RunRecordText, Utf8IsToldFromOtherBytes)
{
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain [SECTION]\r\nkey=1", true},
        {"H\xc3\xa4matoxylin \xe2\x80\x93 \xf0\x9f\x94\xac", true},
        {"H\xe4matoxylin", false},        // Latin-1
        {"\xc3", false},                  // cut short
        {"\xe2\x80", false},              // cut short
        {"\xc0\xaf", false},              // overlong
        {"\xed\xa0\x80", false},          // a surrogate
        {"\xf4\x90\x80\x80", false},      // beyond U+10FFFF
        {"ok\x80", false},                // a lone continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(UtcTimestamp(std::chrono::system_clock::time_point(std::chrono::seconds(1769851800))),
              "2026-01-31T09:30:00Z");
}

TEST_F(RunRecordTest, TablesOfEarlierVersionsKeepEveryRowAndGainTheColumnAtTheEnd)
{
    const std::string method = setup();
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    // A table as the version before wrote it, with a column a user added after error.
    const std::string earlier =
        "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,counted_twice,name,"
        "width,height,diameter,targets_source,method_setup,version,error,note\r\n"
        "/data/x.bmp,Red,10,5,5,0,0,0,0,0,50,50,0,0,0,0,50,50,0,x,100,80,12,random:10,m.ini,1.0.0,,kept\r\n"
        "/data/y.bmp,Red,10,2,8,0,0,0,0,0,20,80,0,0,0,0,20,20,0,y,100,80,12,random:10,m.ini,1.0.0,,\r\n";
    TempFolder::write(out + "/summary.csv", earlier);
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, picture("z.bmp", 6)}),
              kBatchAllAnalysed);
    const auto table = tableOf(out + "/summary.csv");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table.front().back(), "setup_sha256");
    EXPECT_EQ(cell(table, 1, "file"), "/data/x.bmp");
    EXPECT_EQ(cell(table, 1, "note"), "kept");
    EXPECT_EQ(cell(table, 1, "setup_sha256"), "");
    EXPECT_EQ(cell(table, 2, "file"), "/data/y.bmp");
    EXPECT_EQ(cell(table, 3, "setup_sha256"), sha256Of(readAll(method)));

    // The JSON lines carry it too, as text.
    std::ostringstream printed, err;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", method, "--targets", "random:30", "--out", out, "--json",
                                   picture("w.bmp", 3)},
                                  printed, err),
              kBatchAllAnalysed);
    EXPECT_NE(printed.str().find("\"setup_sha256\":\"" + sha256Of(readAll(method)) + "\"}"), std::string::npos)
        << printed.str();
}

// A record grown large over a study is never read whole nor written again: each picture of a run
// goes to the run's journal as it finishes, and the entry is added at the record's end, in place,
// once. Here the earlier record's middle is no JSON at all: only its opening and end are looked at.
TEST_F(RunRecordTest, EarlierRunsAreNeitherReadNorWrittenAgain)
{
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    const std::string earlier = "{\n    \"runs\": [\n        {\n            \"id\": \"earlier\",\n"
                                "            \"pictures\": [ this is not read ]\n        }\n    ]\n}\n";
    TempFolder::write(out + "/run.json", earlier);
    struct stat before {};
    ASSERT_EQ(::stat((out + "/run.json").c_str(), &before), 0);

    RunRecord record(out, {"tintara-batch", "--out", out}, {}, "");
    std::string note;
    ASSERT_EQ(record.open(note), "");
    EXPECT_EQ(note, "");
    for (size_t k = 0; k < 100; ++k) {
        SummaryRow row;
        row.file = "/pictures/picture" + std::to_string(k) + ".bmp";
        row.name = "picture" + std::to_string(k);
        ASSERT_EQ(record.add(k, row, std::string(64, 'a'), BatchOptions{}), "");
    }
    // While the run goes on the record is as it was; the journal holds a line per picture.
    EXPECT_EQ(readAll(out + "/run.json"), earlier);
    const std::string journal = readAll(record.journalPath());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 101) << "its opening line and one per picture";

    ASSERT_EQ(record.close(0), "");
    EXPECT_FALSE(std::filesystem::exists(record.journalPath()));
    const std::string after = readAll(out + "/run.json");
    // The same file, its earlier bytes as they were up to the end of the last entry.
    struct stat now {};
    ASSERT_EQ(::stat((out + "/run.json").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino);
    const size_t kept = earlier.rfind('}', earlier.rfind(']')) + 1;
    EXPECT_EQ(after.substr(0, kept), earlier.substr(0, kept));
    // What was added is this run's entry, as a JSON object of its own.
    const std::string added = after.substr(kept);
    ASSERT_EQ(added.substr(0, 2), ",\n");
    const std::string tail = "\n    ]\n}\n";
    ASSERT_EQ(added.substr(added.size() - tail.size()), tail);
    const QJsonObject entry =
        QJsonDocument::fromJson(QByteArray::fromStdString(added.substr(2, added.size() - 2 - tail.size()))).object();
    EXPECT_EQ(entry["exit_status"].toInt(-1), 0);
    EXPECT_EQ(entry["pictures"].toArray().size(), 100);
    EXPECT_EQ(entry["pictures"].toArray()[99].toObject()["name"].toString(), "picture99");
}

// Records of every shape a folder may hold: the entry goes where it should, and the file is a JSON
// document of the runs afterwards; one that is not a record is left as it is.
TEST_F(RunRecordTest, AnEntryIsAddedToRecordsOfEveryShape)
{
    const struct {
        const char* what;
        std::string text; // nothing: no file
        int runs;         // after the run; -1: left as it is
    } cases[] = {
        {"no record yet", "", 1},
        {"an empty file", "\n", 1},
        {"an empty list", "{\"runs\": []}", 1},
        {"one written without indentation", "{\"runs\":[{\"id\":\"a\"}]}", 2},
        {"one with blanks after its end", "{\n    \"runs\": [\n        {\"id\": \"a\"}\n    ]\n}\n\n\n", 2},
        {"a list of something else", "{\"runs\": [1, 2]}", -1},
        {"another key after the list", "{\"runs\": [{\"id\": \"a\"}], \"other\": 1}", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string out = folder.file("out");
        std::filesystem::create_directories(out);
        if (!c.text.empty())
            TempFolder::write(out + "/run.json", c.text);
        RunRecord record(out, {"tintara-batch"}, {}, "");
        std::string note;
        ASSERT_EQ(record.open(note), "");
        SummaryRow row;
        row.file = "/p.bmp";
        row.name = "p";
        ASSERT_EQ(record.add(0, row, std::nullopt, BatchOptions{}), "");
        ASSERT_EQ(record.close(0), "");
        if (c.runs < 0) {
            EXPECT_EQ(readAll(out + "/run.json"), c.text);
            EXPECT_NE(note.find("is no record of runs"), std::string::npos) << note;
            EXPECT_EQ(runsOf(record.recordPath()).size(), 1);
            continue;
        }
        const QJsonArray runs = runsOf(out + "/run.json");
        ASSERT_EQ(runs.size(), c.runs);
        EXPECT_EQ(runs.last().toObject()["pictures"].toArray()[0].toObject()["name"].toString(), "p");
    }
}

// A run.json that is a link is followed to the file it names, as --summary is, and that file gains
// the entry; a link to nothing a record could be is left, and the run recorded in a file of its own.
TEST_F(RunRecordTest, ARecordReachedThroughALinkIsFollowed)
{
    const std::string method = setup();
    const std::string a = picture("a.bmp", 8);
    const std::string out = dir.file("out"), shared = dir.file("shared");
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(shared);
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", shared, a}), kBatchAllAnalysed);
    std::filesystem::create_symlink(shared + "/run.json", out + "/run.json");
    std::string err;
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, a}, &err), kBatchAllAnalysed) << err;
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/run.json"));
    EXPECT_EQ(runsOf(shared + "/run.json").size(), 2);

    std::filesystem::remove(out + "/run.json");
    std::filesystem::create_symlink(shared, out + "/run.json"); // a folder
    ASSERT_EQ(run({"--method-setup", method, "--targets", "random:30", "--out", out, a}, &err), kBatchAllAnalysed);
    EXPECT_NE(err.find("run.json is a link to " + shared + ", which is not a regular file; this run is recorded in"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/run.json"));
    EXPECT_EQ(runsOf(shared + "/run.json").size(), 2);
}
