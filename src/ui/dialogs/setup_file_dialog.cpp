#include "ui/dialogs/setup_file_dialog.h"
#include "io/program/program_services.h"
#include "core/analysis/analysis_session.h"

#include "core/program/app_state.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "core/base/notices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace tintara {

namespace {

constexpr int kTwipsPerPixel = 15;

std::string text(const QString& s) { return s.toStdString(); }
QString qtext(const std::string& s) { return QString::fromStdString(s); }

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

frmDlgSave::frmDlgSave(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmDlgSave");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    drive = new QComboBox(this);
    drive->setObjectName("drive");
    dirPath = new QLabel(this);
    dirPath->setObjectName("dirPath");
    dir = new QListWidget(this);
    dir->setObjectName("dir");
    auto* ext = new QLabel("*.ini", this);
    ext->setObjectName("Ext");
    file = new QListWidget(this);
    file->setObjectName("file");
    auto* nameLabel = new QLabel("File name", this);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName("txtFile");
    auto* extLabel = new QLabel(".ini", this);
    cmdSave = new QToolButton(this);
    cmdSave->setObjectName("cmdSave");
    cmdSave->setEnabled(false);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    txtFile1 = new QLineEdit(Frame1);
    txtFile1->setObjectName("txtFile1");
    txtFile1->setReadOnly(true);
    cmdDir = new QToolButton(Frame1);
    cmdDir->setObjectName("cmdDir");
    cmdDir->setToolTip("Load setup all readers");
    cmdDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdOpen = new QToolButton(Frame1);
    cmdOpen->setObjectName("cmdOpen");
    cmdOpen->setToolTip("Select file setup");
    cmdOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    auto* frameRow = new QHBoxLayout(Frame1);
    frameRow->addWidget(txtFile1, 1);
    frameRow->addWidget(cmdDir);
    frameRow->addWidget(cmdOpen);

    lblWarn = new QLabel("WARNING : Existing file will be overwritten without prompt", this);
    lblWarn->setObjectName("lblWarn");
    lblWarn->setStyleSheet("color: red;");
    lblWarn->setWordWrap(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(drive);
    left->addWidget(dirPath);
    left->addWidget(dir, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ext);
    right->addWidget(file, 1);
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(txtFile, 1);
    nameRow->addWidget(extLabel);
    nameRow->addWidget(cmdSave);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblWarn, 1);
    bottom->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(nameRow);
    main->addWidget(Frame1);
    main->addLayout(bottom);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            drive->addItem(volume.rootPath());
    const int root = drive->findText("/");
    if (root > 0) {
        drive->removeItem(root);
        drive->insertItem(0, "/");
    }

    connect(drive, &QComboBox::activated, this, [this] { driveChanged(); });
    connect(dir, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(QDir(folder_).absoluteFilePath(item->text()));
    });
    connect(file, &QListWidget::itemClicked, this, [this] { fileClicked(); });
    connect(file, &QListWidget::itemDoubleClicked, this, [this] { fileDoubleClicked(); });
    connect(txtFile, &QLineEdit::textChanged, this, [this](const QString& t) { cmdSave->setEnabled(!t.isEmpty()); });
    connect(txtFile, &QLineEdit::returnPressed, this, &frmDlgSave::cmdSave_Click);
    connect(txtFile1, &QLineEdit::returnPressed, this, &frmDlgSave::cmdSave_Click);
    connect(cmdSave, &QToolButton::clicked, this, &frmDlgSave::cmdSave_Click);
    connect(cmdDir, &QToolButton::clicked, this, &frmDlgSave::cmdDir_Click);
    connect(cmdOpen, &QToolButton::clicked, this, &frmDlgSave::cmdOpen_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDlgSave::cmdCancel_Click);
    dir->installEventFilter(this);
    txtFile->installEventFilter(this);
}

std::string frmDlgSave::programPath() const
{
    return std::as_const(programSession()).state().paths.ProgramPath;
}

void frmDlgSave::prepare()
{
    prepared_ = true;
    const SetupDialogLook look = SetupDialogLookOf(TypeF);
    setWindowTitle(qtext(look.caption));
    cmdSave->setToolTip(qtext(look.saveToolTip));
    cmdSave->setIcon(style()->standardIcon(look.savePicture == 2 ? QStyle::SP_DialogSaveButton
                                                                 : QStyle::SP_DialogOpenButton));
    lblWarn->setVisible(look.warningShown);
    cmdOpen->setEnabled(look.openEnabled);
    Frame1->setVisible(look.frameShown);
    if (!look.frameCaption.empty())
        Frame1->setTitle(qtext(look.frameCaption));
    resize(qMax(width(), 480), look.heightTwips / kTwipsPerPixel);

    txtFile1->setText(qtext(settings().dia("cdOpenAsDirNetSetting")));
    if (!PathSetup.empty())
        EnsureFolder(PathSetup);
    setFolder(PathSetup.empty() ? qtext(programPath()) : qtext(PathSetup));
}

void frmDlgSave::showEvent(QShowEvent* event)
{
    if (!prepared_)
        prepare();
    QDialog::showEvent(event);
    if (txtFile->isVisible())
        txtFile->setFocus();
}

