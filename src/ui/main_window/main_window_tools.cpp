// The main window's tool buttons: check states, the action of each button, opening tool windows
// by key and launching auto-detection.
#include "io/picture/picture_file.h"
#include "core/detection/detection_picture_scale.h"
#include "io/picture/detection_working_picture.h"
#include "ui/main_window/main_window.h"
#include "ui/colour/random_targets_command.h"
#include "ui/base/picture_box.h"
#include "ui/targets/target_layer.h"
#include "core/base/settings_store.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/tool_window.h"
#include "ui/base/window_factory.h"
#include "core/base/notices.h"
#include "ui/base/busy_cursor.h"
#include "io/program/program_services.h"

#include <QPainter>
#include <QToolButton>
#include <exception>

namespace tintara {

void MainWindow::setCommandValue(int index, int value)
{
    if (value == 1 && !strip_.busy() && strip_.value(index) != 1) {
        onCommandClicked(index);
        return;
    }
    strip_.setQuietly(index, value);
    applyStrip();
}

void MainWindow::onCommandClicked(int index)
{
    if (!strip_.click(index)) {
        applyStrip();
        return;
    }
    applyStrip();
    editor_->mode = index;
    if (pictureBox_->isVisible())
        pictureBox_->setFocus();
    RunToolCommand(index);
}

bool MainWindow::askClearAllTargets()
{
    if (analysisState().LiveTargets <= 0)
        return false;
    return notices().askYesNo(kClearAllQuestion, "Information");
}

void MainWindow::clearAllTargets() { session_.clearTargets(); }

void MainWindow::showTargetsCleared()
{
    strip_.allTargetsCleared();
    applyStrip();
    pictureBox_->update();
}

void MainWindow::showTargetsTransferred(int added)
{
    pictureBox_->update();
    if (added > 0) {
        strip_.setEnabled(1, true);
        strip_.setEnabled(3, true);
        applyStrip();
    }
    // The transfer is over: back to inserting and moving targets.
    setCommandValue(2, 1);
    strip_.setMode(2);
    editor_->mode = 2;
}

bool MainWindow::undoTargets()
{
    if (!editor_->undo())
        return false;
    targetsPutBack();
    return true;
}

bool MainWindow::redoTargets()
{
    if (!editor_->redo())
        return false;
    targetsPutBack();
    return true;
}

void MainWindow::targetsPutBack()
{
    if (analysisState().LiveTargets > 0)
        strip_.targetsInserted();
    else
        strip_.allTargetsCleared();
    applyStrip();
    pictureBox_->update();
}

void MainWindow::RunToolCommand(int index)
{
    try {
        const ToolCommand action = ToolCommandFor(index);
        if (action.removePointer)
            targetLayer_->unsetCursor();
        switch (action.kind) {
        case ToolCommandKind::ModeOnly:
            break;
        case ToolCommandKind::FindMode:
            setCommandValue(0, 1);
            break;
        case ToolCommandKind::LoadWindows: {
            // A pair of windows comes and goes together, also after one was minimised alone:
            // both shown are both minimised, otherwise each that is not shown comes.
            bool allShown = true;
            for (const std::string& key : action.windowKeys) {
                const QWidget* window = FindWindowByKey(key);
                allShown = allShown && window && window->isVisible() && !window->isMinimized();
            }
            for (const std::string& key : action.windowKeys) {
                const QWidget* window = FindWindowByKey(key);
                if (allShown || !window || !window->isVisible() || window->isMinimized())
                    OpenToolWindow(key);
            }
            setCommandValue(2, 1);
            break;
        }
        case ToolCommandKind::WhiteBalance:
            if (askClearAllTargets())
                clearAllTargets();
            if (!workingFile.empty()) {
                const PictureReadResult r = ReadPictureFile(QString::fromStdString(workingFile));
                if (r.ok()) {
                    setDisplayed(r.image);
                    ArrangeScrollBars();
                }
            }
            OpenToolWindow("frmWhiteBalance");
            break;
        case ToolCommandKind::OpenPicture: {
            strip_.setBusy(true);
            const bool loaded = OpenPicture(0, 0, "");
            if (loaded) {
                strip_.setBusy(false);
                strip_.setEnabled(3, false);
                setCommandValue(2, 1);
                strip_.setMode(2);
            } else {
                strip_.setQuietly(7, 0);
                strip_.setBusy(false);
            }
            applyStrip();
            break;
        }
        case ToolCommandKind::RandomTargets: {
            const QImage& picture = analysedPicture();
            RandomTargets(targets(), picture.width(), picture.height());
            pictureBox()->update();
            strip_.setBusy(true);
            strip_.setQuietly(2, 1);
            strip_.setQuietly(11, 0);
            strip_.setBusy(false);
            strip_.setMode(2);
            editor_->mode = 2;
            if (analysisState().LiveTargets > 0) {
                strip_.targetsPlaced();
                ShowWindowByKey("frmZoom", kSwMinimize);
            }
            applyStrip();
            break;
        }
        case ToolCommandKind::ClearAllTargets:
            if (askClearAllTargets())
                clearAllTargets();
            strip_.setBusy(true);
            strip_.setQuietly(2, 1);
            strip_.setQuietly(12, 0);
            strip_.setBusy(false);
            strip_.setMode(2);
            editor_->mode = 2;
            if (analysisState().LiveTargets <= 0)
                strip_.allTargetsCleared();
            applyStrip();
            break;
        case ToolCommandKind::AutoDetect:
            strip_.setBusy(true);
            strip_.setQuietly(14, 0);
            strip_.setBusy(false);
            setCommandValue(2, 1);
            OpenAutoDetect();
            return;
        case ToolCommandKind::SelectArea:
            strip_.setQuietly(15, 1);
            applyStrip();
            break;
        }
        editor_->hideSelection();
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "AkceCommand", kErrInvalidProcedureCall, e.what());
    }
}

