// The permissions of the files a run writes: a file written again keeps its mode (a private result
// stays private), and a result file made read-only is the user's wish to keep it: the run refuses
// to replace it, naming it, unless --overwrite. Checked as root (who may write anything, so the
// decision rests on the modes) and, where the tests run as root, once more as an unprivileged user.
#include "io/batch/batch_runner.h"
#include "core/base/atomic_file.h"
#include "io/picture/picture_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class ResultPermissions : public ::testing::Test {
protected:
    TempFolder dir;
    std::string method, out;

    void SetUp() override
    {
        ::chmod(dir.path().c_str(), 0755);
        method = dir.file("method.ini");
        ASSERT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
        out = dir.file("out");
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
        ::chmod(file.c_str(), 0644);
        return file;
    }

    int run(std::vector<std::string> extra, std::string* err = nullptr)
    {
        std::vector<std::string> args = {"--method-setup", method, "--targets", "random:10", "--quiet",
                                         "--jobs",         "1",    "--report",  "--out",     out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(args, o, e);
        if (err)
            *err = e.str();
        return status;
    }
};

} // namespace

// Who may write a file, by its mode, owner and group: root whenever anyone may; another user by the
// owner's, the group's or the others' bit, whichever applies to it.
TEST(ResultPermissionsDecision, ReadOnlyIsDecidedByTheBitThatAppliesToTheUser)
{
    const uid_t me = 1000, other = 1001, root = 0;
    const gid_t mine = 100, extra = 200, foreign = 300;
    const struct {
        mode_t mode;
        uid_t owner;
        gid_t group;
        uid_t user;
        bool withheld;
    } cases[] = {
        {0644, me, mine, me, false},       {0444, me, mine, me, true},          {0600, me, mine, me, false},
        {0464, other, mine, me, false},    {0464, other, extra, me, false},     {0644, other, mine, me, true},
        {0646, other, foreign, me, false}, {0664, other, foreign, me, true},    {0444, other, mine, root, true},
        {0400, me, mine, root, true},      {0600, other, foreign, root, false}, {0004, me, mine, me, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WritingWithheld(c.mode, c.owner, c.group, c.user, mine, {extra}), c.withheld)
            << std::oct << c.mode << " owner " << std::dec << c.owner << " group " << c.group << " user " << c.user;
}

// A re-run writes every file again; each keeps the mode it had.
TEST_F(ResultPermissions, FilesWrittenAgainKeepTheirMode)
{
    const std::string a = picture("a.bmp");
    ASSERT_EQ(run({a}), kBatchAllAnalysed);
    const std::vector<std::string> files = {"summary.csv", "run.json", "a.results.txt", "a.html", "a.annotated.png",
                                            "a.targets.csv", "index.html", "a.thumb.png"};
    for (const std::string& f : files)
        ASSERT_EQ(::chmod((out + "/" + f).c_str(), 0600), 0) << f;
    ::chmod((out + "/a.html").c_str(), 0640);
    // A changed setup, so that the row is written again too.
    TempFolder::write(method, TempFolder::read(method) + "; changed\r\n");
    std::string err;
    ASSERT_EQ(run({a, picture("b.bmp")}, &err), kBatchAllAnalysed) << err;
    for (const std::string& f : files)
        EXPECT_EQ(modeOf(out + "/" + f), f == "a.html" ? 0640u : 0600u) << f;
    EXPECT_EQ(modeOf(out + "/b.results.txt"), NewFilePermissions()) << "a new file is made as usual";
}

// A read-only table refuses the run before any picture; a read-only result of a picture fails that
// picture, its earlier result kept whole; --overwrite replaces them, and they stay read-only.
TEST_F(ResultPermissions, ReadOnlyResultsAreKeptUnlessOverwriteIsGiven)
{
    const std::string a = picture("a.bmp");
    ASSERT_EQ(run({a}), kBatchAllAnalysed);
    TempFolder::write(method, TempFolder::read(method) + "; changed\r\n");

    ::chmod((out + "/summary.csv").c_str(), 0444);
    const std::string table = TempFolder::read(out + "/summary.csv");
    std::string err;
    EXPECT_EQ(run({a}, &err), kBatchSomeFailed);
    EXPECT_NE(err.find("the summary table " + out + "/summary.csv is read-only"), std::string::npos) << err;
    EXPECT_NE(err.find("no picture was analysed"), std::string::npos) << err;
    EXPECT_EQ(TempFolder::read(out + "/summary.csv"), table);
    ::chmod((out + "/summary.csv").c_str(), 0644);

    ::chmod((out + "/a.html").c_str(), 0444);
    const std::string report = TempFolder::read(out + "/a.html");
    const std::string results = TempFolder::read(out + "/a.results.txt");
    EXPECT_EQ(run({a}, &err), kBatchSomeFailed);
    EXPECT_NE(err.find(out + "/a.html is read-only, which keeps it as it is (--overwrite replaces it)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("its earlier result is kept"), std::string::npos) << err;
    EXPECT_EQ(TempFolder::read(out + "/a.html"), report);
    EXPECT_EQ(TempFolder::read(out + "/a.results.txt"), results);
    EXPECT_EQ(TempFolder::read(out + "/summary.csv"), table);

    ::chmod((out + "/summary.csv").c_str(), 0444);
    const auto inode = [](const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    };
    const ino_t reportBefore = inode(out + "/a.html");
    ASSERT_EQ(run({"--overwrite", a}, &err), kBatchAllAnalysed) << err;
    EXPECT_NE(inode(out + "/a.html"), reportBefore) << "written anew";
    EXPECT_NE(TempFolder::read(out + "/summary.csv"), table);
    EXPECT_EQ(modeOf(out + "/a.html"), 0444u);
    EXPECT_EQ(modeOf(out + "/summary.csv"), 0444u);
}

// The same as a user without root's privilege, for whom the modes are the operating system's own
// rule: run in a process of that user, in a folder of that user's.
TEST_F(ResultPermissions, AnUnprivilegedUserIsRefusedTheSame)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tests do not run as root, so they ran as an unprivileged user already";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    const std::string a = picture("a.bmp");
    fs::create_directories(out);
    ASSERT_EQ(::chown(out.c_str(), nobody, nogroup), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)
            ::_exit(90);
        std::string err;
        if (run({a}, &err) != kBatchAllAnalysed)
            ::_exit(91);
        ::chmod((out + "/a.html").c_str(), 0444);
        ::chmod((out + "/summary.csv").c_str(), 0640);
        TempFolder::write(out + "/changed.ini", TempFolder::read(method) + "; changed\r\n");
        method = out + "/changed.ini";
        const int refused = run({a}, &err);
        const bool named = err.find("a.html is read-only") != std::string::npos;
        const bool kept = modeOf(out + "/summary.csv") == 0640;
        ::_exit(refused == kBatchSomeFailed && named && kept ? 0 : 92);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90: no such user; 91: the first run failed; 92: not refused as it should be";
}
