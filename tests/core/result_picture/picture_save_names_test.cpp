#include "core/result_picture/picture_save_names.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

TEST(ResultPictureFileName, DateWithoutDotsThenTimeDigits)
{
    EXPECT_EQ(ResultPictureFileName("12.12.2024", "15:30:00"), "12122024D1530");
    EXPECT_EQ(ResultPictureFileName("12/12/24", "15:30"), "121224D1530");
}

TEST(PlanPictureSave, BitmapUnderTheChosenNameOthersThroughATemporaryBitmap)
{
    struct Case {
        std::string chosen;
        int filter;
        std::string path, temp;
    };
    const Case cases[] = {
        {"/data/cells.bmp", kSaveBmp, "/data/cells.bmp", ""},
        {"/data/cells", kSaveBmp, "/data/cells", ""},
        {"/data/cells.jpg", kSaveJpeg, "/data/cells.jpg", "/data/cellstmp.bmp"},
        {"/data/tmp/cells.gif", kSaveGif, "/data/tmp/cells.gif", "/data/tmp/cellstmp.bmp"},
        {"/tmp.d/a.bmp", kSaveGif, "/tmp.d/a.gif", "/tmp.d/atmp.bmp"},
        // A name typed without an extension keeps all its letters.
        {"/data/cells", kSaveJpeg, "/data/cells.jpg", "/data/cellstmp.bmp"},
        // A foreign filter index saves a bitmap.
        {"/data/x.jpg", 0, "/data/x.jpg", ""},
    };
    for (const Case& c : cases) {
        const PictureSavePlan plan = PlanPictureSave(c.chosen, c.filter);
        EXPECT_EQ(plan.path, c.path) << c.chosen;
        EXPECT_EQ(plan.tempBmpPath, c.temp) << c.chosen;
    }
}

TEST(SaveDialogStartPath, FolderOfTheLastFileOrTheFolderItself)
{
    tintara::testing::TempFolder folder;
    const std::string dir = folder.path().string();
    EXPECT_EQ(SaveDialogStartPath(dir, "untitled"), dir + "/untitled");
    EXPECT_EQ(SaveDialogStartPath(dir + "/old.jpg", "untitled"), dir + "/untitled");
    EXPECT_EQ(SaveDialogStartPath("", "untitled"), "untitled");
}

} // namespace
