// The SHA-256 a run records of each picture is that of the bytes it analysed: a file replaced or
// written to during its analysis is refused, never certified; and a file of hundreds of gigabytes
// that holds almost nothing (a sparse one) is judged by what it holds and leaves its hash at a stop.
#include "io/batch/batch_runner.h"
#include "io/batch/run_record.h"
#include "io/slide/slide_file.h"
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
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

class PictureHash : public ::testing::Test {
protected:
    TempFolder dir;
    std::string method, out;

    void SetUp() override
    {
        method = dir.file("method.ini");
        ASSERT_TRUE(WriteSortSetupFile(method, tintara::testing::RedBlueSetup()));
        out = dir.file("out");
    }
    void TearDown() override { SetBatchStepHook({}); }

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

    int run(const std::vector<std::string>& pictures, std::string* err = nullptr, const BatchStopRequest& stop = {})
    {
        std::vector<std::string> args = {"--method-setup", method, "--targets", "random:30", "--jobs", "1",
                                         "--quiet",        "--out",  out};
        args.insert(args.end(), pictures.begin(), pictures.end());
        std::ostringstream o, e;
        const int status = RunBatchCommandLine(args, o, e, stop);
        if (err)
            *err = e.str();
        return status;
    }

    QJsonObject lastRun() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(TempFolder::read(out + "/run.json")))
            .object()["runs"]
            .toArray()
            .last()
            .toObject();
    }
};

// The picture's file is replaced (another moved over it, as mv does) or written to once it has
// been analysed and before it is hashed: the picture fails, nothing of it is kept and the record
// certifies no file. Left alone, the hash is that of the file.
TEST_F(PictureHash, AFileChangedDuringItsAnalysisIsRefused)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> change; // nothing: left alone
    } cases[] = {
        {"left alone", {}},
        {"another file moved over it",
         [this](const std::string& file) { ASSERT_EQ(std::rename(picture("other.bmp", 1).c_str(), file.c_str()), 0); }},
        {"written to in place", [](const std::string& file) {
             const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "x", 1), 1);
             ::close(fd);
         }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        const std::string a = picture("a.bmp", 8);
        const std::string analysed = TempFolder::read(a);
        SetBatchStepHook([&](const std::string& step, const std::string& what) {
            if (step == "analysed" && what == a && c.change)
                c.change(a);
        });
        std::string err;
        const int status = run({a}, &err);
        SetBatchStepHook({});
        const QJsonObject entry = lastRun()["pictures"].toArray()[0].toObject();
        std::vector<std::vector<std::string>> table;
        SplitCsv(TempFolder::read(out + "/summary.csv"), table);
        const auto errorAt = static_cast<size_t>(std::find(table[0].begin(), table[0].end(), "error") - table[0].begin());
        if (!c.change) {
            EXPECT_EQ(status, kBatchAllAnalysed) << err;
            EXPECT_EQ(entry["sha256"].toString().toStdString(), Sha256OfBytes(analysed));
            EXPECT_TRUE(fs::exists(out + "/a.results.txt"));
            continue;
        }
        EXPECT_EQ(status, kBatchSomeFailed);
        EXPECT_NE(err.find(a + ": the file changed while it was analysed"), std::string::npos) << err;
        EXPECT_TRUE(entry["sha256"].isNull());
        EXPECT_NE(entry["error"].toString().toStdString().find("changed while it was analysed"), std::string::npos);
        EXPECT_NE(table[1][errorAt].find("changed while it was analysed"), std::string::npos);
        for (const char* suffix : {".results.txt", ".html", ".targets.csv"})
            EXPECT_FALSE(fs::exists(out + std::string("/a") + suffix)) << suffix;
    }
}

// A slide file of a nominal 20 GB whose blocks were never written: the pixels it claims are set
// against the bytes it holds, so it is refused at once, and a stop asked for while it is hashed
// ends the hashing within a few megabytes.
TEST_F(PictureHash, ASparseFileIsJudgedByWhatItHoldsAndItsHashingStopsWhenAsked)
{
    const std::string sparse = dir.file("huge.svs");
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{20} << 30), 0);
        ::close(fd);
    }
    EXPECT_LT(SlideFileBytes(sparse), uint64_t{1} << 20);
    // 100,000 x 100,000 pixels in 20 GB would pass; in what it holds it is a header over nothing.
    EXPECT_NE(ImplausibleSlide(sparse, 100000, 100000).find("pixels a byte"), std::string::npos);
    EXPECT_EQ(ImplausibleSlide(picture("small.bmp", 3), 10, 10), "");

    int asked = 0;
    EXPECT_EQ(FileSha256(sparse, [&] { return ++asked >= 2; }), std::nullopt);
    EXPECT_EQ(asked, 2) << "asked every few megabytes, and left at the answer";

    // In a run: the stop asked for while the slide is hashed leaves it, and the run ends as
    // stopped; the record says it was not hashed.
    int takes = 0;
    std::string err;
    const int status = run({sparse}, &err, [&] { return ++takes > 1 ? SIGINT : 0; });
    EXPECT_EQ(status, 128 + SIGINT) << err;
    EXPECT_TRUE(lastRun()["pictures"].toArray()[0].toObject()["sha256"].isNull());
}

} // namespace
