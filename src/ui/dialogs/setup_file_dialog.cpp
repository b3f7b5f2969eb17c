/*
 * Lets the user pick a setup file for the current dialogMode and has the program's session save or
 * open it. The file comes either from the drive, folder and file lists plus a typed name, or from
 * the standard file dialog, whose choice lands in the read-only path field. The constructor builds
 * and wires the controls. prepare, run by the first showEvent unless the caller ran it first,
 * applies the mode's look and the starting folder. setFolder fills the folder list and then
 * refreshFiles, so the file list follows folder_; the actions end the modal loop through done, and
 * standardChoice_ makes onSave use the path field instead of the name box.
 */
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

// Window heights in a mode's look are in twips; dividing by this gives pixels.
constexpr int kTwipsPerPixel = 15;

std::string text(const QString& s) { return s.toStdString(); }
QString qtext(const std::string& s) { return QString::fromStdString(s); }

// Text of spaces only counts as empty, so it is refused like no text at all.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The file chosen in a mode of the dialog is saved or opened by the program's session; false when
// an opened file gave nothing.
bool runSetupFile(int mode, const std::string& file)
{
    // In save mode this always returns true; only opening returns the session's answer, which
    // onOpen uses to keep the dialog open when the file gave nothing.
    if (IsSaveMode(mode)) {
        programSession().saveSetupFile(mode, file);
        return true;
    }
    return programSession().openSetupFile(mode, file);
}

} // namespace

SetupFileDialog::SetupFileDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmDlgSave");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    drive = new QComboBox(this);
    drive->setObjectName("drive");
    folderLabel = new QLabel(this);
    folderLabel->setObjectName("dirPath");
    dir = new QListWidget(this);
    dir->setObjectName("dir");
    auto* ext = new QLabel("*.ini", this);
    ext->setObjectName("Ext");
    file = new QListWidget(this);
    file->setObjectName("file");
    auto* nameLabel = new QLabel("File name", this);
    nameField = new QLineEdit(this);
    nameField->setObjectName("txtFile");
    auto* extLabel = new QLabel(".ini", this);
    saveButton = new QToolButton(this);
    saveButton->setObjectName("cmdSave");
    // Disabled until the name box has text; the textChanged connection below keeps it in step.
    saveButton->setEnabled(false);

    pathFrame = new QGroupBox(this);
    pathFrame->setObjectName("Frame1");
    pathField = new QLineEdit(pathFrame);
    pathField->setObjectName("txtFile1");
    // Its text comes only from the stored setting in prepare or from the standard dialog in
    // onChooseFolder.
    pathField->setReadOnly(true);
    folderButton = new QToolButton(pathFrame);
    folderButton->setObjectName("cmdDir");
    folderButton->setToolTip("Load setup all readers");
    folderButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    openButton = new QToolButton(pathFrame);
    openButton->setObjectName("cmdOpen");
    openButton->setToolTip("Select file setup");
    openButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    auto* frameRow = new QHBoxLayout(pathFrame);
    frameRow->addWidget(pathField, 1);
    frameRow->addWidget(folderButton);
    frameRow->addWidget(openButton);

    warningLabel = new QLabel("WARNING : Existing file will be overwritten without prompt", this);
    warningLabel->setObjectName("lblWarn");
    warningLabel->setStyleSheet("color: red;");
    warningLabel->setWordWrap(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cmdCancel");
    cancelButton->setAutoDefault(false);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(drive);
    left->addWidget(folderLabel);
    left->addWidget(dir, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ext);
    right->addWidget(file, 1);
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameField, 1);
    nameRow->addWidget(extLabel);
    nameRow->addWidget(saveButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(warningLabel, 1);
    bottom->addWidget(cancelButton);
    auto* main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(nameRow);
    main->addWidget(pathFrame);
    main->addLayout(bottom);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            drive->addItem(volume.rootPath());
    // "/" is moved to the top only when it is listed and not already first; findText gives -1 when
    // it is absent and 0 when it is first, and both skip the move.
    const int root = drive->findText("/");
    if (root > 0) {
        drive->removeItem(root);
        drive->insertItem(0, "/");
    }

    connect(drive, &QComboBox::activated, this, [this] { driveChanged(); });
    connect(dir, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // ".." works through the same call: absoluteFilePath joins it, and setFolder's
        // canonicalPath resolves it to the parent.
        setFolder(QDir(folder_).absoluteFilePath(item->text()));
    });
    connect(file, &QListWidget::itemClicked, this, [this] { fileClicked(); });
    connect(file, &QListWidget::itemDoubleClicked, this, [this] { fileDoubleClicked(); });
    connect(nameField, &QLineEdit::textChanged, this, [this](const QString& t) { saveButton->setEnabled(!t.isEmpty()); });
    connect(nameField, &QLineEdit::returnPressed, this, &SetupFileDialog::onSave);
    connect(pathField, &QLineEdit::returnPressed, this, &SetupFileDialog::onSave);
    connect(saveButton, &QToolButton::clicked, this, &SetupFileDialog::onSave);
    connect(folderButton, &QToolButton::clicked, this, &SetupFileDialog::onChooseFolder);
    connect(openButton, &QToolButton::clicked, this, &SetupFileDialog::onOpen);
    connect(cancelButton, &QPushButton::clicked, this, &SetupFileDialog::onCancel);
    // Lets eventFilter see Escape in the name box and the other keys in the folder list.
    dir->installEventFilter(this);
    nameField->installEventFilter(this);
}

