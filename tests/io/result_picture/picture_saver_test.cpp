/*
 * Tests how PictureSaver asks for a path through a faked save dialog, writes the picture or its
 * annotated copy, and records where it went in the settings store. The fixture swaps in a memory
 * settings store, points the temp and program paths at test-owned folders, and makes a grey
 * picture. Each test queues dialog answers, or none, calls the saver, then checks the dialog
 * requests, the files on disk, the stored keys and the notices or errors shown. Hooks count
 * zoom-window minimising and fix the clock, so proposed names are predictable.
 */
#include "io/result_picture/picture_saver.h"
#include "io/program/program_services.h"

#include "core/result_picture/picture_save_names.h"
#include "core/base/settings_store.h"
#include "support/scoped_fake_notices.h"
#include "support/temp_folder.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::ScopedFakeNotices;
using tintara::testing::TempFolder;

namespace {

class PictureSaverTest : public ::testing::Test {
protected:
    PictureSaverTest()
    {
        // The previous store is kept so the destructor can put it back; without that, later tests
        // would read this fixture's memory store after it is gone.
        previousStore_ = setSettingsStore(&store);
        state.paths.TempPath = temp.path().string();
        state.paths.ProgramPath = programFolder.path().string();
        picture.fill(qRgb(128, 128, 128));
        // A 40-pixel line from x 240 to 279 on row 150, so the picture is not one flat colour.
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x + 240, 150, qRgb(200, 30, 60));
    }
    ~PictureSaverTest() override { setSettingsStore(previousStore_); }

    // Each call builds a fresh saver sharing this fixture's state, counter and fixed clock, so
    // tests can call it several times and compare the totals.
    PictureSaver saver()
    {
        PictureSaver::Hooks hooks;
        hooks.minimiseZoomWindow = [this] { ++zoomMinimised; };
        hooks.now = [] { return QDateTime(QDate(2024, 12, 12), QTime(15, 30, 5)); };
        return PictureSaver(hooks, state);
    }

    MemorySettingsStore store;
    AppState state;
    TempFolder temp, programFolder, target;
    // With no answer queued the fake dialog is cancelled, which is what the cancel tests rely on.
    ScopedFakeNotices dialogs;
    QImage picture{300, 200, QImage::Format_RGB32};
    int zoomMinimised = 0;

private:
    SettingsStore* previousStore_ = nullptr;
};

// No answer is queued, so the dialog cancels: no file, no notice, and not even a new key in the
// store.
TEST_F(PictureSaverTest, CancelWritesAndShowsNothing)
{
    store.setDia("cdSaveMainPicSetting", target.file("old.jpg"));
    store.setDia("cdSaveMainPicIndexSetting", "2");
    const size_t before = store.size();
    EXPECT_FALSE(saver().SavePictureBmp(kSavePlain, picture));
    EXPECT_EQ(target.entryCount(), 0u);
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(store.size(), before);
    EXPECT_EQ(store.dia("cdSaveMainPicSetting"), target.file("old.jpg"));
    EXPECT_EQ(store.dia("cdSaveMainPicIndexSetting"), "2");
    EXPECT_EQ(zoomMinimised, 0);
}

// The proposal is "untitled" in the folder of the last plain save, and the remembered filter index
// is passed on unchanged.
TEST_F(PictureSaverTest, DialogStartsWhereTheLastSaveOfItsKindWent)
{
    store.setDia("cdSaveMainPicSetting", target.file("old.gif"));
    store.setDia("cdSaveMainPicIndexSetting", "3");
    saver().SavePictureBmp(kSavePlain, picture);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].initialPath, target.file("untitled"));
    EXPECT_EQ(dialogs.saveRequests[0].filterIndex, 3);
    // Description and pattern pairs separated by "|", with a trailing "|"; the indices count from
    // 1, BMP being 1.
    EXPECT_EQ(dialogs.saveRequests[0].filter,
              "Bitmaps (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|PNG Files (*.png)|*.png|"
              "TIFF Files (*.tif)|*.tif|");

    // The first annotated save starts in the program folder with BMP, and remembers that at once.
    saver().SavePictureBmp(kSaveAnnotated, picture);
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    const std::string start = dialogs.saveRequests[1].initialPath;
    EXPECT_EQ(start.rfind(state.paths.ProgramPath + "/", 0), 0u) << start;
    // The fixed clock of the hook makes the end of the proposed name checkable.
    EXPECT_EQ(start.substr(start.size() - 5), "D1530");
    EXPECT_EQ(dialogs.saveRequests[1].filterIndex, 1);
    // The annotated save has its own keys, written when the dialog opens, so they are set even
    // though this dialog was cancelled.
    EXPECT_EQ(store.dia("cdSaveAsDirResSetting"), state.paths.ProgramPath);
    EXPECT_EQ(store.dia("cdSaveAsIndexSetting"), "1");
}

