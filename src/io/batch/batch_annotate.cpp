#include "io/batch/batch_pictures.h"

#include "io/picture/picture_file.h"
#include "io/result_picture/annotated_picture.h"
#include "io/slide/slide_file.h"
#include "core/base/atomic_file.h"
#include "core/base/numbers.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>

namespace tintara {

namespace {

// Encodes a picture in the format --annotate names and writes it in one step. Output folders
// may be shared: a link planted under the picture's name is replaced, never written through.
std::string writePicture(const QImage& picture, const std::string& format, const std::string& path,
                         const std::string& what, const OutputWriter& write)
{
    const PictureFormat kind = format == "jpg"   ? PictureFormat::Jpeg
                               : format == "gif" ? PictureFormat::Gif
                               : format == "png" ? PictureFormat::Png
                               : format == "tif" ? PictureFormat::Tiff
                                                 : PictureFormat::Bmp;
    QByteArray bytes;
    QString reason;
    if (!EncodePicture(picture, kind, bytes, reason))
        return "the " + what + " could not be encoded: " + reason.toStdString();
    const std::string_view encoded(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (write)
        return write(path, encoded);
    std::string error;
    if (!writeFileAtomic(path, encoded, &error))
        return error;
    return {};
}

// The slide at overview size: the finest level that fits whole, else the smallest level scaled
// down a block at a time (a slide of one huge level is never read whole). scaleX and scaleY are
// overview pixels per level-0 pixel.
QImage readOverview(SlideFile& slide, double& scaleX, double& scaleY, std::string& error)
{
    const std::vector<SlideLevel>& levels = slide.levels();
    size_t chosen = levels.size() - 1;
    for (size_t k = 0; k < levels.size(); ++k)
        if (std::max(levels[k].width, levels[k].height) <= kOverviewLongSide) {
            chosen = k;
            break;
        }
    const SlideLevel& level = levels[chosen];
    const int levelIndex = static_cast<int>(chosen);
    QImage overview;
    if (std::max(level.width, level.height) <= kOverviewLongSide) {
        overview = slide.readRegion(levelIndex, 0, 0, static_cast<int>(level.width), static_cast<int>(level.height));
    } else {
        const double scale = static_cast<double>(kOverviewLongSide) / static_cast<double>(std::max(level.width, level.height));
        const int width = std::max(1, static_cast<int>(std::lround(static_cast<double>(level.width) * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(level.height) * scale)));
        overview = QImage(width, height, QImage::Format_RGB32);
        if (overview.isNull())
            throw std::bad_alloc();
        // Blocks of the overview whose source is at most about 2048 pixels square.
        const int block = std::max(1, static_cast<int>(2048 * scale));
        QPainter painter(&overview);
        for (int oy = 0; oy < height; oy += block)
            for (int ox = 0; ox < width; ox += block) {
                const int bw = std::min(block, width - ox), bh = std::min(block, height - oy);
                const int64_t sx0 = static_cast<int64_t>(ox) * level.width / width;
                const int64_t sx1 = static_cast<int64_t>(ox + bw) * level.width / width;
                const int64_t sy0 = static_cast<int64_t>(oy) * level.height / height;
                const int64_t sy1 = static_cast<int64_t>(oy + bh) * level.height / height;
                const QImage part = slide.readRegion(levelIndex, sx0, sy0, static_cast<int>(std::max<int64_t>(1, sx1 - sx0)),
                                                     static_cast<int>(std::max<int64_t>(1, sy1 - sy0)));
                if (part.isNull()) {
                    error = slide.error();
                    return {};
                }
                painter.drawImage(QRect(ox, oy, bw, bh),
                                  part.scaled(bw, bh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
    }
    if (overview.isNull()) {
        error = slide.error().empty() ? "the slide's overview could not be read" : slide.error();
        return {};
    }
    scaleX = static_cast<double>(overview.width()) / (static_cast<double>(level.width) * level.downsample);
    scaleY = static_cast<double>(overview.height()) / (static_cast<double>(level.height) * level.downsample);
    return overview;
}

void drawLegend(QPainter& painter, int top, int width)
{
    painter.fillRect(QRect(0, top, width, kOverviewLegendHeight), Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(Qt::black);
    const int middle = top + kOverviewLegendHeight / 2;
    const int textTop = middle - metrics.height() / 2;
    int x = 6;
    for (const char* text : {"positive share", "0 %"}) {
        const QString t = QString::fromLatin1(text);
        painter.drawText(QRect(x, textTop, metrics.horizontalAdvance(t) + 2, metrics.height()), Qt::AlignLeft, t);
        x += metrics.horizontalAdvance(t) + 6;
    }
    const QString full = QStringLiteral("100 %");
    const int barWidth = std::clamp(width - x - metrics.horizontalAdvance(full) - 12, 20, 200);
    const QRect bar(x, middle - 6, barWidth, 12);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    for (int k = 0; k <= 4; ++k)
        gradient.setColorAt(k / 4.0, PositiveShareColour(k / 4.0));
    painter.fillRect(bar, gradient);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(bar.right() + 6, textTop, metrics.horizontalAdvance(full) + 2, metrics.height()),
                     Qt::AlignLeft, full);
}

} // namespace

QColor PositiveShareColour(double share)
{
    const double p = std::clamp(share, 0.0, 1.0);
    return QColor(static_cast<int>(std::lround(255 * p)), 0, static_cast<int>(std::lround(255 * (1 - p))));
}

QImage DrawSlideOverview(SlideFile& slide, const std::vector<SlideField>& fields, int fieldLevel, std::string& error)
{
    if (fieldLevel < 0 || static_cast<size_t>(fieldLevel) >= slide.levels().size()) {
        error = "the slide has no level " + std::to_string(fieldLevel);
        return {};
    }
    double scaleX = 0, scaleY = 0;
    const QImage slidePicture = readOverview(slide, scaleX, scaleY, error);
    if (slidePicture.isNull())
        return {};
    QImage overview(std::max(slidePicture.width(), kOverviewLegendWidth), slidePicture.height() + kOverviewLegendHeight,
                    QImage::Format_RGB32);
    if (overview.isNull())
        throw std::bad_alloc();
    overview.fill(Qt::white);
    QPainter painter(&overview);
    painter.drawImage(0, 0, slidePicture);
    const double downsample = slide.levels()[static_cast<size_t>(fieldLevel)].downsample;
    // Fields of level 0 pixels scaled to the overview, each edge rounded alone, so that
    // neighbours meet without gap or overlap.
    const auto edge = [&](int64_t levelPixels, double scale) {
        return static_cast<int>(std::lround(static_cast<double>(levelPixels) * downsample * scale));
    };
    for (const SlideField& f : fields) {
        // A share of nothing counted would read as 0 % positive: such a field is only framed.
        long long counted = 0;
        for (size_t i = 0; i < 6; ++i)
            counted += f.numbers.counts[i].value_or(0);
        if (f.skipped || counted <= 0 || f.numbers.positive.empty())
            continue;
        const QRect place(QPoint(edge(f.x, scaleX), edge(f.y, scaleY)),
                          QPoint(edge(f.x + f.width, scaleX) - 1, edge(f.y + f.height, scaleY) - 1));
        QColor tint = PositiveShareColour(parseReal(f.numbers.positive) / 100);
        tint.setAlpha(115);
        painter.fillRect(place, tint);
    }
    // Borders of every analysed field, where a field is large enough on the overview to keep
    // something inside them.
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    for (const SlideField& f : fields) {
        if (f.skipped)
            continue;
        const QRect place(QPoint(edge(f.x, scaleX), edge(f.y, scaleY)),
                          QPoint(edge(f.x + f.width, scaleX) - 1, edge(f.y + f.height, scaleY) - 1));
        if (place.width() >= 8 && place.height() >= 8)
            painter.drawRect(place.adjusted(0, 0, -1, -1));
    }
    drawLegend(painter, slidePicture.height(), overview.width());
    painter.end();
    return overview;
}

std::string WriteSlideOverview(SlideFile& slide, const std::vector<SlideField>& fields, int fieldLevel,
                               const std::string& format, const std::string& path, const OutputWriter& write)
{
    std::string error;
    const QImage overview = DrawSlideOverview(slide, fields, fieldLevel, error);
    if (overview.isNull())
        return error.empty() ? "the overview could not be drawn" : error;
    return writePicture(overview, format, path, "overview", write);
}

std::string WriteAnnotatedPicture(QImage picture, PictureAnalysis& analysis, const std::string& format,
                                  const std::string& path, const OutputWriter& write)
{
    ResultMarks marks(analysis.state());
    for (const CalcMark& mark : analysis.calculation.marks)
        marks.add(mark.typeIndex, mark.left, mark.top, mark.diameter,
                  ResultMarkFill(mark.typeIndex));

    AnnotationSources sources;
    sources.table = &analysis.targets();
    sources.marks = &marks;
    sources.typeCounts = analysis.state().TypeCounts;
    sources.countDifference = analysis.state().CountDifference;
    sources.scoreText = analysis.histoscoreText;
    sources.scoreBox = true;
    sources.colours = TargetMarkingColours(0);
    const QImage annotated = ComposeAnnotatedPicture(std::move(picture), sources);
    if (annotated.isNull())
        return "the annotated picture could not be drawn";

    return writePicture(annotated, format, path, "annotated picture", write);
}

} // namespace tintara
