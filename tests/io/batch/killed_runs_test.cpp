// A run of tintara-batch killed outright at any point, or stopped at once: the next run into the
// folder finds every picture's row, files and record entry consistent, and the record says how each
// run ended. The kills are made by the run itself at chosen steps (in a process of its own).
#include "io/batch/batch_runner.h"
#include "io/batch/folder_lock.h"
#include "io/batch/stop_signals.h"
#include "core/analysis/batch_csv.h"
#include "core/base/sha256.h"
#include "io/picture/picture_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

QJsonArray runsOf(const std::string& path)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(TempFolder::read(path))).object().value("runs").toArray();
}

std::vector<std::vector<std::string>> tableOf(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    SplitCsv(TempFolder::read(path), rows);
    return rows;
}

std::string cellOf(const std::vector<std::vector<std::string>>& table, const std::string& file, const std::string& column)
{
    const auto& header = table.front();
    const auto at = static_cast<size_t>(std::find(header.begin(), header.end(), column) - header.begin());
    for (size_t k = 1; k < table.size(); ++k)
        if (table[k][0] == file)
            return at < table[k].size() ? table[k][at] : "<no such column>";
    return "<no row>";
}

// How a child process ended: its exit status, or 1000 + the signal that killed it.
int endOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class KilledRuns : public ::testing::Test {
protected:
    TempFolder dir;
    std::string method, out;

    void SetUp() override
    {
        method = dir.file("method.ini");
        ASSERT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
        out = dir.file("out");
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

    std::vector<std::string> args(const std::vector<std::string>& pictures, const std::string& targets = "random:30")
    {
        std::vector<std::string> a = {"--method-setup", method, "--targets", targets, "--annotate", "png",
                                      "--jobs",         "1",    "--quiet",   "--out", out};
        a.insert(a.end(), pictures.begin(), pictures.end());
        return a;
    }

    // Runs tintara-batch in a child process that kills itself outright (SIGKILL) at the count-th
    // time the step is reached; how the child ended.
    int killedAt(const std::vector<std::string>& arguments, const std::string& at, int count)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            int reached = 0;
            SetBatchStepHook([&](const std::string& step, const std::string&) {
                if (step == at && ++reached == count)
                    ::kill(::getpid(), SIGKILL);
            });
            std::ostringstream o, e;
            RunBatchCommandLine(arguments, o, e);
            ::_exit(0);
        }
        return endOf(child);
    }

    int run(const std::vector<std::string>& arguments, std::string* err = nullptr)
    {
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(arguments, o, e);
        if (err)
            *err = e.str();
        return status;
    }

    // Every picture with a good row has each of its files in place and the row is theirs (its
    // count of targets is the targets table's); every other has none; nothing half-written,
    // journal or note of a write is left.
    void expectConsistent(const std::vector<std::string>& pictures)
    {
        const auto table = tableOf(out + "/summary.csv");
        for (const std::string& p : pictures) {
            const std::string name = fs::path(p).stem().string();
            const bool good = cellOf(table, p, "error").empty();
            for (const char* suffix : {".results.txt", ".histosc.txt", ".html", ".targets.csv", ".annotated.png"})
                EXPECT_EQ(fs::exists(out + "/" + name + suffix), good) << name << suffix;
            if (!good)
                continue;
            std::vector<std::vector<std::string>> targets;
            SplitCsv(TempFolder::read(out + "/" + name + ".targets.csv"), targets);
            EXPECT_EQ(cellOf(table, p, "targets"), std::to_string(targets.size() - 1)) << name;
        }
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string file = entry.path().filename().string();
            EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
            EXPECT_EQ(file.find(".journal."), std::string::npos) << file;
            if (file.size() > 5 && file.substr(file.size() - 5) == ".lock")
                EXPECT_EQ(TempFolder::read(entry.path().string()), "") << file << " holds a note";
        }
    }
};

