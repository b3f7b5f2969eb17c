#include "io/batch/batch_pictures.h"

#include "io/picture/picture_file.h"
#include "io/result_picture/annotated_picture.h"

namespace tintara {

std::string WriteAnnotatedPicture(const QImage& picture, PictureAnalysis& analysis, const std::string& format,
                                  const std::string& path)
{
    ResultMarks marks(analysis.state());
    for (const CalcMark& mark : analysis.calculation.marks)
        marks.add(mark.typeIndex, mark.left, mark.top, mark.diameter,
                  kTypeFillColours[static_cast<size_t>(mark.typeIndex)]);

    AnnotationSources sources;
    sources.table = &analysis.targets();
    sources.marks = &marks;
    sources.typeCounts = analysis.state().TypeCounts;
    sources.scoreText = analysis.histoscoreText;
    sources.scoreBox = true;
    sources.colours = TargetMarkingColours(0);
    const QImage annotated = ComposeAnnotatedPicture(picture, sources);
    if (annotated.isNull())
        return "the annotated picture could not be drawn";

    const PictureFormat kind = format == "jpg" ? PictureFormat::Jpeg : format == "gif" ? PictureFormat::Gif
                                                                                       : PictureFormat::Bmp;
    QString error;
    if (!WritePictureFile(annotated, QString::fromStdString(path), kind, &error))
        return error.isEmpty() ? "cannot write " + path : error.toStdString();
    return {};
}

} // namespace tintara
