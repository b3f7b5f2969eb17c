// The summary table and the files beside it under the conditions of a shared lab server: tables
// edited by hand or not ours, full disks, one picture named in several ways, a lock held by
// another run, links and the standard output, names a spreadsheet would run, and what a killed
// run leaves behind.
#include "io/batch/batch_runner.h"
#include "io/batch/summary_table.h"
#include "io/picture/picture_file.h"
#include "core/analysis/batch_csv.h"
#include "core/base/atomic_file.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "core/program/shared_procedures.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

class Upkeep : public ::testing::Test {
protected:
    TempFolder folder;
    std::string setup;

    void SetUp() override
    {
        SortSetup s;
        s.method = 3;
        s.borderText = "0.0";
        const ColorValue red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
        s.left[0] = s.right[0] = red;
        s.left[1] = s.right[1] = blue;
        s.leftValue[0] = s.rightValue[0] = formatReal(ReaderValue(red, 3, 0));
        s.leftValue[1] = s.rightValue[1] = formatReal(ReaderValue(blue, 3, 0));
        s.signs = {"+", "-", "-", "-", "-", "-"};
        s.weights = {"1", "3", "0", "0", "0", "0"};
        setup = file("method.ini");
        ASSERT_TRUE(WriteSortSetupFile(setup, s));
    }

    std::string file(const std::string& name) const { return folder.file(name); }

    // A small picture of red and blue discs.
    std::string picture(const std::string& name)
    {
        QImage image(140, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QPoint(20, 20), 9, 9);
        p.setBrush(Qt::blue);
        p.drawEllipse(QPoint(100, 20), 9, 9);
        p.end();
        const std::string path = file(name);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(WritePictureFile(image, QString::fromStdString(path), PictureFormat::Bmp));
        return path;
    }

    int run(std::vector<std::string> extra, std::string* err = nullptr, std::string* out = nullptr)
    {
        std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:4", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(args, o, e);
        if (err)
            *err = e.str();
        if (out)
            *out = o.str();
        return status;
    }

    // tintara-batch with the arguments as they are (merge, names).
    static int command(std::vector<std::string> args, std::string* err = nullptr, std::string* out = nullptr)
    {
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(args, o, e);
        if (err)
            *err = e.str();
        if (out)
            *out = o.str();
        return status;
    }

    // Every file of a folder, hidden ones too, with its bytes.
    static std::map<std::string, std::string> files(const std::string& dir)
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                all[entry.path().filename().string()] = TempFolder::read(entry.path().string());
        return all;
    }
};

// The cells of the lines of a table, quotes undone.
std::vector<std::vector<std::string>> table(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    SplitCsv(text, rows);
    return rows;
}

size_t column(const std::vector<std::string>& header, const std::string& name)
{
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// The working folder, given back when this goes (also when a check ends the test early).
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before_); }
    void change(const fs::path& folder) { fs::current_path(folder); }

private:
    fs::path before_;
};

// Writes fail once a file grows past limit bytes while this lives (as on a full disk).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = before_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

} // namespace

