#pragma once
// The setup-file dialog: a folder and an ".ini" name chosen from lists, or any file through the
// standard dialog, and then the writer or reader of the mode run on it. Created per use by its
// caller, which sets TypeF and PathSetup, shows it modally and reads ActCancel afterwards.
#include "core/program/setup_file_rules.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tintara {

class frmDlgSave : public QDialog {
    Q_OBJECT
public:
    explicit frmDlgSave(QWidget* parent = nullptr);

    int TypeF = kSaveSortMethod;
    std::string PathSetup;
    bool ActCancel = false;

    // Applies the mode and the starting folder; showing the dialog runs it as well.
    void prepare();

    // The program folder that holds "SaveSetup" (the per-user data folder).
    std::string programPath() const;

    QString currentFolder() const { return folder_; }
    void setFolder(const QString& folder);

    // Controls, for the callers' and the tests' hands.
    QComboBox* drive = nullptr;
    QListWidget* dir = nullptr;
    QLabel* dirPath = nullptr;
    QListWidget* file = nullptr;
    QLineEdit* txtFile = nullptr;
    QToolButton* cmdSave = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtFile1 = nullptr;
    QToolButton* cmdDir = nullptr;
    QToolButton* cmdOpen = nullptr;
    QLabel* lblWarn = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Runs after a writer or reader has run on a confirmed file, before the closing notice.
    std::function<void()> afterRun;

public slots:
    void cmdSave_Click();
    void cmdDir_Click();
    void cmdOpen_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void driveChanged();
    void fileClicked();
    void fileDoubleClicked();
    void refreshFiles();
    void finish(int result);
    void setMainWindowEnabled(bool enabled);

    QString folder_;
    bool standardChoice_ = false;
    bool prepared_ = false;
};

} // namespace tintara
