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

constexpr const char* kOpenPattern = "*.bmp;*.gif;*.ico;*.jpg;*.png;*.tif;*.tiff;*.wmf";
constexpr const char* kWorkPattern = "*.bmp;*.jpg;*.gif;*.ico;*.png;*.tif;*.tiff;*.wmf";

QStringList mountedRoots()
{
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

QString driveOf(const QString& folder) { return QStorageInfo(folder).rootPath(); }

QString programFolder()
{
    const QString path = QString::fromStdString(std::as_const(programSession()).state().paths.ProgramPath);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

struct SettingKeys {
    const char* folder;
    const char* drive;
};

SettingKeys keysFor(int typeLoad, bool loadResult)
{
    if (typeLoad == 0)
        return {"cdOpenAsDirPicSetting", "cdOpenAsDrivePicSetting"};
    if (loadResult)
        return {"cdSaveAsDirResSettingLoad", "cdSaveAsDrivePicSettingLoad"};
    return {"cdSaveAsDirResSetting", "cdSaveAsDrivePicSetting"};
}

} // namespace

frmFileDir::frmFileDir(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmFileDir");
    setWindowTitle(QString::fromStdString(WindowCaption("frmFileDir")));
    setModal(true);
    setFixedSize(TwipsToPixelsX(4995), TwipsToPixelsY(4050) + kPathRow);

    const int w = width();
    const int h = height() - kPathRow;
    const int half = w / 2;
    Disk = new QComboBox(this);
    Disk->setObjectName("Disk");
    Disk->setGeometry(4, 4, half - 8, 22);
    dirFolders = new QListWidget(this);
    dirFolders->setObjectName("dirFolders");
    dirFolders->setGeometry(4, 30, half - 8, h / 2 - 36);
    Ext = new QLabel(this);
    Ext->setObjectName("Ext");
    Ext->setGeometry(half + 2, 4, w - half - 6, 22);
    flbFiles = new QListWidget(this);
    flbFiles->setObjectName("flbFiles");
    flbFiles->setGeometry(half + 2, 30, w - half - 6, h - 30 - 44);
    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(4, h / 2, half - 8, h / 2 - 4);
    lblSize = new QLabel("Size picture -", Picture1);
    lblSize->setObjectName("lblSize");
    QPalette blue = lblSize->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblSize->setPalette(blue);
    lblSize->setGeometry(2, 0, half - 12, 18);
    imgSmall = new QLabel(this);
    imgSmall->setObjectName("imgSmall");
    imgSmall->setFrameShape(QFrame::Box);
    imgSmall->setScaledContents(true);
    imgSmall->hide();
    cmdSelect = new QPushButton(this);
    cmdSelect->setObjectName("cmdSelect");
    cmdSelect->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    cmdSelect->setToolTip("Open");
    cmdSelect->setDefault(true);
    cmdSelect->setGeometry(half + 2, h - 38, 60, 30);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(w - 84, h - 38, 80, 30);

    txtPath = new QLineEdit(this);
    txtPath->setObjectName("txtPath");
    txtPath->setPlaceholderText("Type the path of a picture or a folder and press Enter");
    txtPath->setToolTip("Path of a picture or a folder");
    txtPath->setGeometry(4, h + 2, w - 8, kPathRow - 6);

    connect(txtPath, &QLineEdit::returnPressed, this, [this] { choosePath(txtPath->text()); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] {
        if (!txtPath->text().trimmed().isEmpty() && txtPath->hasFocus())
            choosePath(txtPath->text());
        else
            choose();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(flbFiles, &QListWidget::itemClicked, this, [this] { previewSelected(); });
    connect(flbFiles, &QListWidget::currentRowChanged, this, [this] { previewSelected(); });
    connect(flbFiles, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(dirFolders, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->data(Qt::UserRole).toString());
    });
    connect(Disk, &QComboBox::currentIndexChanged, this, &frmFileDir::driveChanged);
    RegisterWindow(this);
}

frmFileDir::~frmFileDir() { UnregisterWindow(this); }

QString frmFileDir::pattern() const { return QString::fromStdString(pattern_); }

void frmFileDir::formLoad()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SetTopMost(this, true);
    pattern_ = TypeLoad != 0 ? kWorkPattern : kOpenPattern;

    const SettingsStore& s = settings();
    const SettingKeys keys = keysFor(TypeLoad, TypeLoad != 0 || LoadResult);
    QString path = QString::fromStdString(s.dia(keys.folder)).trimmed();
    FileDrive = s.dia(keys.drive);
    if (path.isEmpty()) {
        path = programFolder();
        FileDrive = driveOf(path).toStdString();
    } else if (TypeLoad == 0 && !path.endsWith('/')) {
        path += '/';
    }
    FilePath = path.toStdString();

    settingDrive_ = true;
    Disk->clear();
    Disk->addItems(mountedRoots());
    const int driveIndex = Disk->findText(QString::fromStdString(FileDrive));
    if (driveIndex >= 0)
        Disk->setCurrentIndex(driveIndex);
    settingDrive_ = false;
    if (!setFolder(path))
        setFolder(programFolder());
    Ext->setText(pattern());
}

bool frmFileDir::setFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    folder_ = QDir::cleanPath(info.absoluteFilePath());
    settingDrive_ = true;
    const int driveIndex = Disk->findText(driveOf(folder_));
    if (driveIndex >= 0)
        Disk->setCurrentIndex(driveIndex);
    settingDrive_ = false;
    refreshFolders();
    refreshFiles();
    clearPreview();
    return true;
}