// A table the program did not write, or can no longer read, is never replaced: the run is refused
// before any picture, naming the file and the line, and the file stays byte for byte.
TEST_F(Upkeep, TablesThatAreNotOursOrDamagedAreRefusedAndLeftAsTheyAre)
{
    const std::string a = picture("a.bmp");
    const std::string out = file("out");
    ASSERT_EQ(run({"--out", out, a}), 0);
    const std::string ours = TempFolder::read(out + "/summary.csv");
    const std::string header = ours.substr(0, ours.find("\r\n") + 2);
    const std::string row = ours.substr(header.size());
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a user's own table", "name,phone\r\nann,123\r\n", "line 1 is no header"},
        {"a row cut short", header + row + row.substr(0, 40) + "\r\n", "line 3 has "},
        {"a quote never closed", header + row + "\"" + row, "line 3 opens a quote"},
        {"a column twice", header.substr(0, header.size() - 2) + ",file\r\n" + row, "names the column file twice"},
    };
    const std::string b = picture("b.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool named : {false, true}) {
            const std::string target = named ? file("mine.csv") : out + "/summary.csv";
            TempFolder::write(target, c.text);
            const auto before = files(out);
            std::string err;
            std::vector<std::string> args = {"--out", out, b};
            if (named)
                args.insert(args.end(), {"--summary", target});
            EXPECT_EQ(run(args, &err), 1);
            EXPECT_NE(err.find(target + " is not a summary table of tintara-batch: "), std::string::npos) << err;
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_NE(err.find("no picture was analysed"), std::string::npos) << err;
            EXPECT_EQ(TempFolder::read(target), c.text);
            EXPECT_EQ(files(out), before) << "nothing written beside it";
        }
    }
    // A merge into such a table refuses the same way.
    TempFolder::write(file("mine.csv"), "name,phone\r\nann,123\r\n");
    TempFolder::write(out + "/summary.csv", ours);
    std::string err;
    EXPECT_EQ(command({"merge", file("mine.csv"), out + "/summary.csv"}, &err), 1);
    EXPECT_NE(err.find(file("mine.csv") + " is not a summary table of tintara-batch: line 1"), std::string::npos) << err;
    EXPECT_EQ(TempFolder::read(file("mine.csv")), "name,phone\r\nann,123\r\n");
}

// Columns added in a spreadsheet (anywhere, even before a byte order mark's table) are carried
// through: kept where they stand, kept for the rows they belong to, empty for new rows.
TEST_F(Upkeep, ColumnsAddedByHandAreCarriedThrough)
{
    const std::string a = picture("a.bmp"), b = picture("b.bmp");
    const std::string out = file("out");
    ASSERT_EQ(run({"--out", out, a, b}), 0);
    auto rows = table(TempFolder::read(out + "/summary.csv"));
    ASSERT_EQ(rows.size(), 3u);
    // notes after targets, checked at the end; a's row edited, b's left.
    for (size_t k = 0; k < rows.size(); ++k) {
        rows[k].insert(rows[k].begin() + 3, k == 0 ? "notes" : k == 1 ? "good, clear" : "");
        rows[k].push_back(k == 0 ? "checked" : k == 1 ? "yes" : "");
    }
    std::string edited = "\xEF\xBB\xBF";
    for (const auto& r : rows) {
        for (size_t k = 0; k < r.size(); ++k)
            edited += (k ? "," : "") + CsvField(r[k]);
        edited += "\r\n";
    }
    TempFolder::write(out + "/summary.csv", edited);
    const std::string c = picture("c.bmp");
    std::string err;
    ASSERT_EQ(run({"--out", out, b, c}, &err), 0) << err;
    const std::string after = TempFolder::read(out + "/summary.csv");
    // a's row, not touched, is the very line the spreadsheet wrote.
    EXPECT_EQ(after.substr(0, after.find(CsvField(b))), edited.substr(0, edited.find(CsvField(b))));
    rows = table(after.substr(3));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][3], "notes");
    EXPECT_EQ(rows[0].back(), "checked");
    EXPECT_EQ(rows[1][3], "good, clear");
    EXPECT_EQ(rows[1].back(), "yes");
    EXPECT_EQ(rows[2][0], b);
    EXPECT_EQ(rows[3][0], c);
    EXPECT_EQ(rows[3][3], "");
    EXPECT_EQ(rows[3].back(), "");
    EXPECT_EQ(rows[3][column(rows[0], "targets")], rows[1][column(rows[0], "targets")]);
    EXPECT_EQ(rows[3][column(rows[0], "error")], "");

    // A merge of such tables carries them too.
    ASSERT_EQ(command({"merge", file("merged.csv"), out + "/summary.csv"}, &err), 0) << err;
    EXPECT_EQ(table(TempFolder::read(file("merged.csv")))[0], rows[0]);
}

