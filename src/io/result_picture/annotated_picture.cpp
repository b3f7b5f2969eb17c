/*
 * Draws the result picture. ComposeAnnotatedPicture converts the given picture to RGB32, builds
 * the annotation content from AnnotationSources, lays it out, adds the optional stain box under
 * it, and asks PlaceAnnotation for a place clear of the boxes KeepClear collects, widening the
 * image with a white strip when needed. It then paints marks, target numbers, the moved layout and
 * the stain box in that order, so later items lie over earlier ones. AnnotationSourcesFromState
 * fills the sources from the program's state and settings. All text is drawn with AnnotationFont
 * or TargetNumberFont.
 */
#include "io/result_picture/annotated_picture.h"

#include "core/colour/type_looks.h"
#include "io/program/program_services.h"

#include "core/colour/system_colours.h"
#include "core/colour/calculation.h"
#include "core/result_picture/annotation_layout.h"
#include "core/result_picture/result_lines.h"
#include "core/program/shared_procedures.h"
#include "core/base/numbers.h"
#include "core/base/settings_store.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <optional>
#include <QPainter>

namespace tintara {

namespace {

QColor toQColor(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

QString qText(const std::string& text) { return QString::fromStdString(text); }

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs;

void drawText(QPainter& p, const AnnotationText& t)
{
    // The 4000 by 200 rectangle only anchors the top-left corner; it is large enough that no
    // annotation line is cut off.
    p.drawText(QRect(t.x, t.y, 4000, 200), kTextFlags, qText(t.text));
}

void drawBox(QPainter& p, const AnnotationBox& box)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // AnnotationBox keeps right and bottom edges, so width and height are their differences from
    // left and top.
    p.drawRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

void drawCircle(QPainter& p, const MarkCircle& c)
{
    p.setPen(QPen(toQColor(c.border), 1));
    p.setBrush(toQColor(c.fill));
    // The centre stays fractional through QPointF, and the same radius on both axes gives a
    // circle.
    p.drawEllipse(QPointF(c.centreX, c.centreY), c.radius, c.radius);
}

void drawTitle(QPainter& p, const AnnotationText& title)
{
    // Titles use the annotation face, made bold and underlined.
    QFont font = AnnotationFont();
    font.setBold(true);
    font.setUnderline(true);
    p.setFont(font);
    p.setPen(toQColor(kAnnotationTitleColour));
    drawText(p, title);
}

void drawLines(QPainter& p, const std::vector<AnnotationText>& lines, const QColor& colour)
{
    p.setFont(AnnotationFont());
    p.setPen(colour);
    for (const AnnotationText& line : lines)
        drawText(p, line);
}

void drawLayout(QPainter& p, const AnnotationLayout& layout)
{
    // Line text takes the system's tooltip text colour. Each box is drawn before its title and
    // lines, so its white fill lies under the text.
    const QColor lineColour = toQColor(systemColour(kTooltipTextSystemIndex));
    p.setFont(AnnotationFont());
    drawBox(p, layout.legendBox);
    if (layout.remarkBox) {
        drawBox(p, *layout.remarkBox);
        drawTitle(p, layout.remarkTitle);
        drawLines(p, layout.remarkLines, lineColour);
    }
    if (layout.scoreBox) {
        drawBox(p, *layout.scoreBox);
        drawTitle(p, layout.scoreTitle);
        drawLines(p, layout.scoreLines, lineColour);
    }
    // The header goes through drawLines as a one-line list so it gets the same font and colour as
    // the box lines.
    drawLines(p, {layout.header}, lineColour);
    for (const LegendEntry& entry : layout.namedTypes) {
        // Font and pen are set again for every entry because drawCircle leaves its own pen and
        // brush behind, which would colour the next count.
        p.setFont(AnnotationFont());
        p.setPen(Qt::black);
        drawText(p, entry.count);
        drawCircle(p, entry.mark);
    }
    for (const LegendEntry& entry : layout.legend) {
        p.setFont(AnnotationFont());
        p.setPen(Qt::black);
        drawText(p, entry.count);
        drawCircle(p, entry.mark);
    }
}

// The stain lines in a white box at the bottom left, black text.
// The box of the stain scores' lines with its top-left corner at (left, top).
QRect StainLegendBox(const std::vector<std::string>& lines, int left, int top)
{
    // Width is the widest line's advance plus 8, a 4-pixel margin each side matching the text's
    // left offset in drawStainLegend; height is one font height per line plus 4, e.g. 3 lines at
    // 13 pixels give 43.
    const QFontMetrics metrics(AnnotationFont());
    int width = 0;
    for (const std::string& line : lines)
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
    const int height = metrics.height() * static_cast<int>(lines.size()) + 4;
    return QRect(left, top, width + 8, height);
}

void drawStainLegend(QPainter& p, const std::vector<std::string>& lines, const QRect& box)
{
    p.setFont(AnnotationFont());
    const int lineHeight = QFontMetrics(p.font()).height();
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    // The outline is pulled in by one pixel at right and bottom so the 1-pixel pen stays inside
    // the filled box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(p, {box.left() + 4, box.top() + 2 + lineHeight * static_cast<int>(i), lines[i]});
}

} // namespace

QFont TargetNumberFont()
{
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(9);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont AnnotationFont()
{
    QFont font("Nimbus Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

bool DrawResultMarks(QPainter& painter, const ResultMarks& marks, int typeIndex)
{
    // Indices outside 0..kTypeIndexCount-1 are refused before marks.of is asked for them.
    if (typeIndex < 0 || typeIndex >= kTypeIndexCount)
        return false;
    for (const ResultMark& mark : marks.of(typeIndex))
        drawCircle(painter, MarkCircleOf(mark, typeIndex));
    return true;
}

void PrintTargetNumber(QPainter& painter, const TargetTable& table, int slot, ColorValue colour)
{
    // Hidden slots draw nothing; KeepClear skips them the same way.
    if (!table.isVisible(slot))
        return;
    const QFont font = TargetNumberFont();
    // The label place comes from the slot and the font height, as in KeepClear, so the reserved
    // box and the drawn number coincide.
    const LabelPlace place = NumberLabelPlace(table.slot(slot), QFontMetrics(font).height());
    painter.setFont(font);
    DrawOutlinedText(painter, QRectF(place.left, place.top, 200, 100), kTextFlags, QString::number(table.numberOf(slot)),
                     colour);
}

void DrawOutlinedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, ColorValue colour)
{
    // The halo is drawn at the eight neighbouring offsets first, then the text once in its own
    // colour on top, giving a one-pixel outline.
    painter.setPen(toQColor(NumberHaloColour(colour)));
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
                painter.drawText(rect.translated(dx, dy), flags, text);
    painter.setPen(toQColor(colour));
    painter.drawText(rect, flags, text);
}

QImage ComposeAnnotatedPicture(QImage picture, const AnnotationSources& sources)
{
    // A null picture gives a null image without drawing anything.
    if (picture.isNull())
        return QImage();
    // Drawn into the picture itself where the caller gave up its handle; into a copy otherwise.
    QImage out = std::move(picture);
    // The conversion can leave a null image, e.g. when memory runs out, which is returned as a
    // null result.
    out.convertTo(QImage::Format_RGB32);
    if (out.isNull())
        return QImage();

    // An invalid date in the sources means today's date in the header.
    const QDate date = sources.date.isValid() ? sources.date : QDate::currentDate();
    AnnotationContent content;
    content.header = AnnotationHeaderText(date.day(), date.month(), date.year());
    content.typeCounts = CountCaptions(sources.typeCounts, sources.countDifference);
    content.remarkLines = SplitRemarkLines(RemarkWithoutLineBreaks(sources.remark));
    content.scoreLines = SplitScoreLines(sources.scoreText);
    content.scoreBox = sources.scoreBox;
    content.typeNames = CurrentTypeLooks().names;
    const AnnotationLayout layout = LayoutAnnotation(content);
    // The stain scores, when measured, go in a box of their own below the others, and the block
    // is placed as a whole.
    AnnotationBox extent = AnnotationExtent(layout);
    std::optional<QRect> stainBox;
    if (!sources.stainLegend.empty()) {
        stainBox = StainLegendBox(sources.stainLegend, layout.legendBox.left, extent.bottom + 1);
        extent.right = std::max(extent.right, stainBox->right() + layout.legendBox.left);
        extent.bottom = stainBox->bottom() + layout.header.y;
    }
    // The annotation covers no target, number or mark: a free corner, else a strip of its own.
    const AnnotationPlace place = PlaceAnnotation(out.width(), out.height(), extent, KeepClear(sources));
    // With a strip, a white image of the placed size is made and the old picture copied to its
    // top-left corner, so target and mark coordinates still hold.
    if (place.strip()) {
        QImage wider(place.width, place.height, QImage::Format_RGB32);
        if (wider.isNull())
            return QImage();
        wider.fill(Qt::white);
        QPainter copy(&wider);
        copy.drawImage(0, 0, out);
        copy.end();
        out = std::move(wider);
    }
    QPainter p(&out);
    // Without antialiasing marks and text keep exactly the colours asked for.
    p.setRenderHint(QPainter::Antialiasing, false);

    if (sources.marks)
        for (int t = 0; t < kTypeIndexCount; ++t)
            DrawResultMarks(p, *sources.marks, t);
    // Slots are numbered from 1 to slotCount inclusive.
    if (sources.table)
        for (int slot = 1; slot <= sources.table->slotCount(); ++slot)
            PrintTargetNumber(p, *sources.table, slot, sources.colours.number);
    // Layout and stain box are moved by the same offset, so they stay together as one block.
    drawLayout(p, MovedLayout(layout, place.dx, place.dy));
    if (stainBox)
        drawStainLegend(p, sources.stainLegend, stainBox->translated(place.dx, place.dy));
    return out;
}

// Left and top are floored and right and bottom ceiled, so each box covers every pixel touched: a
// mark at centre 10.5 with radius 3 reserves 6 to 15, one pixel beyond the circle for its pen.
std::vector<AnnotationBox> KeepClear(const AnnotationSources& sources)
{
    std::vector<AnnotationBox> boxes;
    const auto around = [&boxes](double left, double top, double right, double bottom) {
        boxes.push_back({static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                         static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))});
    };
    if (sources.table) {
        const QFontMetrics metrics(TargetNumberFont());
        for (int slot = 1; slot <= sources.table->slotCount(); ++slot) {
            if (!sources.table->isVisible(slot))
                continue;
            const TargetSlot& t = sources.table->slot(slot);
            around(t.left, t.top, t.left + t.size, t.top + t.size);
            const LabelPlace label = NumberLabelPlace(t, metrics.height());
            // A number's box spans the advance of its digits and one font height from the label
            // place.
            around(label.left, label.top, label.left + metrics.horizontalAdvance(QString::number(sources.table->numberOf(slot))),
                   label.top + metrics.height());
        }
    }
    if (sources.marks)
        for (int type = 0; type < kTypeIndexCount; ++type)
            for (const ResultMark& mark : sources.marks->of(type)) {
                const MarkCircle c = MarkCircleOf(mark, type);
                around(c.centreX - c.radius - 1, c.centreY - c.radius - 1, c.centreX + c.radius + 1, c.centreY + c.radius + 1);
            }
    return boxes;
}

// Table and marks are kept as pointers, so they must outlive the returned sources. The score box
// is on only when its setting is exactly "1"; date and stain legend are left unset.
AnnotationSources AnnotationSourcesFromState(const TargetTable& table, const ResultMarks& marks, const AppState& state)
{
    AnnotationSources sources;
    sources.table = &table;
    sources.marks = &marks;
    sources.typeCounts = state.TypeCounts;
    sources.countDifference = state.CountDifference;
    sources.remark = settings().dia("cdRichTextBoxSetting");
    sources.scoreText = ReadWholeFile(state.paths.TempPath + "/histosc.txt");
    sources.scoreBox = settings().dia("cdCheckSaveHistoskore") == "1";
    sources.colours = TargetMarkingColours(static_cast<int>(leadingNumber(settings().dia("cdCheckSetting"))));
    return sources;
}

} // namespace tintara
