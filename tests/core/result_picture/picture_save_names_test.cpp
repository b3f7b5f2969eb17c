/*
 * Tests the three helpers used to save a result picture: the default file name built from a date
 * and a time, the plan that picks the final path, the format and any temporary bitmap from a typed
 * name and a filter index, and the folder the save dialog starts in. The plan table covers typed
 * extensions that override the filter, filters that add an extension, and unknown filter indexes.
 */
#include "core/result_picture/picture_save_names.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

TEST(ResultPictureFileName, DateWithoutDotsThenTimeDigits)
{
    // Dots and slashes are dropped from the date; the time keeps only hours and minutes after the
    // D, so any seconds are left out.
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
    // A JPEG or GIF plan writes a bitmap first, named after the path without its extension plus
    // "tmp.bmp" in the same folder.
    const Case cases[] = {
        {"/data/cells.bmp", kSaveBmp, "/data/cells.bmp", ""},
        {"/data/cells", kSaveBmp, "/data/cells", ""},
        {"/data/cells.jpg", kSaveJpeg, "/data/cells.jpg", "/data/cellstmp.bmp"},
        {"/data/tmp/cells.gif", kSaveGif, "/data/tmp/cells.gif", "/data/tmp/cellstmp.bmp"},
        {"/tmp.d/a", kSaveGif, "/tmp.d/a.gif", "/tmp.d/atmp.bmp"},
        // A typed picture extension wins over the remembered filter.
        {"/tmp.d/result2.bmp", kSaveGif, "/tmp.d/result2.bmp", ""},
        {"/data/result2.BMP", kSaveJpeg, "/data/result2.BMP", ""},
        {"/data/r.jpeg", kSaveBmp, "/data/r.jpeg", "/data/rtmp.bmp"},
        {"/data/r.gif", kSaveJpeg, "/data/r.gif", "/data/rtmp.bmp"},
        {"/data/r.v2", kSaveJpeg, "/data/r.v2.jpg", "/data/r.v2tmp.bmp"},
        // A name typed without an extension keeps all its letters.
        {"/data/cells", kSaveJpeg, "/data/cells.jpg", "/data/cellstmp.bmp"},
        // A foreign filter index saves a bitmap.
        {"/data/x", 0, "/data/x", ""},
        {"/data/x", 6, "/data/x", ""},
        // PNG and TIFF are written straight under their names.
        {"/data/cells", kSavePng, "/data/cells.png", ""},
        {"/data/cells.bmp", kSaveTiff, "/data/cells.bmp", ""},
        {"/data/cells.txt", kSaveTiff, "/data/cells.tif", ""},
        {"/data/scan.TIFF", kSaveJpeg, "/data/scan.TIFF", ""},
        {"/data/scan.png", kSaveGif, "/data/scan.png", ""},
    };
    for (const Case& c : cases) {
        const PictureSavePlan plan = PlanPictureSave(c.chosen, c.filter);
        EXPECT_EQ(plan.path, c.path) << c.chosen;
        EXPECT_EQ(plan.tempBmpPath, c.temp) << c.chosen;
        // Only JPEG and GIF go through a bitmap.
        EXPECT_EQ(plan.filter == kSaveJpeg || plan.filter == kSaveGif, !c.temp.empty()) << c.chosen;
    }
}

TEST(SaveDialogStartPath, FolderOfTheLastFileOrTheFolderItself)
{
    // A real folder is needed here: an existing folder is used as it is, while a file path gives
    // its folder; an empty path leaves just the name.
    tintara::testing::TempFolder folder;
    const std::string dir = folder.path().string();
    EXPECT_EQ(SaveDialogStartPath(dir, "untitled"), dir + "/untitled");
    EXPECT_EQ(SaveDialogStartPath(dir + "/old.jpg", "untitled"), dir + "/untitled");
    EXPECT_EQ(SaveDialogStartPath("", "untitled"), "untitled");
}

} // namespace