// Killed before its third picture: the next run puts the rows it had not written into the table and
// its entry, with the two pictures it finished and their hashes, into the record, saying it was killed.
TEST_F(KilledRuns, AKillBetweenPicturesLosesNoRowNoEntryAndNoFile)
{
    const std::vector<std::string> pictures = {picture("p1.bmp", 8), picture("p2.bmp", 3), picture("p3.bmp", 5)};
    ASSERT_EQ(killedAt(args(pictures), "analysed", 3), 1000 + SIGKILL);
    EXPECT_FALSE(fs::exists(out + "/run.json")) << "an entry is added when a run ends";

    std::string err;
    const std::string p4 = picture("p4.bmp", 6);
    ASSERT_EQ(run(args({p4}), &err), kBatchAllAnalysed) << err;
    EXPECT_NE(err.find("which was killed, is recorded in " + out + "/run.json with the 2 pictures it finished"),
              std::string::npos)
        << err;
    const QJsonArray runs = runsOf(out + "/run.json");
    ASSERT_EQ(runs.size(), 2);
    const QJsonObject killed = runs[0].toObject();
    EXPECT_TRUE(killed["finished"].isNull());
    EXPECT_TRUE(killed["exit_status"].isNull());
    const QJsonArray finished = killed["pictures"].toArray();
    ASSERT_EQ(finished.size(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(finished[k].toObject()["file"].toString().toStdString(), pictures[static_cast<size_t>(k)]);
        EXPECT_EQ(finished[k].toObject()["sha256"].toString().toStdString(),
                  Sha256OfBytes(TempFolder::read(pictures[static_cast<size_t>(k)])));
    }
    EXPECT_EQ(runs[1].toObject()["exit_status"].toInt(-1), 0);
    const auto table = tableOf(out + "/summary.csv");
    EXPECT_EQ(cellOf(table, pictures[2], "error"), "<no row>") << "never analysed, so never in the table";
    expectConsistent({pictures[0], pictures[1], pictures[2], p4});
}

// Killed while a picture's files are put in place (before the first, after the first, after all
// but the last), for a new picture and for one analysed before with other settings: the next run
// finishes putting them in place and puts the row that goes with them.
TEST_F(KilledRuns, AKillWhileFilesArePutInPlaceLeavesNoFileWithoutItsRow)
{
    const struct {
        const char* step;
        int count;
    } points[] = {{"journaled", 1}, {"in place", 1}, {"in place", 4}};
    for (const bool earlier : {false, true})
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(point.step) + " " + std::to_string(point.count) + (earlier ? ", analysed before" : ""));
            fs::remove_all(out);
            const std::string p = picture("p.bmp", 7);
            if (earlier)
                ASSERT_EQ(run(args({p}, "random:12")), kBatchAllAnalysed);
            ASSERT_EQ(killedAt(args({p}), point.step, point.count), 1000 + SIGKILL);
            std::string err;
            const std::string q = picture("q.bmp", 2);
            ASSERT_EQ(run(args({q}), &err), kBatchAllAnalysed) << err;
            expectConsistent({p, q});
            // The killed run's analysis (30 random targets, not 12) is the one in place.
            const auto table = tableOf(out + "/summary.csv");
            EXPECT_EQ(cellOf(table, p, "targets_source"), "random:30");
            EXPECT_EQ(cellOf(table, p, "error"), "");
            const QJsonArray runs = runsOf(out + "/run.json");
            ASSERT_EQ(runs.size(), earlier ? 3 : 2);
            EXPECT_EQ(runs[earlier ? 1 : 0].toObject()["pictures"].toArray().size(), 1);
        }
}