std::string SetupFileDialog::programPath() const
{
    return std::as_const(programSession()).state().paths.ProgramPath;
}

void SetupFileDialog::prepare()
{
    prepared_ = true;
    const SetupDialogLook look = SetupDialogLookOf(dialogMode);
    setWindowTitle(qtext(look.caption));
    saveButton->setToolTip(qtext(look.saveToolTip));
    saveButton->setIcon(style()->standardIcon(look.savePicture == 2 ? QStyle::SP_DialogSaveButton
                                                                 : QStyle::SP_DialogOpenButton));
    warningLabel->setVisible(look.warningShown);
    openButton->setEnabled(look.openEnabled);
    pathFrame->setVisible(look.frameShown);
    if (!look.frameCaption.empty())
        pathFrame->setTitle(qtext(look.frameCaption));
    // Width is at least 480 pixels; height comes from the look, e.g. 6000 twips gives 400 pixels.
    resize(qMax(width(), 480), look.heightTwips / kTwipsPerPixel);

    // Starts with the last file taken through the standard dialog, which onChooseFolder stores
    // under the same setting.
    pathField->setText(qtext(settings().dia("cdOpenAsDirNetSetting")));
    // A given setupPath is created first, because setFolder ignores folders that do not exist;
    // without one the lists start in the program folder.
    if (!setupPath.empty())
        EnsureFolder(setupPath);
    setFolder(setupPath.empty() ? qtext(programPath()) : qtext(setupPath));
}

void SetupFileDialog::showEvent(QShowEvent* event)
{
    if (!prepared_)
        prepare();
    QDialog::showEvent(event);
    if (nameField->isVisible())
        nameField->setFocus();
}

