#include "io/batch/batch_pictures.h"

#include "io/picture/picture_file.h"
#include "io/result_picture/annotated_picture.h"
#include "core/base/atomic_file.h"

namespace tintara {

std::string WriteAnnotatedPicture(QImage picture, PictureAnalysis& analysis, const std::string& format,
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
    const QImage annotated = ComposeAnnotatedPicture(std::move(picture), sources);
    if (annotated.isNull())
        return "the annotated picture could not be drawn";

    const PictureFormat kind = format == "jpg"   ? PictureFormat::Jpeg
                               : format == "gif" ? PictureFormat::Gif
                               : format == "png" ? PictureFormat::Png
                               : format == "tif" ? PictureFormat::Tiff
                                                 : PictureFormat::Bmp;
    QByteArray bytes;
    QString reason;
    if (!EncodePicture(annotated, kind, bytes, reason))
        return "the annotated picture could not be encoded: " + reason.toStdString();
    // Output folders may be shared: a link planted under the picture's name is replaced, never
    // written through.
    std::string error;
    if (!writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error))
        return error;
    return {};
}

} // namespace tintara