// A re-run that cannot write its files (a full disk) keeps the earlier result, files and row,
// and says so; a picture without an earlier result fails as always.
TEST_F(Upkeep, AFailedRerunKeepsTheEarlierResult)
{
    const std::string a = picture("a.bmp");
    const std::string out = file("out");
    ASSERT_EQ(run({"--out", out, "--annotate", "bmp", a}), 0);
    const auto before = files(out);
    ASSERT_EQ(before.count("a.annotated.bmp"), 1u);
    const std::string b = picture("b.bmp");
    std::string err;
    {
        // Room for the table and the small files, not for the annotated picture.
        const FileSizeLimit full(before.at("a.annotated.bmp").size() / 2);
        EXPECT_EQ(run({"--out", out, "--annotate", "bmp", "--jobs", "1", a, b}, &err), 1);
    }
    EXPECT_NE(err.find(a + ": cannot write " + out + "/a.annotated.bmp"), std::string::npos) << err;
    EXPECT_NE(err.find("its earlier result is kept"), std::string::npos) << err;
    auto after = files(out);
    for (const auto& [name, bytes] : before)
        if (name != "summary.csv" && name != ".summary.csv.index" && name != ".names.csv" &&
            name != "run.json") { // the run is recorded
            EXPECT_TRUE(after[name] == bytes) << name << " changed";
        }
    const auto rows = table(after["summary.csv"]);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(table(before.at("summary.csv"))[1], rows[1]) << "a's row is the earlier one";
    EXPECT_NE(rows[2][column(rows[0], "error")], "") << "b had no earlier result: its row says why it failed";
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(name.rfind("b.", 0) != 0 && name.find(".tmp") == std::string::npos) << name << " left";
}

