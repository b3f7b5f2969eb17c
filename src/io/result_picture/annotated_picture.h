#pragma once
// The result picture: the displayed picture with every result mark and target number drawn in,
// the legend with the count of each type, the header, and the remark and score boxes, placed
// where they cover none of the targets (on a strip added to the picture when no corner is free). It needs no
// window, so the command-line tool draws exactly what "Save result file" saves.
#include "core/result_picture/annotation_place.h"
#include "core/targets/target_marks.h"
#include "core/targets/target_table.h"
#include "io/program/program_services.h"

#include <QDate>
#include <QFont>
#include <QImage>

#include <array>
#include <string>
#include <vector>

class QPainter;

namespace tintara {

struct AnnotationSources {
    const TargetTable* table = nullptr; // positions at the scale of the picture given
    const ResultMarks* marks = nullptr;
    std::array<int, kTypeIndexCount> typeCounts{}; // index 6 = unclassified
    int countDifference = 0;                         // as CalculationResult::difference
    std::string remark;    // as typed; line breaks are allowed
    std::string scoreText; // the content of the score file
    bool scoreBox = false;
    MarkingColours colours = TargetMarkingColours(0);
    QDate date;            // of the header; an invalid date means today
    // Lines of the stain scores (StainLegendLines), boxed at the picture's bottom left; nothing is
    // drawn without them, so a picture without stain measurement stays as it always was.
    std::vector<std::string> stainLegend;
};

// The picture annotated: drawn into picture itself when the caller moves in its only handle, into
// a copy otherwise. A null picture gives a null image.
QImage ComposeAnnotatedPicture(QImage picture, const AnnotationSources& sources);

// What the annotation must leave visible: every shown target with its number, every result mark
// (picture pixels, both corners included).
std::vector<AnnotationBox> KeepClear(const AnnotationSources& sources);

// What the result picture shows, taken from the program's state: TypeCounts, the remark
// ("cdRichTextBoxSetting"), the score file "histosc.txt" in the temporary folder, the score box
// option ("cdCheckSaveHistoskore") and the marking colours ("cdCheckSetting").
AnnotationSources AnnotationSourcesFromState(const TargetTable& table, const ResultMarks& marks,
                                             const AppState& state = appState());

// Draws the result marks of one type index (0..6); false for a type index outside the range.
bool DrawResultMarks(QPainter& painter, const ResultMarks& marks, int typeIndex);

// Draws text in colour over a one-pixel outline in the halo colour (NumberHaloColour).
void DrawOutlinedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, ColorValue colour);

// Prints the number of a present target at the place its label has on the screen, outlined.
void PrintTargetNumber(QPainter& painter, const TargetTable& table, int slot, ColorValue colour);

// The small face of the target numbers and the face of the boxes. Neither of the faces the
// program was drawn with exists here; these come from the fonts every installation carries.
// Text is drawn without smoothing, in exactly the colours asked for.
QFont TargetNumberFont();
QFont AnnotationFont();

} // namespace tintara