void frmDlgSave::setFolder(const QString& folder)
{
    QDir d(folder);
    if (!d.exists())
        return;
    folder_ = d.canonicalPath();
    dirPath->setText(folder_);
    dir->clear();
    if (!d.isRoot())
        dir->addItem("..");
    dir->addItems(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    for (int i = 0; i < drive->count(); ++i)
        if (folder_.startsWith(drive->itemText(i)) && drive->itemText(i) != "/")
            drive->setCurrentIndex(i);
    refreshFiles();
}

void frmDlgSave::refreshFiles()
{
    file->clear();
    file->addItems(QDir(folder_).entryList({"*.ini"}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmDlgSave::driveChanged()
{
    setFolder(drive->currentText());
}

void frmDlgSave::fileClicked()
{
    const QListWidgetItem* item = file->currentItem();
    if (!item)
        return;
    txtFile->setText(item->text().left(qMax(0, static_cast<int>(item->text().size()) - 4)));
    cmdSave->setEnabled(!txtFile->text().isEmpty());
}

void frmDlgSave::fileDoubleClicked()
{
    const QListWidgetItem* item = file->currentItem();
    if (!item || blank(item->text()))
        return;
    fileClicked();
    PathSetup = text(folder_);
    cmdSave_Click();
}

bool frmDlgSave::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == txtFile && key->key() == Qt::Key_Escape) {
            finish(QDialog::Rejected);
            return true;
        }
        if (watched == dir && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            refreshFiles();
    }
    return QDialog::eventFilter(watched, event);
}

void frmDlgSave::setMainWindowEnabled(bool enabled)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            w->setEnabled(enabled);
}

void frmDlgSave::finish(int result)
{
    hide();
    QCoreApplication::processEvents();
    done(result);
}

void frmDlgSave::cmdSave_Click()
{
    if (standardChoice_) {
        if (blank(txtFile1->text())) {
            MsgBox("Plase insert file name...", kMsgExclamation);
            txtFile1->setFocus();
            return;
        }
    } else if (blank(txtFile->text())) {
        MsgBox("Please insert file name...", kMsgExclamation);
        txtFile->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setMainWindowEnabled(false);
    EnsureFolder(NormalizePath(programPath() + "/SaveSetup"));
    // A file taken through the standard dialog is the one the user chose there; the name box may
    // still be empty or name another file.
    const std::string target = standardChoice_
                                   ? text(txtFile1->text())
                                   : SetupFileOfName(PathSetup, text(folder_), text(txtFile->text()), programPath());
    if (!EnsureFile(target)) {
        setMainWindowEnabled(true);
        QApplication::restoreOverrideCursor();
        ReportError("frmDlgSave", "cmdSave_Click", kErrPathNotFound, "Path/File access error: " + target);
        finish(QDialog::Rejected);
        return;
    }
    RunSetupRoute(TypeF, target, setupFileRoutes());
    if (afterRun)
        afterRun();
    ShowNotice(SetupCompleteNotice(TypeF), kMsgInformation, 1000);
    hide();
    QCoreApplication::processEvents();
    setMainWindowEnabled(true);
    QApplication::restoreOverrideCursor();
    done(QDialog::Accepted);
}

void frmDlgSave::cmdDir_Click()
{
    const std::string setting = settings().dia("cdOpenAsDirNetSetting");
    std::string start = SetupStandardDialogFolder(setting);
    FileDialogRequest request;
    request.filter = "*.ini|*.ini";
    if (IsSaveMode(TypeF)) {
        if (!blank(qtext(start)))
            EnsureFolder(start);
        request.title = "Save";
        request.initialPath = NormalizePath(start);
        const FileDialogAnswer answer = notices().saveFileDialog(request);
        if (!answer.accepted || answer.path.empty())
            return;
        txtFile1->setText(qtext(answer.path));
        RunSetupRoute(TypeF, answer.path, setupFileRoutes());
        standardChoice_ = true;
        settings().setDia("cdOpenAsDirNetSetting", answer.path);
        hide();
        ShowNotice(SetupCompleteNotice(TypeF), kMsgInformation, 1000);
        done(QDialog::Accepted);
        return;
    } else {
        if (blank(qtext(start)))
            start = programPath();
        else
            EnsureFolder(start);
        request.title = "Open";
        request.initialPath = qtext(setting).contains(".INI", Qt::CaseInsensitive) ? setting : start;
        const FileDialogAnswer answer = notices().openFileDialog(request);
        if (!answer.accepted || answer.path.empty())
            return;
        txtFile1->setText(qtext(answer.path));
        standardChoice_ = true;
        settings().setDia("cdOpenAsDirNetSetting", answer.path);
    }
    if (cmdOpen->isEnabled())
        cmdOpen->setFocus();
}

void frmDlgSave::cmdOpen_Click()
{
    if (blank(txtFile1->text())) {
        MsgBox("Please insert file name from CommonDialog...", kMsgExclamation);
        txtFile1->setFocus();
        return;
    }
    if (!RunSetupRoute(TypeF, text(txtFile1->text()), setupFileRoutes()))
        return;
    ShowNotice(SetupCompleteNotice(TypeF), kMsgInformation, 1000);
    finish(QDialog::Accepted);
}

void frmDlgSave::cmdCancel_Click()
{
    ActCancel = true;
    finish(QDialog::Rejected);
}

} // namespace tintara
