#pragma once
// The picture browser: drive, folder and file lists with a preview of the selected picture and
// its size. The caller sets loadKind (and withResults), shows it modally and reads chosenFile,
// chosenWidth and chosenHeight.
#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tintara {

class PictureBrowser : public QDialog {
    Q_OBJECT
public:
    explicit PictureBrowser(QWidget* parent = nullptr);
    ~PictureBrowser() override;

    int loadKind = 0;
    bool withResults = false;
    std::string folderPath;
    std::string chosenDrive;
    std::string chosenFile;
    int chosenWidth = 0;
    int chosenHeight = 0;

    // The opening steps; showing the window runs them once.
    void formLoad();

    // Folder and drive lists.
    QString folder() const { return folder_; }
    bool setFolder(const QString& path);
    bool setDrive(const QString& root);
    QStringList files() const;
    QComboBox* driveList() const { return driveList_; }
    QListWidget* fileList() const { return fileList_; }
    QListWidget* folderList() const { return folderList_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QLabel* preview() const { return preview_; }
    QString pattern() const;

    // Selecting a file previews it; choosing it ends the browser with it.
    void selectFile(const QString& name);
    void previewSelected();
    void choose();
    // A path typed into the path field: a folder is shown, a picture file is chosen as if picked
    // in the lists.
    void choosePath(const QString& typed);
    QLineEdit* pathField() const { return pathField_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The file patterns the lists show: pictures, or work files when one is loaded.
    std::string pattern_;
    void refreshFolders();
    void refreshFiles();
    void clearPreview();
    void driveChanged(int index);

    QComboBox* driveList_ = nullptr;
    QListWidget* folderList_ = nullptr;
    QLabel* patternLabel = nullptr;
    QListWidget* fileList_ = nullptr;
    QWidget* previewFrame = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* selectButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLineEdit* pathField_ = nullptr;
    QString folder_;
    bool loaded_ = false;
    bool settingDrive_ = false;
};

// What the picture browser answered.
struct BrowserAnswer {
    std::string filename; // empty: nothing chosen
    int chosenWidth = 0;
    int chosenHeight = 0;
};

// Shows a new browser modally for one use and returns what it answered.
BrowserAnswer RunPictureBrowser(QWidget* parent, int typeLoad, bool loadResult);

} // namespace tintara
