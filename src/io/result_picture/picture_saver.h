#pragma once
// Saving the displayed picture as BMP, JPEG or GIF: plain ("Save as...") or annotated with the
// results ("Save result file"). The user picks the file through the save dialog of the notice
// service; the last file and filter of each kind are remembered in the settings.
#include "core/targets/target_marks.h"
#include "core/targets/target_table.h"
#include "io/result_picture/annotated_picture.h"
#include "io/program/program_services.h"

#include <QDateTime>
#include <QImage>

#include <functional>

namespace tintara {

enum SaveKind : int { kSaveAnnotated = 1, kSavePlain = 2 };

class PictureSaver {
public:
    struct Hooks {
        std::function<void()> minimiseZoomWindow; // called after a file was written
        std::function<QDateTime()> now;           // the moment the proposed file name is taken from
        // The file the shown picture was opened from (empty for a picture that is no file of its
        // own): a result picture is proposed beside it, named after it.
        std::function<std::string()> picturePath;
        // The stain scores' legend lines of the annotated picture; none when unset or empty.
        std::function<std::vector<std::string>()> stainLegend;
    };

    explicit PictureSaver(Hooks hooks = {}, AppState& state = appState());

    // kind 1 saves the annotated picture, kind 2 the plain one. displayed is the picture at the
    // current zoom without any drawing over it; the table and marks are at that scale. The
    // annotations only ever go into the written file, never onto the displayed picture.
    void SaveWorkFile(int kind, const QImage& displayed, const TargetTable& table, const ResultMarks& marks);

    // Asks for the file and writes image into it. False when the user cancelled or the write
    // failed (the failure is reported); a failed write leaves no half-written file behind.
    bool SavePictureBmp(int kind, const QImage& image);

private:
    std::string proposedName(int kind) const;

    Hooks hooks_;
    AppState& state_;
};

} // namespace tintara