bool frmFileDir::setDrive(const QString& root)
{
    int index = Disk->findText(root);
    if (index < 0) {
        Disk->addItem(root);
        index = Disk->count() - 1;
    }
    Disk->setCurrentIndex(index);
    return folder_ == QDir::cleanPath(root) || folder_.startsWith(QDir::cleanPath(root));
}

void frmFileDir::driveChanged(int index)
{
    if (settingDrive_ || index < 0)
        return;
    const QString root = Disk->itemText(index);
    if (QFileInfo(root).isDir() && QDir(root).isReadable()) {
        setFolder(root);
        return;
    }
    std::string title = "Error";
    int left = 0, top = 0;
    notices().standardPosition(left, top);
    MsgBoxPos("Drive Not Ready", kMsgExclamation, title, left, top, 0);
    settingDrive_ = true;
    const int back = Disk->findText(driveOf(folder_));
    if (back >= 0)
        Disk->setCurrentIndex(back);
    settingDrive_ = false;
}

void frmFileDir::refreshFolders()
{
    dirFolders->clear();
    QStringList chain;
    for (QDir dir(folder_);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& path : chain) {
        const QString name = path == "/" ? QString("/") : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                         QString(depth * 2, ' ') + name, dirFolders);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    dirFolders->setCurrentRow(dirFolders->count() - 1);
    const QFileInfoList children =
        QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& child : children) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirClosedIcon),
                                         QString(depth * 2, ' ') + child.fileName(), dirFolders);
        item->setData(Qt::UserRole, child.absoluteFilePath());
    }
}

void frmFileDir::refreshFiles()
{
    flbFiles->clear();
    QDir dir(folder_);
    dir.setNameFilters(pattern().split(';', Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    flbFiles->addItems(dir.entryList());
    if (flbFiles->count() > 0)
        flbFiles->setCurrentRow(0);
}

QStringList frmFileDir::files() const
{
    QStringList names;
    for (int i = 0; i < flbFiles->count(); ++i)
        names.append(flbFiles->item(i)->text());
    return names;
}

void frmFileDir::clearPreview()
{
    imgSmall->clear();
    imgSmall->hide();
}

void frmFileDir::selectFile(const QString& name)
{
    const QList<QListWidgetItem*> found = flbFiles->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        flbFiles->setCurrentItem(found.first());
    previewSelected();
}

void frmFileDir::previewSelected()
{
    QListWidgetItem* item = flbFiles->currentItem();
    if (!item)
        return;
    const QString path = folder_ + "/" + item->text();
    const PictureReadResult picture = ReadPictureFile(path);
    if (!picture.ok())
        return; // a file that is not a picture leaves the preview as it was
    const int tx = TwipsPerPixelX();
    const int ty = TwipsPerPixelY();
    const CRect box = PreviewBox(width() * tx, (height() - kPathRow) * ty);
    const ControlRect place = PreviewControlRect(box, picture.image.width() * tx, picture.image.height() * ty);
    imgSmall->setPixmap(QPixmap::fromImage(picture.image));
    imgSmall->setGeometry(place.left / tx, place.top / ty, place.width / tx, place.height / ty);
    imgSmall->show();
    wSize = picture.image.width();
    hSize = picture.image.height();
    lblSize->setText(QString("Size: %1x%2[pix]").arg(wSize).arg(hSize));
}

void frmFileDir::choose()
{
    QListWidgetItem* item = flbFiles->currentItem();
    if (!item)
        return;
    FileDrive = Disk->currentText().toStdString();
    FilePath = folder_.toStdString();
    Filename = NormalizePath(FilePath + "/" + item->text().toStdString());
    const SettingKeys keys = keysFor(TypeLoad, LoadResult);
    settings().setDia(keys.folder, FilePath);
    settings().setDia(keys.drive, FileDrive);
    AddRecentFile(settings(), Filename);
    for (const char* key : {"frmWhiteBalance", "frmDiametr", "frmRandom", "frmViewHTML", "frmCalculate", "frmZoom",
                            "frmAutoDetect"})
        if (QWidget* w = FindWindowByKey(key))
            w->close();
    accept();
}

void frmFileDir::choosePath(const QString& typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return;
    if (path == "~" || path.startsWith("~/"))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo info(path);
    if (info.isDir()) {
        setFolder(info.absoluteFilePath());
        txtPath->clear();
        return;
    }
    if (!info.isFile()) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return;
    }
    setFolder(info.absolutePath());
    selectFile(info.fileName());
    QListWidgetItem* item = flbFiles->currentItem();
    if (!item || item->text() != info.fileName()) {
        // Only pictures of the listed kinds can be opened.
        ShowNotice("This file is not a picture that can be opened here.", kMsgCritical, 4000);
        return;
    }
    choose();
}

void frmFileDir::showEvent(QShowEvent* event)
{
    formLoad();
    QDialog::showEvent(event);
}

void frmFileDir::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        previewSelected();
}

void frmFileDir::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!txtPath->hasFocus())
            choose();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes without a choice
}

void frmFileDir::done(int result)
{
    // Leaves the registry at once, so the tool-window timer cannot bring a closed browser back.
    UnregisterWindow(this);
    QDialog::done(result);
}

BrowserAnswer RunPictureBrowser(QWidget* parent, int typeLoad, bool loadResult)
{
    frmFileDir browser(parent);
    browser.TypeLoad = typeLoad;
    if (loadResult)
        browser.LoadResult = true;
    browser.formLoad();
    browser.exec();
    return BrowserAnswer{browser.Filename, browser.wSize, browser.hSize};
}

} // namespace tintara