void SetupFileDialog::setFolder(const QString& folder)
{
    QDir d(folder);
    if (!d.exists())
        return;
    // canonicalPath gives a real absolute path, so the drive match below and the later joins do
    // not see ".." or links.
    folder_ = d.canonicalPath();
    folderLabel->setText(folder_);
    dir->clear();
    if (!d.isRoot())
        dir->addItem("..");
    dir->addItems(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    // Selects the last drive whose root begins folder_; "/" is skipped because it begins every
    // absolute path, so the combo box stays as it was when only "/" matches.
    for (int i = 0; i < drive->count(); ++i)
        if (folder_.startsWith(drive->itemText(i)) && drive->itemText(i) != "/")
            drive->setCurrentIndex(i);
    refreshFiles();
}

void SetupFileDialog::refreshFiles()
{
    file->clear();
    file->addItems(QDir(folder_).entryList({"*.ini"}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void SetupFileDialog::driveChanged()
{
    setFolder(drive->currentText());
}

void SetupFileDialog::fileClicked()
{
    const QListWidgetItem* item = file->currentItem();
    if (!item)
        return;
    // Drops the four characters of ".ini", shown beside the box, so "site.ini" gives "site"; qMax
    // keeps a shorter name from giving a negative count.
    nameField->setText(item->text().left(qMax(0, static_cast<int>(item->text().size()) - 4)));
    saveButton->setEnabled(!nameField->text().isEmpty());
}

void SetupFileDialog::fileDoubleClicked()
{
    const QListWidgetItem* item = file->currentItem();
    // A double-click fills the name box as a click does, makes the shown folder the setupPath that
    // onSave hands to SetupFileOfName, and saves or opens at once.
    if (!item || blank(item->text()))
        return;
    fileClicked();
    setupPath = text(folder_);
    onSave();
}

bool SetupFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape in the name box rejects without setting cancelledByUser, which only the Cancel
        // button sets.
        if (watched == nameField && key->key() == Qt::Key_Escape) {
            finish(QDialog::Rejected);
            return true;
        }
        // Any other key in the folder list, such as an arrow, reloads the files of folder_; Return
        // and Enter are left to itemActivated, which changes folder.
        if (watched == dir && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            refreshFiles();
    }
    return QDialog::eventFilter(watched, event);
}

// Each top-level main window is disabled or enabled, so the program cannot be used while a file is
// written or read.
void SetupFileDialog::setMainWindowEnabled(bool enabled)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            w->setEnabled(enabled);
}

void SetupFileDialog::finish(int result)
{
    // Hides and lets pending events run, so the window is gone before done ends the modal loop.
    hide();
    QCoreApplication::processEvents();
    done(result);
}

void SetupFileDialog::onSave()
{
    // Which box must be filled depends on whether a file was taken through the standard dialog.
    if (standardChoice_) {
        if (blank(pathField->text())) {
            MsgBox("Plase insert file name...", kMsgExclamation);
            pathField->setFocus();
            return;
        }
    } else if (blank(nameField->text())) {
        MsgBox("Please insert file name...", kMsgExclamation);
        nameField->setFocus();
        return;
    }
    // The wait cursor and the disabled main window are undone on both the error and the success
    // path below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setMainWindowEnabled(false);
    // The SaveSetup folder is created in every case, also when the target lies elsewhere.
    EnsureFolder(NormalizePath(programPath() + "/SaveSetup"));
    // A file taken through the standard dialog is the one the user chose there; the name box may
    // still be empty or name another file.
    const std::string target = standardChoice_
                                   ? text(pathField->text())
                                   : SetupFileOfName(setupPath, text(folder_), text(nameField->text()), programPath());
    // If the target cannot be made available, the error is reported and the dialog rejects without
    // running the session.
    if (!EnsureFile(target)) {
        setMainWindowEnabled(true);
        QApplication::restoreOverrideCursor();
        ReportError("frmDlgSave", "cmdSave_Click", kErrPathNotFound, "Path/File access error: " + target);
        finish(QDialog::Rejected);
        return;
    }
    runSetupFile(dialogMode, target);
    if (afterRun)
        afterRun();
    ShowNotice(SetupCompleteNotice(dialogMode), kMsgInformation, 1000);
    hide();
    QCoreApplication::processEvents();
    setMainWindowEnabled(true);
    QApplication::restoreOverrideCursor();
    done(QDialog::Accepted);
}

void SetupFileDialog::onChooseFolder()
{
    const std::string setting = settings().dia("cdOpenAsDirNetSetting");
    std::string start = SetupStandardDialogFolder(setting);
    FileDialogRequest request;
    request.filter = "*.ini|*.ini";
    // Save mode ends in one step: the chosen path is saved at once and the dialog accepted,
    // without onSave.
    if (IsSaveMode(dialogMode)) {
        if (!blank(qtext(start)))
            EnsureFolder(start);
        request.title = "Save";
        request.initialPath = NormalizePath(start);
        const FileDialogAnswer answer = notices().saveFileDialog(request);
        if (!answer.accepted || answer.path.empty())
            return;
        pathField->setText(qtext(answer.path));
        runSetupFile(dialogMode, answer.path);
        standardChoice_ = true;
        settings().setDia("cdOpenAsDirNetSetting", answer.path);
        hide();
        ShowNotice(SetupCompleteNotice(dialogMode), kMsgInformation, 1000);
        done(QDialog::Accepted);
        return;
    } else {
        if (blank(qtext(start)))
            start = programPath();
        else
            EnsureFolder(start);
        request.title = "Open";
        // A stored setting naming an .ini file, in any case, opens the dialog on that file;
        // otherwise it opens on the start folder.
        request.initialPath = qtext(setting).contains(".INI", Qt::CaseInsensitive) ? setting : start;
        const FileDialogAnswer answer = notices().openFileDialog(request);
        if (!answer.accepted || answer.path.empty())
            return;
        pathField->setText(qtext(answer.path));
        // Open mode only records the choice; the open button or onSave then run it from the path
        // field.
        standardChoice_ = true;
        settings().setDia("cdOpenAsDirNetSetting", answer.path);
    }
    if (openButton->isEnabled())
        openButton->setFocus();
}

void SetupFileDialog::onOpen()
{
    if (blank(pathField->text())) {
        MsgBox("Please insert file name from CommonDialog...", kMsgExclamation);
        pathField->setFocus();
        return;
    }
    // When the file gave nothing, the dialog stays open and no notice is shown.
    if (!runSetupFile(dialogMode, text(pathField->text())))
        return;
    ShowNotice(SetupCompleteNotice(dialogMode), kMsgInformation, 1000);
    finish(QDialog::Accepted);
}

void SetupFileDialog::onCancel()
{
    // Lets callers tell the Cancel button from the other rejections, such as Escape or a path
    // error.
    cancelledByUser = true;
    finish(QDialog::Rejected);
}

} // namespace tintara
