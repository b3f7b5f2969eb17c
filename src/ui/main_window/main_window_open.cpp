// Opening a picture the ways desktop users expect beside the picture browser: a path given on
// the command line, a file dropped onto the window, the standard open dialog. Each ends as a
// choice in the browser does; a whole slide named so ends in the slide field dialog.
#include "ui/main_window/main_window.h"
#include "io/program/program_services.h"
#include "io/slide/slide_file.h"
#include "core/program/app_state.h"
#include "core/program/shared_procedures.h"
#include "core/base/notices.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace tintara {

namespace {

constexpr const char* kPictureFilter =
    "Pictures (*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.png;*.tif;*.tiff;*.wmf)|"
    "*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.png;*.tif;*.tiff;*.wmf|All files (*.*)|*.*";

// The first local file the drag carries; empty when it carries none.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

} // namespace

bool MainWindow::openPictureFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.isFile()) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return false;
    }
    // A whole slide is never read whole: a field of it is chosen and opened instead.
    if (IsWholeSlide(info.absoluteFilePath().toStdString()))
        return openSlideField(info.absoluteFilePath().toStdString());
    if (!mayReplaceWork())
        return false;
    closeWindowsOfThePreviousPicture();
    const std::string absolute = info.absoluteFilePath().toStdString();
    if (!OpenPicture(1, true, absolute))
        return false;
    AddRecentFile(settings(), absolute);
    BuildMenu();
    if (QAction* save = menuItem("keySavePic"))
        save->setEnabled(true);
    return true;
}

void MainWindow::closeWindowsOfThePreviousPicture()
{
    for (QPointer<QWidget>& w : detectionWindows)
        if (w)
            w->close();
    for (const char* key : {"frmWhiteBalance", "frmDiametr", "frmRandom", "frmViewHTML", "frmCalculate", "frmZoom"})
        if (QWidget* w = FindWindowByKey(key))
            w->close();
}

std::string MainWindow::askForFileToOpen(const char* title, const char* filter)
{
    FileDialogRequest request;
    request.title = title;
    request.initialPath = settings().dia("cdOpenAsDirPicSetting");
    // The folder of the picture on view, however it was opened (browser, recent list, a drop).
    if (pictureLoaded_ && pictureName_.empty() && !workingFile.empty()) {
        const QFileInfo shown(QString::fromStdString(workingFile));
        if (shown.absoluteDir().exists())
            request.initialPath = shown.absolutePath().toStdString();
    }
    request.filter = filter;
    const FileDialogAnswer answer = notices().openFileDialog(request);
    if (!answer.accepted || answer.path.empty())
        return {};
    settings().setDia("cdOpenAsDirPicSetting", QFileInfo(QString::fromStdString(answer.path)).absolutePath().toStdString());
    return answer.path;
}

void MainWindow::openWithFileDialog()
{
    if (const std::string path = askForFileToOpen("Open picture", kPictureFilter); !path.empty())
        openPictureFile(path);
}

bool MainWindow::openStartupArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith('-'))
            return openPictureFile(argument.toStdString());
    return false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    openPictureFile(file.toStdString());
}

} // namespace tintara
