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

void frmLumiview::setCommandValue(int index, int value)
{
    if (value == 1 && !strip_.busy() && strip_.value(index) != 1) {
        chkCommandClick(index);
        return;
    }
    strip_.setQuietly(index, value);
    applyStrip();
}

void frmLumiview::chkCommandClick(int index)
{
    if (!strip_.click(index)) {
        applyStrip();
        return;
    }
    applyStrip();
    editor_->mode = index;
    if (picMain_->isVisible())
        picMain_->setFocus();
    AkceCommand(index);
}

bool frmLumiview::askClearAllTargets()
{
    if (analysisState().LiveTargets <= 0)
        return false;
    return notices().askYesNo(kClearAllQuestion, "Information");
}

void frmLumiview::clearAllTargets()
{
    TargetEditor::Step step(*editor_);
    editor_->ClearColorSquareAll();
    strip_.allTargetsCleared();
    applyStrip();
    picMain_->update();
}

bool frmLumiview::undoTargets()
{
    if (!editor_->undo())
        return false;
    targetsPutBack();
    return true;
}

bool frmLumiview::redoTargets()
{
    if (!editor_->redo())
        return false;
    targetsPutBack();
    return true;
}

void frmLumiview::targetsPutBack()
{
    if (analysisState().LiveTargets > 0)
        strip_.targetsInserted();
    else
        strip_.allTargetsCleared();
    applyStrip();
    picMain_->update();
}

void frmLumiview::AkceCommand(int index)
{
    try {
        const AkceAction action = AkceCommandFor(index);
        if (action.removePointer)
            targetLayer_->unsetCursor();
        switch (action.kind) {
        case AkceKind::ModeOnly:
            break;
        case AkceKind::FindMode:
            setCommandValue(0, 1);
            break;
        case AkceKind::LoadWindows: {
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
                    LoadForm(key);
            }
            setCommandValue(2, 1);
            break;
        }
        case AkceKind::WhiteBalance:
            if (askClearAllTargets())
                clearAllTargets();
            if (!TmpFileName.empty()) {
                const PictureReadResult r = ReadPictureFile(QString::fromStdString(TmpFileName));
                if (r.ok()) {
                    setDisplayed(r.image);
                    ArrangeScrollBars();
                }
            }
            LoadForm("frmWhiteBalance");
            break;
        case AkceKind::OpenPicture: {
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
        case AkceKind::RandomTargets: {
            const QImage& picture = analysedPicture();
            RandomTargets(targets(), picture.width(), picture.height());
            picMain()->update();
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
        case AkceKind::ClearAllTargets:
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
        case AkceKind::AutoDetect:
            strip_.setBusy(true);
            strip_.setQuietly(14, 0);
            strip_.setBusy(false);
            setCommandValue(2, 1);
            OpenAutoDetect();
            return;
        case AkceKind::SelectArea:
            strip_.setQuietly(15, 1);
            applyStrip();
            break;
        }
        editor_->hideSelection();
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "AkceCommand", kErrInvalidProcedureCall, e.what());
    }
}

void frmLumiview::LoadForm(const std::string& key)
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

void frmLumiview::OpenAutoDetect()
{
    BusyCursor busy;
    try {
        if (askClearAllTargets())
            clearAllTargets();
        const std::string working = tempFile("tmp.bmp");
        const QString workingPath = QString::fromStdString(working);
        const bool area = !picBuff_.isNull() && (picBuff_.width() > 1 || picBuff_.height() > 1);
        QImage picAuto;
        QString error;
        bool written = false;
        // The working file lives in the program's own folder and goes with it: not forced to disk.
        if (area) {
            written = WritePictureFile(picBuff_, workingPath, PictureFormat::Bmp, &error, false);
        } else if (!picMasc_.isNull()) {
            picAuto = AutoDetectWorkingPicture(picMasc_);
            written = WritePictureFile(picAuto, workingPath, PictureFormat::Bmp, &error, false);
            picAutoSize_ = picAuto.size();
        }
        if (!written && !error.isEmpty())
            ReportError("frmLumiview", "OpenAutoDetect", kErrPermissionDenied, error.toStdString());

        int place = -1;
        for (int i = 0; i < kAutoDetectPlaces && place < 0; ++i)
            if (!frmAuto[static_cast<size_t>(i)])
                place = i;
        if (place < 0) {
            ShowNotice(kNoMoreAutoDetect, kMsgInformation, 4000);
        } else if (written && hooks.makeAutoDetect) {
            AutoDetectRequest request;
            if (area) {
                request.PicWidth = picBuff_.width();
                request.PicHeight = picBuff_.height();
                request.KoefWidth = buffLeft_;
                request.KoefHeight = buffTop_;
                request.TypType = 2;
            } else {
                request.PicWidth = picAuto.width();
                request.PicHeight = picAuto.height();
                request.TypType = 1;
            }
            request.MyFormName = "frmAuto_" + std::to_string(place);
            request.SoursFileName = working;
            if (QWidget* window = hooks.makeAutoDetect(request)) {
                frmAuto[static_cast<size_t>(place)] = window;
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