// A small file system of its own, where one may be mounted (as root), unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const char* size) : path_(path)
    {
        fs::create_directories(path);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// The same on a disk that is really full: the earlier result stays whole.
TEST_F(Upkeep, AReRunOnAFullDiskKeepsTheEarlierResult)
{
    const SmallDisk disk(file("disk"), "size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "no file system of its own can be mounted here (only root may)";
    const std::string a = picture("a.bmp");
    const std::string out = file("disk/out");
    std::string err;
    ASSERT_EQ(run({"--out", out, "--annotate", "bmp", a}, &err), 0) << err;
    const auto before = files(out);
    // Filled up, all but a few bytes.
    {
        std::ofstream filler(file("disk/filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    for (int k = 0; k < 64 && std::ofstream(file("disk/crumb" + std::to_string(k))).put('x').flush(); ++k) {
    }
    EXPECT_EQ(run({"--out", out, "--annotate", "bmp", a}, &err), 1);
    EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
    EXPECT_EQ(err.find("could not be written"), std::string::npos) << "the table was not touched: " << err;
    EXPECT_NE(err.find("its earlier result is kept"), std::string::npos) << err;
    const auto after = files(out);
    for (const auto& [name, bytes] : before)
        if (name != ".summary.csv.lock") {
            EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " changed";
        }
    // The run's entry could not be added to the record either: its journal keeps it for the next run.
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name) || name.rfind(".run.json.journal.", 0) == 0) << name << " left";
}

// When the table cannot be written the run says which rows are missing and fails; the files of
// the pictures it analysed are in place.
TEST_F(Upkeep, ARunThatCannotWriteItsTableSaysSo)
{
    const std::string out = file("out");
    const std::string a = picture("a.bmp"), b = picture("b.bmp");
    ASSERT_EQ(run({"--out", out, file("missing.bmp")}), 1);
    // A table longer than the files of a picture, so that only the table cannot grow.
    std::string big = TempFolder::read(out + "/summary.csv");
    const std::string row = big.substr(big.find("\r\n") + 2);
    for (int k = 0; k < 2000; ++k)
        big += CsvField(file("old" + std::to_string(k) + ".bmp")) + row.substr(row.find(','));
    TempFolder::write(out + "/summary.csv", big);
    std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:4", "--out", out, "--jobs", "1", a, b};
    std::ostringstream o, e;
    int status = 0;
    {
        const FileSizeLimit full(big.size());
        status = RunBatchCommandLine(args, o, e);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(TempFolder::read(out + "/summary.csv"), big);
    // The first row could not be written: the run stops before the next picture.
    EXPECT_NE(e.str().find("1 picture analysed, 0 failed"), std::string::npos) << e.str();
    EXPECT_NE(e.str().find("1 not started"), std::string::npos) << e.str();
    EXPECT_NE(e.str().find("the table " + out + "/summary.csv could not be written"), std::string::npos) << e.str();

    // The disk fills up once the first picture is under way: its files are written, no row is.
    TempFolder::write(out + "/summary.csv", big);
    std::optional<FileSizeLimit> full;
    int asked = 0;
    std::ostringstream o2, e2;
    status = RunBatchCommandLine(args, o2, e2, [&] {
        if (++asked == 2)
            full.emplace(big.size());
        return 0;
    });
    full.reset();
    EXPECT_EQ(status, 1) << e2.str();
    EXPECT_NE(e2.str().find("2 pictures analysed, 0 failed, in "), std::string::npos) << e2.str();
    EXPECT_NE(e2.str().find("; 1 row not written"), std::string::npos) << e2.str();
    EXPECT_NE(e2.str().find("1 row is missing from " + out + "/summary.csv"), std::string::npos) << e2.str();
    EXPECT_NE(e2.str().find("keeps them, and the next run on this machine that opens the table puts them there"),
              std::string::npos)
        << e2.str();
    EXPECT_TRUE(fs::exists(out + "/b.results.txt"));
    const auto rows = table(TempFolder::read(out + "/summary.csv"));
    EXPECT_EQ(rows.size(), 2003u) << "the first picture's row, written at once before the disk filled";
}

// A long run keeps its table in memory: written at once for the first picture, then at most
// about once a second and at the end, never once per picture.
TEST_F(Upkeep, TheTableIsWrittenInBatchesNotOncePerPicture)
{
    const std::string out = file("out");
    std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:4", "--quiet", "--jobs", "2",
                                     "--out", out};
    for (int k = 0; k < 300; ++k)
        args.push_back(file("gone/m" + std::to_string(k) + ".bmp"));
    std::set<std::tuple<ino_t, off_t, long>> versions; // each write replaces the table by a new file
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream o, e;
    EXPECT_EQ(RunBatchCommandLine(args, o, e, [&] {
                  struct stat info {};
                  if (::stat((out + "/summary.csv").c_str(), &info) == 0)
                      versions.insert({info.st_ino, info.st_size, info.st_mtim.tv_nsec});
                  return 0;
              }),
              1);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(versions.size(), 1u);
    EXPECT_LE(versions.size(), static_cast<size_t>(seconds.count()) + 2) << "in " << seconds.count() << " s";
    EXPECT_EQ(table(TempFolder::read(out + "/summary.csv")).size(), 301u);
}

// A run killed between two writes of its table loses no finished row: the next run into the
// folder puts the rows of its journal into the table.
TEST_F(Upkeep, TheRowsOfAKilledRunAreNotLost)
{
    const std::string out = file("out");
    std::vector<std::string> pictures;
    for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp"})
        pictures.push_back(picture(name));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:4", "--quiet", "--jobs", "1",
                                         "--out", out, pictures[0], pictures[1], pictures[2]};
        std::ostringstream o, e;
        int asked = 0;
        // Killed outright before the third picture, within a second of the first row written.
        RunBatchCommandLine(args, o, e, [&] {
            if (++asked == 3)
                ::kill(::getpid(), SIGKILL);
            return 0;
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto rows = table(TempFolder::read(out + "/summary.csv"));
    ASSERT_EQ(rows.size(), 2u) << "the first picture's row was written at once, the second's only journaled";
    EXPECT_EQ(rows[1][0], pictures[0]);

    std::string err;
    ASSERT_EQ(command({"--method-setup", setup, "--targets", "random:4", "--out", out, pictures[2]}, &err), 0) << err;
    EXPECT_NE(err.find("the rows of 1 run that ended before writing them are put into " + out + "/summary.csv"),
              std::string::npos)
        << err;
    rows = table(TempFolder::read(out + "/summary.csv"));
    ASSERT_EQ(rows.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k + 1][0], pictures[k]);
        EXPECT_EQ(rows[k + 1][column(rows[0], "error")], "") << rows[k + 1][column(rows[0], "error")];
    }
    for (const auto& [name, bytes] : files(out))
        EXPECT_EQ(name.find(".journal."), std::string::npos) << name << " left";
}

// Every spelling of one picture is one picture: one row, one set of files, its canonical path.
TEST_F(Upkeep, APictureIsOneFileWhateverItsSpelling)
{
    const std::string p = picture("pics/p001.bmp");
    const std::string canonical = fs::canonical(p).string();
    ASSERT_EQ(symlink((folder.path() / "pics").c_str(), file("shortcut").c_str()), 0);
    const std::string out = file("out");
    {
        WorkingFolder here(folder.path());
        std::string err;
        EXPECT_EQ(run({"--out", out, "pics/p001.bmp", "./pics/p001.bmp"}, &err), 0) << err;
        EXPECT_EQ(run({"--out", out, p, "shortcut//p001.bmp"}, &err), 0) << err;
        here.change(folder.path() / "pics");
        EXPECT_EQ(run({"--out", out, "p001.bmp", "../pics/./p001.bmp"}, &err), 0) << err;
    }
    const auto rows = table(TempFolder::read(out + "/summary.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], canonical);
    EXPECT_EQ(rows[1][column(rows[0], "name")], "p001");
    std::set<std::string> names;
    for (const auto& [name, bytes] : files(out))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".names.csv", ".run.json.lock", ".summary.csv.index", ".summary.csv.lock",
                                            "p001.histosc.txt", "p001.html", "p001.results.txt", "p001.targets.csv",
                                            "run.json", "summary.csv"}));
    EXPECT_EQ(table(TempFolder::read(out + "/p001.targets.csv"))[1].back(), canonical);
}

