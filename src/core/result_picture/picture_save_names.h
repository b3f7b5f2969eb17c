#pragma once
// File names of a saved picture: the name the save dialog proposes, where the dialog starts, and
// which files the chosen name and filter lead to.
#include <string>

namespace tintara {

// Filter indexes 1, 2, 3 of the save dialog.
inline constexpr const char* kPictureSaveFilter =
    "Bitmaps (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|";
enum PictureSaveFilter : int { kSaveBmp = 1, kSaveJpeg = 2, kSaveGif = 3 };

// An index outside 1..3 (an empty or foreign setting) falls back to BMP.
int PictureSaveFilterIndex(int index);

// The proposed name of a result picture: the date text without ".", "D", then the first four
// characters of the time text without ":" (12.12.2024 and 15:30:00 give 12122024D1530). The date
// text loses path separators as well, since the desktop's short date may hold them.
std::string ResultPictureFileName(const std::string& dateText, const std::string& timeText);

// The dialog's start: the folder of the last saved file (or the folder itself) with the name.
std::string SaveDialogStartPath(const std::string& lastPath, const std::string& fileName);

struct PictureSavePlan {
    std::string path;        // the file the user gets
    std::string tempBmpPath; // the bitmap a JPEG or GIF is converted from; empty for a BMP
    int filter = kSaveBmp;
};

// A name typed with the extension of one of the three formats (.bmp, .jpg, .jpeg, .gif, in any
// case) is written in that format under that name, whatever the filter. Otherwise the filter
// decides: a BMP is written under the chosen name. A JPEG or GIF takes the chosen name without its
// extension as stem and goes through stem + "tmp.bmp" into stem + ".jpg" or ".gif"; only the end
// of the name is looked at, so a folder named "tmp" is never affected.
PictureSavePlan PlanPictureSave(const std::string& chosenPath, int filterIndex);

} // namespace tintara
