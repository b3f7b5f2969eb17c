/*
 * Provides a modal dialog for finding a picture file, with a drive list, a folder list, a filtered
 * file list, a preview and a field for a typed path. formLoad runs once, from RunPictureBrowser or
 * the first show, and restores the last folder and drive from the settings keys that belong to the
 * kind of load. setFolder is the single place where the folder changes and the folder and file
 * lists are refilled. choose records the drive, folder and normalised file path, saves them, adds
 * the file to the recent list, closes several tool windows and accepts the dialog, and
 * RunPictureBrowser then returns the file and its size. settingDrive_ is raised around changes the
 * code itself makes to the drive list, so that driveChanged ignores them.
 */
#include "ui/dialogs/picture_browser.h"
#include "core/analysis/analysis_session.h"
#include "io/program/program_services.h"

#include "io/picture/picture_file.h"
#include "core/program/app_state.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "core/base/window_keys.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"
#include "core/base/notices.h"
#include "core/picture_browser/preview_layout.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QStyle>
#include <utility>

namespace tintara {

namespace {

// Below the lists' area, a row for a typed path.
constexpr int kPathRow = 30;

// Both patterns list the same extensions, and the one in use is shown in patternLabel and split at
// ';' into the file list's name filters.
constexpr const char* kOpenPattern = "*.bmp;*.gif;*.ico;*.jpg;*.png;*.tif;*.tiff;*.wmf";
constexpr const char* kWorkPattern = "*.bmp;*.jpg;*.gif;*.ico;*.png;*.tif;*.tiff;*.wmf";

QStringList mountedRoots()
{
    // "/" always comes first. Each other valid, ready volume adds its root once, and duplicate
    // roots are skipped.
    QStringList roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}

// Gives the root of the volume that holds the folder, which is the text the drive list is searched
// for.
QString driveOf(const QString& folder) { return QStorageInfo(folder).rootPath(); }

QString programFolder()
{
    const QString path = QString::fromStdString(std::as_const(programSession()).state().paths.ProgramPath);
    // Falls back to the home folder when the program path is empty or is not an existing folder.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

struct SettingKeys {
    const char* folder;
    const char* drive;
};

SettingKeys keysFor(int typeLoad, bool loadResult)
{
    // A typeLoad of 0 always uses the open keys, whatever loadResult is. Any other kind picks the
    // "Load" pair only when loadResult is true.
    if (typeLoad == 0)
        return {"cdOpenAsDirPicSetting", "cdOpenAsDrivePicSetting"};
    if (loadResult)
        return {"cdSaveAsDirResSettingLoad", "cdSaveAsDrivePicSettingLoad"};
    return {"cdSaveAsDirResSetting", "cdSaveAsDrivePicSetting"};
}

} // namespace

PictureBrowser::PictureBrowser(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmFileDir");
    setWindowTitle(QString::fromStdString(WindowCaption("frmFileDir")));
    setModal(true);
    // The size is set in twips plus the typed-path row. h below leaves out that row, so the lists,
    // preview and buttons fill the area above it: the drive and folder lists in the left half over
    // the preview, and the pattern, file list and buttons in the right half.
    setFixedSize(TwipsToPixelsX(4995), TwipsToPixelsY(4050) + kPathRow);

    const int w = width();
    const int h = height() - kPathRow;
    const int half = w / 2;
    driveList_ = new QComboBox(this);
    driveList_->setObjectName("Disk");
    driveList_->setGeometry(4, 4, half - 8, 22);
    folderList_ = new QListWidget(this);
    folderList_->setObjectName("dirFolders");
    folderList_->setGeometry(4, 30, half - 8, h / 2 - 36);
    patternLabel = new QLabel(this);
    patternLabel->setObjectName("Ext");
    patternLabel->setGeometry(half + 2, 4, w - half - 6, 22);
    fileList_ = new QListWidget(this);
    fileList_->setObjectName("flbFiles");
    fileList_->setGeometry(half + 2, 30, w - half - 6, h - 30 - 44);
    previewFrame = new QWidget(this);
    previewFrame->setObjectName("Picture1");
    previewFrame->setGeometry(4, h / 2, half - 8, h / 2 - 4);
    sizeLabel_ = new QLabel("Size picture -", previewFrame);
    sizeLabel_->setObjectName("lblSize");
    QPalette blue = sizeLabel_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    sizeLabel_->setPalette(blue);
    sizeLabel_->setGeometry(2, 0, half - 12, 18);
    preview_ = new QLabel(this);
    preview_->setObjectName("imgSmall");
    preview_->setFrameShape(QFrame::Box);
    preview_->setScaledContents(true);
    preview_->hide();
    selectButton = new QPushButton(this);
    selectButton->setObjectName("cmdSelect");
    selectButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    selectButton->setToolTip("Open");
    selectButton->setDefault(true);
    selectButton->setGeometry(half + 2, h - 38, 60, 30);
    cancelButton = new QPushButton("&Cancel", this);
    cancelButton->setObjectName("cmdCancel");
    cancelButton->setGeometry(w - 84, h - 38, 80, 30);

    pathField_ = new QLineEdit(this);
    pathField_->setObjectName("txtPath");
    pathField_->setPlaceholderText("Type the path of a picture or a folder and press Enter");
    pathField_->setToolTip("Path of a picture or a folder");
    pathField_->setGeometry(4, h + 2, w - 8, kPathRow - 6);

    connect(pathField_, &QLineEdit::returnPressed, this, [this] { choosePath(pathField_->text()); });
    connect(selectButton, &QPushButton::clicked, this, [this] {
        // Typed text is taken only while the path field has focus. Otherwise the selected entry of
        // the file list is opened.
        if (!pathField_->text().trimmed().isEmpty() && pathField_->hasFocus())
            choosePath(pathField_->text());
        else
            choose();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals preview the file, so clicking the row that is already current still reloads its
    // preview.
    connect(fileList_, &QListWidget::itemClicked, this, [this] { previewSelected(); });
    connect(fileList_, &QListWidget::currentRowChanged, this, [this] { previewSelected(); });
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(folderList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Each folder item carries its full path in UserRole, because the text shown is indented
        // and holds only the name.
        setFolder(item->data(Qt::UserRole).toString());
    });
    connect(driveList_, &QComboBox::currentIndexChanged, this, &PictureBrowser::driveChanged);
    RegisterWindow(this);
}

PictureBrowser::~PictureBrowser() { UnregisterWindow(this); }

QString PictureBrowser::pattern() const { return QString::fromStdString(pattern_); }

void PictureBrowser::formLoad()
{
    // Runs only once per browser, so the call from RunPictureBrowser and the one from showEvent do
    // not reload it twice.
    if (loaded_)
        return;
    loaded_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SetTopMost(this, true);
    pattern_ = loadKind != 0 ? kWorkPattern : kOpenPattern;

    const SettingsStore& s = settings();
    const SettingKeys keys = keysFor(loadKind, loadKind != 0 || withResults);
    QString path = QString::fromStdString(s.dia(keys.folder)).trimmed();
    chosenDrive = s.dia(keys.drive);
    // With no saved folder, the program folder and its drive are used. A saved folder for opening
    // pictures gets a trailing slash.
    if (path.isEmpty()) {
        path = programFolder();
        chosenDrive = driveOf(path).toStdString();
    } else if (loadKind == 0 && !path.endsWith('/')) {
        path += '/';
    }
    folderPath = path.toStdString();

    settingDrive_ = true;
    driveList_->clear();
    driveList_->addItems(mountedRoots());
    const int driveIndex = driveList_->findText(QString::fromStdString(chosenDrive));
    if (driveIndex >= 0)
        driveList_->setCurrentIndex(driveIndex);
    settingDrive_ = false;
    // When the saved folder no longer exists, the program folder is used instead.
    if (!setFolder(path))
        setFolder(programFolder());
    patternLabel->setText(pattern());
}

bool PictureBrowser::setFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    // Stored cleaned and absolute: "/data/scans/../img/" becomes "/data/img". An empty path or a
    // non-folder returns false and leaves the current folder as it was.
    folder_ = QDir::cleanPath(info.absoluteFilePath());
    settingDrive_ = true;
    const int driveIndex = driveList_->findText(driveOf(folder_));
    // The drive is selected only when it is already in the list, and under the guard so
    // driveChanged does not reset the folder.
    if (driveIndex >= 0)
        driveList_->setCurrentIndex(driveIndex);
    settingDrive_ = false;
    refreshFolders();
    refreshFiles();
    clearPreview();
    return true;
}

bool PictureBrowser::setDrive(const QString& root)
{
    int index = driveList_->findText(root);
    if (index < 0) {
        driveList_->addItem(root);
        index = driveList_->count() - 1;
    }
    // This change is not guarded. When the index changes, driveChanged runs and, for a readable
    // root, moves the folder to that root. The result is a plain string prefix test of folder_
    // against the root.
    driveList_->setCurrentIndex(index);
    return folder_ == QDir::cleanPath(root) || folder_.startsWith(QDir::cleanPath(root));
}

void PictureBrowser::driveChanged(int index)
{
    if (settingDrive_ || index < 0)
        return;
    const QString root = driveList_->itemText(index);
    // An unreadable drive shows "Drive Not Ready" and puts the list back on the drive of the
    // folder that is still shown.
    if (QFileInfo(root).isDir() && QDir(root).isReadable()) {
        setFolder(root);
        return;
    }
    std::string title = "Error";
    int left = 0, top = 0;
    notices().standardPosition(left, top);
    MsgBoxPos("Drive Not Ready", kMsgExclamation, title, left, top, 0);
    settingDrive_ = true;
    const int back = driveList_->findText(driveOf(folder_));
    if (back >= 0)
        driveList_->setCurrentIndex(back);
    settingDrive_ = false;
}

void PictureBrowser::refreshFolders()
{
    folderList_->clear();
    QStringList chain;
    // Collects the folder and each of its parents up to the root, with the root first. Example:
    // /data/scans gives "/", "/data" and "/data/scans".
    for (QDir dir(folder_);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& path : chain) {
        const QString name = path == "/" ? QString("/") : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                         QString(depth * 2, ' ') + name, folderList_);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // The current folder, which is the last entry of the chain, is selected before its subfolders
    // are added.
    folderList_->setCurrentRow(folderList_->count() - 1);
    const QFileInfoList children =
        QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& child : children) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirClosedIcon),
                                         QString(depth * 2, ' ') + child.fileName(), folderList_);
        item->setData(Qt::UserRole, child.absoluteFilePath());
    }
}