// A run waiting on the lock says who holds it after two seconds, and --lock-timeout ends the
// wait with an error; the lock file of a folder a group may write is one the group may lock.
TEST_F(Upkeep, AWaitOnTheLockIsNamedAndCanBeBounded)
{
    const std::string out = file("out");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0775), 0);
    fs::create_directories(out);
    ASSERT_EQ(::chmod(out.c_str(), 02775), 0);
    const mode_t mask = ::umask(022);
    const std::string a = picture("a.bmp");
    std::string err;
    ASSERT_EQ(run({"--out", out, a}, &err), 0) << err;
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat((out + "/.summary.csv.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0664u) << std::oct << (info.st_mode & 0777);

    // Held by a run that says who it is, and by a tool that does not.
    const int held = ::open((out + "/.summary.csv.lock").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const bool says : {true, false}) {
        ASSERT_EQ(::ftruncate(held, 0), 0);
        if (says) {
            ASSERT_EQ(::pwrite(held, "4242 labserver\n", 15, 0), 15);
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run({"--out", out, "--lock-timeout", "2.5", a}, &err), 1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_NE(err.find("waiting for the lock of " + out + "/summary.csv: " +
                           (says ? "process 4242 on labserver holds it" : "another process holds it")),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("gave up waiting for the lock of " + out + "/summary.csv after 2.5 s"), std::string::npos)
            << err;
    }
    // Let go while a run waits: it goes on.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        ::flock(held, LOCK_UN);
    });
    const std::string b = picture("b.bmp");
    EXPECT_EQ(run({"--out", out, b}, &err), 0) << err;
    release.join();
    ::close(held);
    EXPECT_NE(err.find("waiting for the lock"), std::string::npos) << err;
    EXPECT_EQ(table(TempFolder::read(out + "/summary.csv")).size(), 3u);
}