// Stopped at once by a second Ctrl-C while its second picture is analysed: the run's entry says
// when it ended and with what status, and holds the picture it finished, whose row is in the table.
TEST_F(KilledRuns, AStopAtOnceRecordsHowTheRunEnded)
{
    const std::vector<std::string> pictures = {picture("p1.bmp", 8), picture("p2.bmp", 3), picture("p3.bmp", 5)};
    const std::vector<std::string> arguments = args(pictures);
    const pid_t child = ::fork();
    if (child == 0) {
        InstallStopSignals();
        int reached = 0;
        SetBatchStepHook([&](const std::string& step, const std::string&) {
            if (step != "analysed" || ++reached != 2)
                return;
            ::kill(::getpid(), SIGINT);
            while (RequestedStopSignal() == 0)
                ::usleep(1000);
            ::kill(::getpid(), SIGINT);
            for (;;)
                ::pause(); // ended by the second signal
        });
        std::ostringstream o, e;
        RunBatchCommandLine(arguments, o, e, RequestedStopSignal);
        ::_exit(0);
    }
    ASSERT_EQ(endOf(child), 128 + SIGINT);
    const QJsonArray runs = runsOf(out + "/run.json");
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject entry = runs[0].toObject();
    EXPECT_FALSE(entry["finished"].toString().isEmpty());
    EXPECT_EQ(entry["exit_status"].toInt(-1), 128 + SIGINT);
    ASSERT_EQ(entry["pictures"].toArray().size(), 1);
    EXPECT_EQ(entry["pictures"].toArray()[0].toObject()["file"].toString().toStdString(), pictures[0]);
    const auto table = tableOf(out + "/summary.csv");
    EXPECT_EQ(cellOf(table, pictures[0], "error"), "");
    EXPECT_EQ(cellOf(table, pictures[1], "error"), "<no row>");
    std::string err;
    ASSERT_EQ(run(args({pictures[2]}), &err), kBatchAllAnalysed) << err;
    EXPECT_EQ(err.find("which was killed"), std::string::npos) << "nothing was left to recover: " << err;
    expectConsistent(pictures);
}

// A write into a shared file in place, cut short when its process is killed (here by the file size
// limit, which ends it in the middle of the write): the next process to take the lock puts the file
// back as it was, and the next run's row goes after whole rows.
TEST_F(KilledRuns, AWriteInPlaceCutShortIsUndoneByTheNextHolderOfTheLock)
{
    const std::string file = dir.file("table.csv");
    const std::string before = "name,file\r\nfirst,/a.bmp\r\n";
    TempFolder::write(file, before);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        FileLock lock(LockPathOf(file), file, {});
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(before.size() + 10000);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL); // the write beyond the limit ends the process
        lock.writeTail(file, info.st_dev, info.st_ino, before.size(), std::string(50000, 'x'));
        ::_exit(0);
    }
    ASSERT_EQ(endOf(child), 1000 + SIGXFSZ);
    EXPECT_EQ(fs::file_size(file), before.size() + 10000) << "the write was cut short";
    {
        const FileLock lock(LockPathOf(file), file, {});
        ASSERT_EQ(lock.error(), "");
    }
    EXPECT_EQ(TempFolder::read(file), before);
}

// The same in a real run: its row is appended to a table of many rows when the limit kills it, and
// the next run finds the table whole, with that row put back from the killed run's journal.
TEST_F(KilledRuns, ARowCutShortInTheTableIsUndoneAndPutBack)
{
    const std::string p1 = picture("p1.bmp", 8), p2 = picture("p2.bmp", 3);
    ASSERT_EQ(run(args({p1})), kBatchAllAnalysed);
    std::string table = TempFolder::read(out + "/summary.csv");
    const std::string row = table.substr(table.find("\r\n") + 2);
    for (int k = 0; k < 3000; ++k)
        table += "/old/o" + std::to_string(k) + ".bmp" + row.substr(row.find(','));
    TempFolder::write(out + "/summary.csv", table);
    const pid_t child = ::fork();
    if (child == 0) {
        // Room for the picture's files, and for a part of its row in the table, which is larger.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(table.size() + 20);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        std::ostringstream o, e;
        RunBatchCommandLine(args({p2}), o, e);
        ::_exit(0);
    }
    ASSERT_EQ(endOf(child), 1000 + SIGXFSZ);
    EXPECT_EQ(fs::file_size(out + "/summary.csv"), table.size() + 20);
    std::string err;
    ASSERT_EQ(run(args({p1}), &err), kBatchAllAnalysed) << err;
    const std::string after = TempFolder::read(out + "/summary.csv");
    EXPECT_EQ(after.substr(0, table.size()), table);
    const auto rows = tableOf(out + "/summary.csv");
    EXPECT_EQ(rows.size(), 3003u);
    EXPECT_EQ(cellOf(rows, p2, "error"), "");
    expectConsistent({p1, p2});
}

} // namespace