void PictureBrowser::refreshFiles()
{
    fileList_->clear();
    QDir dir(folder_);
    dir.setNameFilters(pattern().split(';', Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    fileList_->addItems(dir.entryList());
    // Selecting the first file fires currentRowChanged, which previews that file.
    if (fileList_->count() > 0)
        fileList_->setCurrentRow(0);
}

QStringList PictureBrowser::files() const
{
    QStringList names;
    for (int i = 0; i < fileList_->count(); ++i)
        names.append(fileList_->item(i)->text());
    return names;
}

void PictureBrowser::clearPreview()
{
    preview_->clear();
    preview_->hide();
}

void PictureBrowser::selectFile(const QString& name)
{
    const QList<QListWidgetItem*> found = fileList_->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        fileList_->setCurrentItem(found.first());
    // The preview is refreshed even when no file matched; the current entry then stays where it
    // was.
    previewSelected();
}

void PictureBrowser::previewSelected()
{
    QListWidgetItem* item = fileList_->currentItem();
    if (!item)
        return;
    const QString path = folder_ + "/" + item->text();
    const PictureReadResult picture = ReadPictureFile(path);
    if (!picture.ok())
        return; // a file that is not a picture leaves the preview as it was
    const int tx = TwipsPerPixelX();
    const int ty = TwipsPerPixelY();
    // PreviewBox and PreviewControlRect work in twips, so the sizes are converted to twips and the
    // results back to pixels by integer division.
    const PreviewRectangle box = PreviewBox(width() * tx, (height() - kPathRow) * ty);
    const ControlRect place = PreviewControlRect(box, picture.image.width() * tx, picture.image.height() * ty);
    preview_->setPixmap(QPixmap::fromImage(picture.image));
    preview_->setGeometry(place.left / tx, place.top / ty, place.width / tx, place.height / ty);
    preview_->show();
    // The size reported by RunPictureBrowser is that of the last picture previewed successfully.
    chosenWidth = picture.image.width();
    chosenHeight = picture.image.height();
    sizeLabel_->setText(QString("Size: %1x%2[pix]").arg(chosenWidth).arg(chosenHeight));
}

void PictureBrowser::choose()
{
    QListWidgetItem* item = fileList_->currentItem();
    if (!item)
        return;
    chosenDrive = driveList_->currentText().toStdString();
    folderPath = folder_.toStdString();
    chosenFile = NormalizePath(folderPath + "/" + item->text().toStdString());
    const SettingKeys keys = keysFor(loadKind, withResults);
    settings().setDia(keys.folder, folderPath);
    settings().setDia(keys.drive, chosenDrive);
    AddRecentFile(settings(), chosenFile);
    // These windows are closed before the dialog accepts, whenever a file is chosen.
    for (const char* key : {"frmWhiteBalance", "frmDiametr", "frmRandom", "frmViewHTML", "frmCalculate", "frmZoom",
                            "frmAutoDetect"})
        if (QWidget* w = FindWindowByKey(key))
            w->close();
    accept();
}

void PictureBrowser::choosePath(const QString& typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return;
    // A leading "~" stands for the home folder, so "~/img" becomes the home path followed by
    // "/img".
    if (path == "~" || path.startsWith("~/"))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo info(path);
    if (info.isDir()) {
        setFolder(info.absoluteFilePath());
        pathField_->clear();
        return;
    }
    if (!info.isFile()) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return;
    }
    setFolder(info.absolutePath());
    selectFile(info.fileName());
    QListWidgetItem* item = fileList_->currentItem();
    // A file outside the pattern is not listed, so the current entry is missing or names another
    // file, and the file is refused.
    if (!item || item->text() != info.fileName()) {
        // Only pictures of the listed kinds can be opened.
        ShowNotice("This file is not a picture that can be opened here.", kMsgCritical, 4000);
        return;
    }
    choose();
}

void PictureBrowser::showEvent(QShowEvent* event)
{
    formLoad();
    QDialog::showEvent(event);
}

void PictureBrowser::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Whenever the browser becomes active again, the selected file is read afresh and its preview
    // redrawn.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        previewSelected();
}

void PictureBrowser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is always consumed here. In the path field, returnPressed already handles it, and
        // passing the key on to QDialog would also press the default Open button.
        if (!pathField_->hasFocus())
            choose();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes without a choice
}

void PictureBrowser::done(int result)
{
    // Leaves the registry at once, so the tool-window timer cannot bring a closed browser back.
    UnregisterWindow(this);
    QDialog::done(result);
}

BrowserAnswer RunPictureBrowser(QWidget* parent, int typeLoad, bool loadResult)
{
    PictureBrowser browser(parent);
    // loadKind and withResults are set before formLoad reads them. The showEvent during exec then
    // finds the browser already loaded.
    browser.loadKind = typeLoad;
    if (loadResult)
        browser.withResults = true;
    browser.formLoad();
    browser.exec();
    // The fields are returned as they stand after exec, whether the dialog was accepted or
    // cancelled.
    return BrowserAnswer{browser.chosenFile, browser.chosenWidth, browser.chosenHeight};
}

} // namespace tintara
