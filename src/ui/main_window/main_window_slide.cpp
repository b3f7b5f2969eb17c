// A field of a whole slide as the picture: the slide is opened, the slide field dialog places the
// field, and the region read from the slide is kept as a working picture file and opened as a
// picture of its size would be. The picture's name records the slide and the field.
#include "core/base/notices.h"
#include "core/base/settings_store.h"
#include "core/main_window/slide_field.h"
#include "core/program/app_state.h"
#include "io/picture/picture_file.h"
#include "io/program/program_services.h"
#include "io/slide/slide_file.h"
#include "ui/base/busy_cursor.h"
#include "ui/base/modal_runner.h"
#include "ui/base/window_registry.h"
#include "ui/dialogs/slide_field_dialog.h"
#include "ui/main_window/main_window.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <exception>
#include <memory>
#include <new>

namespace tintara {

namespace {

constexpr const char* kSlideFilter = "Whole slides (*.svs;*.ndpi;*.mrxs;*.scn;*.tif;*.tiff)|"
                                     "*.svs;*.ndpi;*.mrxs;*.scn;*.tif;*.tiff|All files (*.*)|*.*";

} // namespace

QString MainWindow::mainCaption() const
{
    const QString caption = QString::fromStdString(WindowCaption("objLumiview"));
    // The caption begins with the program's name, so that the tool windows still know the
    // window as the program's own.
    return pictureName_.empty() ? caption : caption + " - " + QString::fromStdString(pictureName_);
}

void MainWindow::forgetSlideField(const std::string& newFile)
{
    if (!slideWorkingFile_.empty() && slideWorkingFile_ != newFile)
        QFile::remove(QString::fromStdString(slideWorkingFile_));
    slideWorkingFile_.clear();
    pictureName_.clear();
    setWindowTitle(mainCaption());
}

void MainWindow::openSlideWithFileDialog()
{
    if (const std::string path = askForFileToOpen("Open slide field", kSlideFilter); !path.empty())
        openSlideField(path);
}

bool MainWindow::openSlideField(const std::string& slidePath)
{
    const QFileInfo info(QString::fromStdString(slidePath));
    if (slidePath.empty() || !info.isFile()) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return false;
    }
    const std::string absolute = info.absoluteFilePath().toStdString();
    const std::string slideName = info.fileName().toStdString();
    try {
        auto slide = std::make_unique<SlideFile>();
        {
            BusyCursor busy;
            slide->open(absolute);
        }
        if (!slide->isOpen()) {
            ReportError("frmLumiview", "OpenSlideField", kErrBadFileFormat,
                        "The slide \"" + slideName + "\" cannot be opened: " + slide->error() +
                            ". A picture that is not a whole slide opens with Open file.");
            return false;
        }
        SlideField field;
        {
            SlideFieldDialog dialog(*slide, info.fileName(), SlideFieldPixelLimit(), this);
            if (runModal(dialog) != QDialog::Accepted)
                return false;
            field = dialog.field();
        }

        if (!mayReplaceWork())
            return false;

        // The region is read and kept as the working file before anything of the current picture
        // is touched, so a slide that fails leaves the picture, its targets and the results.
        const std::string caption = SlideFieldCaption(slideName, field);
        std::string working;
        {
            BusyCursor busy;
            QImage region = slide->readRegion(field.level, field.x, field.y, static_cast<int>(field.width),
                                              static_cast<int>(field.height));
            if (region.isNull()) {
                ReportError("frmLumiview", "OpenSlideField", kErrBadFileFormat,
                            "The field " + caption + " cannot be read: " +
                                (slide->error().empty() ? std::string("the slide gave no picture") : slide->error()) + ".");
                return false;
            }
            slide.reset();
            // The current picture may be a field of this very name (of a slide of the same name
            // in another folder): its file stays until the new picture has taken its place.
            const std::string base = analysisState().paths.TempPath + "/" + SlideFieldFileBase(absolute, field);
            working = base + ".bmp";
            for (int n = 2; working == workingFile; ++n)
                working = base + "_" + std::to_string(n) + ".bmp";
            QString writeError;
            // A working file of the program's own folder: replaced whole, not forced to the disk.
            if (!WritePictureFile(region, QString::fromStdString(working), PictureFormat::Bmp, &writeError, false)) {
                ReportError("frmLumiview", "OpenSlideField", kErrPermissionDenied, writeError.toStdString());
                return false;
            }
        }

        closeWindowsOfThePreviousPicture();
        if (!OpenPicture(1, true, working)) {
            if (working != workingFile)
                QFile::remove(QString::fromStdString(working));
            return false;
        }
        slideWorkingFile_ = working;
        pictureName_ = caption;
        setWindowTitle(mainCaption());
        panels_[0]->setText(QString::fromStdString(absolute + caption.substr(slideName.size())));
        if (QAction* save = menuItem("keySavePic"))
            save->setEnabled(true);
        return true;
    } catch (const std::bad_alloc&) {
        ReportError("frmLumiview", "OpenSlideField", kErrOutOfMemory,
                    "The field is too large to be held in memory; choose a smaller field or a level of less detail.");
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "OpenSlideField", kErrInvalidProcedureCall, e.what());
    }
    return false;
}

} // namespace tintara
