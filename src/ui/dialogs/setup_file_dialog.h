#pragma once
// The setup-file dialog: a folder and an ".ini" name chosen from lists, or any file through the
// standard dialog, and then the writer or reader of the mode run on it. Created per use by its
// caller, which sets dialogMode and setupPath, shows it modally and reads cancelledByUser afterwards.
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

class SetupFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetupFileDialog(QWidget* parent = nullptr);

    int dialogMode = kSaveSortMethod;
    std::string setupPath;
    bool cancelledByUser = false;

    // Applies the mode and the starting folder; showing the dialog runs it as well.
    void prepare();

    // The program folder that holds "SaveSetup" (the per-user data folder).
    std::string programPath() const;

    QString currentFolder() const { return folder_; }
    void setFolder(const QString& folder);

    // Controls, for the callers' and the tests' hands.
    QComboBox* drive = nullptr;
    QListWidget* dir = nullptr;
    QLabel* folderLabel = nullptr;
    QListWidget* file = nullptr;
    QLineEdit* nameField = nullptr;
    QToolButton* saveButton = nullptr;
    QGroupBox* pathFrame = nullptr;
    QLineEdit* pathField = nullptr;
    QToolButton* folderButton = nullptr;
    QToolButton* openButton = nullptr;
    QLabel* warningLabel = nullptr;
    QPushButton* cancelButton = nullptr;

    // Runs after a writer or reader has run on a confirmed file, before the closing notice.
    std::function<void()> afterRun;

public slots:
    void onSave();
    void onChooseFolder();
    void onOpen();
    void onCancel();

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
