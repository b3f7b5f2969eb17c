#pragma once
// The setup-file dialog's rules without its window: what each of the six modes looks like,
// which folder each caller starts in and which file a confirmation names. The analysis session
// saves and opens the files themselves.
#include <string>

namespace tintara {

enum SetupDialogMode : int {
    kSaveSortMethod = 1,
    kOpenSortMethod = 2,
    kSaveWhiteBalance = 3,
    kOpenWhiteBalance = 4,
    kSaveAutoDetect = 5,
    kOpenAutoDetect = 6,
};

bool IsSaveMode(int mode);

struct SetupDialogLook {
    std::string caption;
    std::string saveToolTip;   // "Save" or "Open"
    int savePicture = 1;       // 1 open picture, 2 save picture
    bool warningShown = false; // "WARNING : Existing file will be overwritten without prompt"
    bool openEnabled = true;
    bool frameShown = true;
    std::string frameCaption;  // empty: the caption stays as it is
    int heightTwips = 5445;
    int cancelTopPx = 308;
};

SetupDialogLook SetupDialogLookOf(int mode);

// Folder name of a sort-method tab: the caption trimmed, "&&" read as "&".
std::string SetupFolderOfCaption(const std::string& tabCaption);

// Where a caller starts the dialog (inside the program folder). methodChosen is false while the
// unsorted view is current.
std::string SetupStartFolder(const std::string& programPath, int mode, const std::string& tabCaption,
                             bool methodChosen);

// The file a confirmation names: the chosen folder and the typed name with ".ini" always added,
// or "SaveSetup" of the program folder when no starting folder was given.
std::string SetupFileOfName(const std::string& pathSetup, const std::string& listFolder,
                            const std::string& name, const std::string& programPath);

// The standard dialog's starting folder for the stored "cdOpenAsDirNetSetting": the folder of a
// file it names (up to and including the last separator), otherwise the setting itself. A name
// ending in ".ini" counts as a file even when it no longer exists.
std::string SetupStandardDialogFolder(const std::string& setting);

// "Save setup file complete." or "Open setup file complete."
std::string SetupCompleteNotice(int mode);

// Makes the folder and its parents; false when that fails.
bool EnsureFolder(const std::string& folder);
// Creates an empty file when none exists; false when that fails.
bool EnsureFile(const std::string& file);
bool IsFile(const std::string& path);

} // namespace tintara
