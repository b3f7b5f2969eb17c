/*
 * Saves a picture through the notice service's save dialog. SaveWorkFile passes the displayed
 * picture on unchanged or composes the annotated one first; SavePictureBmp then takes the
 * remembered folder and filter of that kind from the settings, asks for the file, stores the
 * answer and has writePlanned write it, reporting a failure through ReportError. Hooks supply the
 * clock, the opened picture's path, the stain legend and the zoom window to minimise; each may be
 * left unset.
 */
#include "io/result_picture/picture_saver.h"
#include "io/program/program_services.h"

#include "io/picture/picture_file.h"
#include "core/result_picture/picture_save_names.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "core/base/notices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>

namespace tintara {

namespace {

constexpr const char* kWindowName = "frmLumiview";

struct SaveKeys {
    const char* path;
    const char* index;
};

SaveKeys keysOf(int kind)
{
    // Every kind other than kSaveAnnotated uses the plain picture's keys.
    if (kind == kSaveAnnotated)
        return {"cdSaveAsDirResSetting", "cdSaveAsIndexSetting"};
    return {"cdSaveMainPicSetting", "cdSaveMainPicIndexSetting"};
}

void letEventsRun()
{
    // Events are only processed when an application object exists, so a run without one still
    // saves.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The hourglass for as long as the file is being written.
class BusyPointer {
public:
    // The wait cursor is set only under a QGuiApplication; shown_ records whether an override is
    // pending.
    BusyPointer() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void restore()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
        // Clearing shown_ keeps the destructor from restoring a second time after an explicit
        // restore.
        shown_ = false;
    }

private:
    bool shown_;
};

struct WriteFailure {
    long number = 0;
    std::string description;
};

WriteFailure failureFor(const QString& path, const QString& message)
{
    // A missing folder is reported as path not found, anything else as permission denied, with the
    // writer's message as description.
    const bool folderMissing = !QFileInfo(path).absoluteDir().exists();
    return {folderMissing ? kErrPathNotFound : kErrPermissionDenied, message.toStdString()};
}

PictureFormat formatOf(int filter)
{
    switch (filter) {
    case kSaveJpeg:
        return PictureFormat::Jpeg;
    case kSaveGif:
        return PictureFormat::Gif;
    case kSavePng:
        return PictureFormat::Png;
    case kSaveTiff:
        return PictureFormat::Tiff;
    // Any unknown filter is written as BMP.
    default:
        return PictureFormat::Bmp;
    }
}

// A JPEG or GIF is converted from a bitmap written beside it. A file the user already keeps under
// the bitmap's name is neither overwritten nor deleted: the picture is then converted straight
// from memory.
bool writePlanned(const QImage& image, const PictureSavePlan& plan, WriteFailure& failure)
{
    const QString path = QString::fromStdString(plan.path);
    QString message;
    // Without a temporary name, or when a file already holds it, the picture is written directly
    // in the final format.
    if (plan.tempBmpPath.empty() || QFileInfo::exists(QString::fromStdString(plan.tempBmpPath))) {
        if (WritePictureFile(image, path, formatOf(plan.filter), &message))
            return true;
        failure = failureFor(path, message);
        return false;
    }
    const QString temp = QString::fromStdString(plan.tempBmpPath);
    // failedPath names the file a failure concerns: the bitmap until it has been read back, the
    // final file after that.
    QString failedPath = temp;
    bool ok = WritePictureFile(image, temp, PictureFormat::Bmp, &message, false);
    if (ok) {
        const PictureReadResult bitmap = ReadPictureFile(temp);
        if (bitmap.ok()) {
            failedPath = path;
            ok = WritePictureFile(bitmap.image, path, formatOf(plan.filter), &message);
        } else {
            ok = false;
            message = bitmap.error;
        }
    }
    // The temporary bitmap is removed whether the conversion succeeded or not.
    if (QFileInfo::exists(temp))
        QFile::remove(temp);
    if (!ok)
        failure = failureFor(failedPath, message);
    return ok;
}

} // namespace

PictureSaver::PictureSaver(Hooks hooks, AppState& state) : hooks_(std::move(hooks)), state_(state) {}

std::string PictureSaver::proposedName(int kind) const
{
    if (kind != kSaveAnnotated)
        return "untitled";
    // The hook lets the caller fix the moment; otherwise the current time is used, in the system
    // locale's short forms.
    const QDateTime now = hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return ResultPictureFileName(locale.toString(now.date(), QLocale::ShortFormat).toStdString(),
                                 locale.toString(now.time(), QLocale::ShortFormat).toStdString());
}

void PictureSaver::SaveWorkFile(int kind, const QImage& displayed, const TargetTable& table, const ResultMarks& marks)
{
    if (displayed.isNull())
        return;
    if (kind == kSavePlain) {
        SavePictureBmp(kSavePlain, displayed);
    } else if (kind == kSaveAnnotated) {
        AnnotationSources sources = AnnotationSourcesFromState(table, marks, state_);
        if (hooks_.stainLegend)
            sources.stainLegend = hooks_.stainLegend();
        const QImage annotated = ComposeAnnotatedPicture(displayed, sources);
        if (!annotated.isNull())
            SavePictureBmp(kSaveAnnotated, annotated);
    }
}

bool PictureSaver::SavePictureBmp(int kind, const QImage& image)
{
    SettingsStore& store = settings();
    const SaveKeys keys = keysOf(kind);
    std::string lastPath = store.dia(keys.path);
    std::string lastIndex = store.dia(keys.index);
    // The annotated kind needs both folder and index remembered, the plain kind only the folder.
    // Missing ones fall back to the program's folder and index "1", written back only for the
    // annotated kind.
    if (kind == kSaveAnnotated ? (lastPath.empty() || lastIndex.empty()) : lastPath.empty()) {
        lastPath = state_.paths.ProgramPath;
        lastIndex = "1";
        if (kind == kSaveAnnotated) {
            store.setDia(keys.path, lastPath);
            store.setDia(keys.index, lastIndex);
        }
    }

    letEventsRun();
    FileDialogRequest request;
    request.initialPath = SaveDialogStartPath(lastPath, proposedName(kind));
    // The result of a picture file goes beside it under its name, as "NAME-result".
    const std::string picture = hooks_.picturePath ? hooks_.picturePath() : std::string();
    // For a result picture of an opened file whose folder exists, the dialog starts beside that
    // file instead.
    if (kind == kSaveAnnotated && !picture.empty()) {
        const QFileInfo file(QString::fromStdString(picture));
        if (file.absoluteDir().exists())
            request.initialPath = file.absoluteDir().filePath(file.completeBaseName() + "-result").toStdString();
    }
    request.filter = kPictureSaveFilter;
    request.filterIndex = PictureSaveFilterIndex(static_cast<int>(leadingNumber(lastIndex)));
    const FileDialogAnswer answer = notices().saveFileDialog(request);
    // A cancelled dialog or an empty path ends here without touching the settings.
    if (!answer.accepted || answer.path.empty())
        return false;

    BusyPointer busy;
    const PictureSavePlan plan = PlanPictureSave(answer.path, PictureSaveFilterIndex(answer.filterIndex));
    // Path and filter are stored before writing, so a failed write still proposes the same file
    // next time.
    store.setDia(keys.path, answer.path);
    store.setDia(keys.index, std::to_string(plan.filter));

    WriteFailure failure;
    if (!writePlanned(image, plan, failure)) {
        // The cursor is restored before the error is reported, so the report does not appear under
        // the hourglass.
        busy.restore();
        ReportError(kWindowName, "SavePictureBmp", failure.number, failure.description);
        return false;
    }
    // The recent list is for slides to analyse; a result picture carries its own annotations.
    if (kind != kSaveAnnotated)
        AddRecentFile(settings(), plan.path);
    // The zoom window is minimised only after a successful write.
    if (hooks_.minimiseZoomWindow)
        hooks_.minimiseZoomWindow();
    busy.restore();
    ShowNotice("Save picture complete", kMsgInformation, 4000);
    return true;
}

} // namespace tintara