// The result of a picture file is proposed beside it, named after it, whatever folder the last
// result went to; the plain save and a picture that is no file keep the remembered folder.
TEST_F(PictureSaverTest, AResultIsProposedBesideItsPictureUnderItsName)
{
    // The remembered folder is the program folder; the picture path hook must override it for
    // annotated saves.
    store.setDia("cdSaveAsDirResSetting", programFolder.file("older.bmp"));
    store.setDia("cdSaveAsIndexSetting", "2");
    std::string picturePath = target.file("slide 7.tumour.jpg");
    PictureSaver::Hooks hooks;
    hooks.picturePath = [&] { return picturePath; };
    PictureSaver withPicture(hooks, state);
    withPicture.SavePictureBmp(kSaveAnnotated, picture);
    withPicture.SavePictureBmp(kSavePlain, picture);
    picturePath.clear();
    withPicture.SavePictureBmp(kSaveAnnotated, picture);
    ASSERT_EQ(dialogs.saveRequests.size(), 3u);
    // Only the last extension is dropped: "slide 7.tumour.jpg" gives "slide 7.tumour-result",
    // while the remembered filter index 2 is kept.
    EXPECT_EQ(dialogs.saveRequests[0].initialPath, target.file("slide 7.tumour-result"));
    EXPECT_EQ(dialogs.saveRequests[0].filterIndex, 2);
    // The plain save does not start beside the picture.
    EXPECT_EQ(dialogs.saveRequests[1].initialPath.rfind(target.path().string(), 0), std::string::npos);
    // With an empty picture path the annotated save falls back to the remembered program folder.
    EXPECT_EQ(dialogs.saveRequests[2].initialPath.rfind(programFolder.path().string() + "/", 0), 0u);
}

TEST_F(PictureSaverTest, EachFormatWritesOneFileAndRemembersIt)
{
    struct Case {
        int filter;
        const char* name;
        const char* written;
        QByteArray format;
    };
    const Case cases[] = {{kSaveBmp, "cells.bmp", "cells.bmp", "bmp"},
                          {kSaveJpeg, "cells.jpg", "cells.jpg", "jpeg"},
                          {kSaveGif, "cells.gif", "cells.gif", "gif"},
                          {kSavePng, "cells.png", "cells.png", "png"},
                          {kSaveTiff, "cells.tif", "cells.tif", "tiff"}};
    for (const Case& c : cases) {
        TempFolder tmpFolder; // a folder with "tmp" in its name is not touched by the naming
        const std::string folder = (tmpFolder.path() / "tmp").string();
        std::filesystem::create_directories(folder);
        // A queued answer is accepted, full path, filter index.
        dialogs.saveAnswers.push_back({true, folder + "/" + c.name, c.filter});
        dialogs.notices.clear();
        ASSERT_TRUE(saver().SavePictureBmp(kSaveAnnotated, picture)) << c.name;

        const std::string written = folder + "/" + c.written;
        // A fresh folder per case, so a count of exactly one entry proves no temporary or extra
        // file was left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
            << c.name;
        QImageReader reader(QString::fromStdString(written));
        EXPECT_EQ(reader.format(), c.format) << c.name;
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), picture.size()) << c.name;
        const QRgb grey = back.pixel(10, 10);
        EXPECT_NEAR(qRed(grey), 128, 3) << c.name;
        EXPECT_NEAR(qGreen(grey), 128, 3) << c.name;

        // The "Dir" key stores the full file path chosen, not only its folder.
        EXPECT_EQ(store.dia("cdSaveAsDirResSetting"), folder + "/" + c.name);
        EXPECT_EQ(store.dia("cdSaveAsIndexSetting"), std::to_string(c.filter));
        // A result picture is no slide to analyse: the recent pictures stay as they were.
        EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), "");
        EXPECT_EQ(dialogs.noticePrompts(), std::vector<std::string>{"Save picture complete"});
    }
    // One minimise per successful save; the cancel and failure tests expect none.
    EXPECT_EQ(zoomMinimised, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(PictureSaverTest, UsersFileUnderTheTemporaryNameIsKept)
{
    // A user file whose name is the chosen name plus "tmp" must survive a save of cells.jpg to the
    // same folder.
    const std::string keep = target.file("cellstmp.bmp");
    TempFolder::write(keep, "the user's own file");
    dialogs.saveAnswers.push_back({true, target.file("cells.jpg"), kSaveJpeg});
    ASSERT_TRUE(saver().SavePictureBmp(kSavePlain, picture));
    EXPECT_EQ(TempFolder::read(keep), "the user's own file");
    EXPECT_EQ(QImageReader(QString::fromStdString(target.file("cells.jpg"))).format(), "jpeg");
}

TEST_F(PictureSaverTest, FailedWriteIsReportedNotAnnouncedAsSaved)
{
    store.setDia("cdOpenAsFile1Setting", "/earlier.bmp");
    // Both filters fail into a folder that does not exist; each failure gives one error naming
    // SavePictureBmp.
    for (int filter : {kSaveBmp, kSaveGif}) {
        dialogs.saveAnswers.push_back({true, target.file("missing/cells.gif"), filter});
        EXPECT_FALSE(saver().SavePictureBmp(kSavePlain, picture));
    }
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_NE(dialogs.errors[0].find("SavePictureBmp"), std::string::npos);
    EXPECT_TRUE(dialogs.notices.empty());
    // A failed save leaves the recent pictures list as it was.
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), "/earlier.bmp");
    EXPECT_EQ(zoomMinimised, 0);
    EXPECT_EQ(target.entryCount(), 0u);
}