void MainWindow::OpenToolWindow(const std::string& key)
{
    try {
        if (QWidget* window = FindWindowByKey(key)) {
            if (!window->isVisible())
                window->setVisible(true);
            if (window->isMinimized() || window->isMaximized()) {
                // It comes back where it was, unless the main window has since moved under it or
                // the screen has shrunk.
                KeepOnScreenAndClear(window);
                window->showNormal();
            }
            else
                window->showMinimized();
            return;
        }
        QWidget* window = MakeWindow(key);
        if (!window)
            return;
        if (auto* tool = qobject_cast<ToolWindow*>(window))
            tool->load();
        else
            window->show();
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "LoadForm", kErrInvalidProcedureCall, e.what());
    }
}

void MainWindow::OpenAutoDetect()
{
    BusyCursor busy;
    try {
        if (askClearAllTargets())
            clearAllTargets();
        const std::string working = tempFile("tmp.bmp");
        const QString workingPath = QString::fromStdString(working);
        const bool area = !selectionBuffer_.isNull() && (selectionBuffer_.width() > 1 || selectionBuffer_.height() > 1);
        QImage detectionPicture;
        QString error;
        bool written = false;
        // The working file lives in the program's own folder and goes with it: not forced to disk.
        if (area) {
            written = WritePictureFile(selectionBuffer_, workingPath, PictureFormat::Bmp, &error, false);
        } else if (!originalPicture_.isNull()) {
            detectionPicture = AutoDetectWorkingPicture(originalPicture_);
            written = WritePictureFile(detectionPicture, workingPath, PictureFormat::Bmp, &error, false);
            detectionPictureSize_ = detectionPicture.size();
        }
        if (!written && !error.isEmpty())
            ReportError("frmLumiview", "OpenAutoDetect", kErrPermissionDenied, error.toStdString());

        int place = -1;
        for (int i = 0; i < kAutoDetectPlaces && place < 0; ++i)
            if (!detectionWindows[static_cast<size_t>(i)])
                place = i;
        if (place < 0) {
            ShowNotice(kNoMoreAutoDetect, kMsgInformation, 4000);
        } else if (written && hooks.makeAutoDetect) {
            AutoDetectRequest request;
            if (area) {
                request.pictureWidth = selectionBuffer_.width();
                request.pictureHeight = selectionBuffer_.height();
                request.areaLeft = buffLeft_;
                request.areaTop = buffTop_;
                request.areaKind = 2;
                request.sourceWidth = selectionBuffer_.width();
                request.sourceHeight = selectionBuffer_.height();
            } else {
                request.pictureWidth = detectionPicture.width();
                request.pictureHeight = detectionPicture.height();
                request.areaKind = 1;
                request.sourceWidth = originalPicture_.width();
                request.sourceHeight = originalPicture_.height();
            }
            request.windowKey = "frmAuto_" + std::to_string(place);
            request.sourceFile = working;
            if (QWidget* window = hooks.makeAutoDetect(request)) {
                detectionWindows[static_cast<size_t>(place)] = window;
                if (auto* tool = qobject_cast<ToolWindow*>(window))
                    tool->load();
                window->showNormal();
            }
            ResetSelectionBuffer();
        }
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "OpenAutoDetect", kErrInvalidProcedureCall, e.what());
    }
    editor_->hideSelection();
    editor_->selection().reset();
    strip_.setMode(2);
    editor_->mode = 2;
}

} // namespace tintara
