#pragma once
// The picture browser: drive, folder and file lists with a preview of the selected picture and
// its size. The caller sets TypeLoad (and LoadResult), shows it modally and reads Filename,
// wSize and hSize.
#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tintara {

class frmFileDir : public QDialog {
    Q_OBJECT
public:
    explicit frmFileDir(QWidget* parent = nullptr);
    ~frmFileDir() override;

    int TypeLoad = 0;
    bool LoadResult = false;
    std::string FilePath;
    std::string FileDrive;
    std::string Filename;
    int wSize = 0;
    int hSize = 0;

    // The opening steps; showing the window runs them once.
    void formLoad();

    // Folder and drive lists.
    QString folder() const { return folder_; }
    bool setFolder(const QString& path);
    bool setDrive(const QString& root);
    QStringList files() const;
    QComboBox* driveList() const { return Disk; }
    QListWidget* fileList() const { return flbFiles; }
    QListWidget* folderList() const { return dirFolders; }
    QLabel* sizeLabel() const { return lblSize; }
    QLabel* preview() const { return imgSmall; }
    QString pattern() const;

    // Selecting a file previews it; choosing it ends the browser with it.
    void selectFile(const QString& name);
    void previewSelected();
    void choose();
    // A path typed into the path field: a folder is shown, a picture file is chosen as if picked
    // in the lists.
    void choosePath(const QString& typed);
    QLineEdit* pathField() const { return txtPath; }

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

    QComboBox* Disk = nullptr;
    QListWidget* dirFolders = nullptr;
    QLabel* Ext = nullptr;
    QListWidget* flbFiles = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* imgSmall = nullptr;
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLineEdit* txtPath = nullptr;
    QString folder_;
    bool loaded_ = false;
    bool settingDrive_ = false;
};

// What the picture browser answered.
struct BrowserAnswer {
    std::string filename; // empty: nothing chosen
    int wSize = 0;
    int hSize = 0;
};

// Shows a new browser modally for one use and returns what it answered.
BrowserAnswer RunPictureBrowser(QWidget* parent, int typeLoad, bool loadResult);

} // namespace tintara