// SaveWorkFile writes the picture as is for a plain save, and for an annotated one draws the
// legend, the mark and a score box read from histosc.txt in the temp path.
TEST_F(PictureSaverTest, SaveWorkFileAnnotatesOnlyTheResultPicture)
{
    TargetTable table(state);
    ResultMarks marks(state);
    table.setTemplateDiameter(12);
    table.add(100, 150);
    marks.add(1, table.slot(1).left, table.slot(1).top, 12, ResultMarkFill(1));
    // One target of type index 1, the type-2 mark added above.
    state.TypeCounts = {0, 1, 0, 0, 0, 0, 0};
    // With this key set to "1" the score box is drawn, its frame ending at 230,101 as the
    // legend-and-score layout gives.
    store.setDia("cdCheckSaveHistoskore", "1");
    TempFolder::write(state.paths.TempPath + "/histosc.txt", " Positive:\t100%\r\n Score   :\t200\r\n");

    dialogs.saveAnswers.push_back({true, target.file("plain.bmp"), kSaveBmp});
    saver().SaveWorkFile(kSavePlain, picture, table, marks);
    const QImage plain(QString::fromStdString(target.file("plain.bmp")));
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.convertToFormat(QImage::Format_RGB32), picture);

    dialogs.saveAnswers.push_back({true, target.file("result.bmp"), kSaveBmp});
    saver().SaveWorkFile(kSaveAnnotated, picture, table, marks);
    const QImage result(QString::fromStdString(target.file("result.bmp")));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.pixel(10, 22), qRgb(0, 0, 0));    // legend box
    EXPECT_EQ(result.pixel(230, 101), qRgb(0, 0, 0));  // score box
    EXPECT_EQ(result.pixel(100, 150), qRgb(0, 0, 255)); // type-2 mark
    // Annotation goes onto a copy: the caller's picture stays grey.
    EXPECT_EQ(picture.pixel(100, 150), qRgb(128, 128, 128));
}

} // namespace

// The extension typed in the save dialog decides the format, whatever filter it remembered; a
// plain picture (no annotations) is a picture to analyse again and joins the recent pictures.
TEST_F(PictureSaverTest, TheTypedExtensionWinsAndOnlyPlainPicturesBecomeRecent)
{
    const std::string folder = target.path().string();
    // The typed ".bmp" overrides the GIF filter: a BMP file is written, no GIF, and the BMP index
    // is remembered.
    dialogs.saveAnswers.push_back({true, folder + "/result2.bmp", kSaveGif});
    ASSERT_TRUE(saver().SavePictureBmp(kSaveAnnotated, picture));
    EXPECT_EQ(QImageReader(QString::fromStdString(folder + "/result2.bmp")).format(), QByteArray("bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/result2.gif"));
    EXPECT_EQ(store.dia("cdSaveAsIndexSetting"), std::to_string(kSaveBmp));
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), "");

    // A plain save typed as ".jpg" is written as JPEG and becomes the first recent picture.
    dialogs.saveAnswers.push_back({true, folder + "/plain.jpg", kSaveBmp});
    ASSERT_TRUE(saver().SavePictureBmp(kSavePlain, picture));
    EXPECT_EQ(QImageReader(QString::fromStdString(folder + "/plain.jpg")).format(), QByteArray("jpeg"));
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), folder + "/plain.jpg");
}