// A table named through a link is written where the link points, the link kept; one that points
// at no regular file is refused; "-" is the standard output.
TEST_F(Upkeep, NamedTablesFollowLinksAndDashIsTheStandardOutput)
{
    const std::string a = picture("a.bmp");
    fs::create_directories(file("shared"));
    ASSERT_EQ(symlink(file("shared/study.csv").c_str(), file("mine.csv").c_str()), 0);
    TempFolder::write(file("shared/study.csv"), "");
    std::string err, out;
    ASSERT_EQ(run({"--out", file("out"), "--summary", file("mine.csv"), a}, &err), 0) << err;
    EXPECT_TRUE(fs::is_symlink(file("mine.csv")));
    EXPECT_EQ(table(TempFolder::read(file("shared/study.csv"))).size(), 2u);
    EXPECT_TRUE(fs::exists(file("shared/.study.csv.lock")));

    ASSERT_EQ(symlink("/dev/null", file("null.csv").c_str()), 0);
    EXPECT_EQ(run({"--out", file("out"), "--summary", file("null.csv"), a}, &err), 1);
    EXPECT_NE(err.find("is a link to /dev/null, which is not a regular file"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_symlink(file("null.csv")));

    // A link planted as the lock file is never written through, and the run says why in words.
    fs::create_directories(file("planted"));
    ASSERT_EQ(symlink(file("shared/study.csv").c_str(), file("planted/.summary.csv.lock").c_str()), 0);
    const std::string study = TempFolder::read(file("shared/study.csv"));
    EXPECT_EQ(run({"--out", file("planted"), a}, &err), 1);
    EXPECT_NE(err.find("the lock file " + file("planted/.summary.csv.lock") + " is a symbolic link"), std::string::npos)
        << err;
    EXPECT_EQ(TempFolder::read(file("shared/study.csv")), study);

    const std::string b = picture("b.bmp");
    ASSERT_EQ(run({"--out", file("out2"), "--summary", "-", a, file("missing.bmp"), b}, &err, &out), 1);
    const auto rows = table(out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "file");
    EXPECT_EQ(rows[1][0], a);
    EXPECT_NE(rows[2][column(rows[0], "error")], "");
    EXPECT_EQ(rows[3][0], b);
    EXPECT_FALSE(fs::exists(file("out2/summary.csv")));
    EXPECT_FALSE(fs::exists("-"));

    ASSERT_EQ(command({"merge", "-", file("shared/study.csv")}, &err, &out), 0) << err;
    EXPECT_EQ(out, TempFolder::read(file("shared/study.csv")));
}

// A name is always the stem of the picture's files, so it finds them; text cells a spreadsheet
// would run are guarded alike, the error included.
TEST_F(Upkeep, NamesAreTheStemsOfTheFilesAndEveryTextCellIsGuarded)
{
    const std::string plus = picture("+ctrl.bmp"), minus = picture("-5.bmp");
    fs::create_directories(file("=1+2"));
    TempFolder::write(file("=1+2/bad.csv"), "x,y\n1,2\nthree,4\n");
    const std::string bad = picture("bad.bmp");
    const std::string out = file("out");
    {
        WorkingFolder here(folder.path());
        std::string err;
        EXPECT_EQ(run({"--out", out, plus, minus}, &err), 0) << err;
        EXPECT_EQ(run({"--out", out, "--targets", "=1+2/", bad}, &err), 1);
    }
    const std::string text = TempFolder::read(out + "/summary.csv");
    const auto rows = table(text);
    ASSERT_EQ(rows.size(), 4u);
    const size_t name = column(rows[0], "name");
    EXPECT_EQ(rows[1][name], "_+ctrl");
    EXPECT_EQ(rows[2][name], "_-5");
    for (const std::string n : {"_+ctrl", "_-5"})
        EXPECT_TRUE(fs::exists(out + "/" + n + ".results.txt")) << n;
    EXPECT_EQ(rows[3][column(rows[0], "targets_source")], "'=1+2/bad.csv");
    const std::string& error = rows[3][column(rows[0], "error")];
    EXPECT_EQ(error.rfind("'=1+2/bad.csv: line 3", 0), 0u) << error;
    // Read back, the guard is gone.
    std::vector<SummaryRow> back;
    ASSERT_TRUE(ParseSummaryCsv(text, back));
    EXPECT_EQ(back[2].error.rfind("=1+2/bad.csv: line 3", 0), 0u);
}

// Temporary files that a killed run left are removed by the next run into the folder, which finds
// its journal; those of a run still going are not.
TEST_F(Upkeep, TemporaryFilesOfKilledRunsAreRemoved)
{
    const std::string out = file("out");
    const std::string a = picture("p000.bmp");
    ASSERT_EQ(run({"--out", out, a}), 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string machine;
    for (const char* c = host; *c && machine.size() < 40; ++c)
        machine += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '-';
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string earlier = "p000.histosc.txt.tmpAb3xYz";
    const std::string killed = "p000.results.txt.tmp." + machine + "." + std::to_string(gone) + ".Qw12Er";
    const std::string alive = "p000.html.tmp." + machine + "." + std::to_string(::getpid()) + ".Zx98Cv";
    const std::string otherMachine = "p000.html.tmp.elsewhere." + std::to_string(gone) + ".Zx98Cv";
    const std::string mine = "notes.txt.tmpAb3xYz";
    for (const std::string& name : {earlier, killed, alive, otherMachine, mine})
        TempFolder::write(out + "/" + name, "partial");
    // A killed run leaves its journal beside the record, which tells the next run to look.
    TempFolder::write(out + "/.run.json.journal." + machine + "." + std::to_string(gone) + "-1", "");
    const std::string b = picture("p001.bmp");
    std::string err;
    ASSERT_EQ(run({"--out", out, b}, &err), 0) << err;
    EXPECT_FALSE(fs::exists(out + "/" + earlier));
    EXPECT_FALSE(fs::exists(out + "/" + killed));
    EXPECT_TRUE(fs::exists(out + "/" + alive));
    EXPECT_TRUE(fs::exists(out + "/" + otherMachine));
    EXPECT_TRUE(fs::exists(out + "/" + mine)) << "not a file of ours";
}

// The journal keeps rows with stain and pixel-size columns whole as well.
TEST_F(Upkeep, TheRowsOfAKilledRunWithStainsAndAPixelSizeAreNotLost)
{
    const std::string out = file("out");
    std::vector<std::string> pictures;
    for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp"})
        pictures.push_back(picture(name));
    const std::vector<std::string> options = {"--method-setup", setup, "--targets", "random:4", "--stains", "H-DAB",
                                              "--pixel-size", "0.5", "--quiet", "--jobs", "1", "--out", out};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::string> args = options;
        args.insert(args.end(), pictures.begin(), pictures.end());
        std::ostringstream o, e;
        int asked = 0;
        RunBatchCommandLine(args, o, e, [&] {
            if (++asked == 3)
                ::kill(::getpid(), SIGKILL);
            return 0;
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<std::string> args = options;
    args.push_back(pictures[2]);
    std::string err;
    ASSERT_EQ(command(args, &err), 0) << err;
    EXPECT_NE(err.find("the rows of 1 run that ended before writing them are put into"), std::string::npos) << err;
    std::vector<SummaryRow> rows;
    ASSERT_TRUE(ParseSummaryCsv(TempFolder::read(out + "/summary.csv"), rows));
    ASSERT_EQ(rows.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].file, pictures[k]);
        EXPECT_EQ(rows[k].error, "");
        EXPECT_EQ(rows[k].stain.at(0), "H-DAB");
        EXPECT_EQ(rows[k].calibration.at(0), "0.5");
    }
    for (const auto& [name, bytes] : files(out))
        EXPECT_EQ(name.find(".journal."), std::string::npos) << name << " left";
}
