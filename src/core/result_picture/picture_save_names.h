#pragma once
// File names of a saved picture: the name the save dialog proposes, where the dialog starts, and
// which files the chosen name and filter lead to.
#include <string>

namespace tintara {

// Filter indexes 1 to 5 of the save dialog; PNG and TIFF keep every pixel as BMP does, in the
// formats labs keep their pictures in.
inline constexpr const char* kPictureSaveFilter =
    "Bitmaps (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|PNG Files (*.png)|*.png|"
    "TIFF Files (*.tif)|*.tif|";
enum PictureSaveFilter : int { kSaveBmp = 1, kSaveJpeg = 2, kSaveGif = 3, kSavePng = 4, kSaveTiff = 5 };

// An index outside 1..5 (an empty or foreign setting) falls back to BMP.
int PictureSaveFilterIndex(int index);

// The proposed name of a result picture: the date text without ".", "D", then the first four
// characters of the time text without ":" (12.12.2024 and 15:30:00 give 12122024D1530). The date
// text loses path separators as well, since the desktop's short date may hold them.
std::string ResultPictureFileName(const std::string& dateText, const std::string& timeText);

// The dialog's start: the folder of the last saved file (or the folder itself) with the name.
std::string SaveDialogStartPath(const std::string& lastPath, const std::string& fileName);

struct PictureSavePlan {
    std::string path;        // the file the user gets
    std::string tempBmpPath; // the bitmap a JPEG or GIF is converted from; empty for BMP, PNG, TIFF
    int filter = kSaveBmp;
};

// A name typed with the extension of one of the formats (.bmp, .jpg, .jpeg, .gif, .png, .tif,
// .tiff, in any case) is written in that format under that name, whatever the filter. Otherwise
// the filter decides: a BMP is written under the chosen name. A JPEG or GIF takes the chosen name
// without its extension as stem and goes through stem + "tmp.bmp" into stem + ".jpg" or ".gif"; a
// PNG or TIFF is written straight to stem + ".png" or ".tif". Only the end of the name is looked
// at, so a folder named "tmp" is never affected.
PictureSavePlan PlanPictureSave(const std::string& chosenPath, int filterIndex);

} // namespace tintara
