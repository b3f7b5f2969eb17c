/*
 * Shows a group box for finding nuclei: Find, Transfer, a popup of eight segmentation fields and a
 * result line. Find writes the fields into the stain session's setup and measures the nuclei of
 * the detection region of the analysed picture. It moves the centres into full-picture pixels and
 * draws the nuclei's edges into outlines_, which the Overlay paints scaled over the canvas. Only a
 * whole-picture Find is handed to the stain session, keyed by the picture's cache key, so a later
 * nucleiChanged can replace the shown nuclei with that picture's new measurement. Transfer turns
 * the kept measurement's centres into targets through the program session and reports what was
 * added, what had a target already and what found no room.
 */
#include "ui/detection/hematoxylin_panel.h"

#include "core/analysis/analysis_session.h"
#include "core/analysis/batch_stains.h"
#include "core/base/window_keys.h"
#include "core/program/app_state.h"
#include "core/targets/target_table.h"
#include "io/program/program_services.h"
#include "ui/base/busy_cursor.h"
#include "ui/base/stain_session.h"
#include "ui/main_window/main_window.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tintara {

namespace {

// Names and tips share their order with settingEdit and settingLabel. Index 2 is the threshold,
// the one field that may also read "otsu".
const char* const kFieldNames[8] = {"Background radius", "Smoothing",     "Threshold",          "Marker distance",
                                    "Least area",        "Largest area",  "Least hematoxylin", "Cell growth"};
const char* const kFieldTips[8] = {
    "Radius of the disk the background is taken away with",
    "Sigma of the Gaussian smoothing",
    "otsu, or a fixed optical density on the background-free nucleus stain",
    "Least distance between the centres of two touching nuclei",
    "Smallest nucleus kept",
    "Largest nucleus kept",
    "Least mean hematoxylin optical density of a nucleus",
    "How far the cell reaches beyond its nucleus"};
// Which fields are lengths (1) and areas (2), in the setup's unit.
constexpr int kFieldDimension[8] = {1, 1, 0, 1, 2, 2, 0, 1};

// The unit a field is shown in: micrometres unless the setup fixes pixels. Sizes in micrometres
// follow the picture's pixel size; a picture without one is taken at 0.5 micrometres per pixel.
QString unitOf(int dimension, NucleusUnit unit)
{
    // Dimensionless fields get no unit, so their label shows the bare name without parentheses.
    if (dimension == 0)
        return QString();
    const bool pixels = unit == NucleusUnit::Pixels;
    if (dimension == 1)
        return pixels ? QString("px") : QString("\u00B5m");
    return pixels ? QString("px\u00B2") : QString("\u00B5m\u00B2");
}

// Six significant digits: 0.5 shows as "0.5" and 1234567 as "1.23457e+06".
QString numberText(double v) { return QString::number(v, 'g', 6); }

} // namespace



// The outlines over the detection picture; the mouse goes through to the picture.
class HematoxylinPanel::Overlay : public QWidget {
public:
    Overlay(HematoxylinPanel& panel, QWidget* canvas) : QWidget(canvas), panel_(panel)
    {
        // The overlay covers the whole canvas but lets every click reach the canvas below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(canvas->rect());
        // The overlay watches its canvas so that it can follow the canvas's size when the canvas
        // is resized.
        canvas->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (panel_.outlines_.isNull())
            return;
        QPainter p(this);
        // outlines_ is the size of the region and is stretched to the canvas, which shows that
        // region at its own size, so the edges line up with the nuclei.
        p.drawImage(rect(), panel_.outlines_);
    }

private:
    HematoxylinPanel& panel_;
};

HematoxylinPanel::HematoxylinPanel(MainWindow* main, QWidget* canvas, QWidget* parent)
    : QGroupBox("Nuclei on hematoxylin", parent), main_(main)
{
    setObjectName("hematoxylinPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 2, 3, 2);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    findButton = new QPushButton("Find", this);
    findButton->setObjectName("findNucleiButton");
    findButton->setToolTip("Find the nuclei on the hematoxylin channel and outline them");
    transferButton = new QPushButton("Transfer", this);
    transferButton->setObjectName("transferNucleiButton");
    transferButton->setToolTip("Make the nuclei found targets (the first 238)");
    transferButton->setEnabled(false);
    settingsButton = new QToolButton(this);
    settingsButton->setObjectName("nucleusSettingsButton");
    settingsButton->setText("...");
    settingsButton->setToolTip("Settings of the nucleus segmentation");
    row->addWidget(findButton);
    row->addWidget(transferButton);
    row->addWidget(settingsButton);
    column->addLayout(row);

    // The settings open below the button, so that the window's other frames keep their room.
    settingsBox = new QFrame(this, Qt::Popup);
    settingsBox->setObjectName("nucleusSettings");
    static_cast<QFrame*>(settingsBox)->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(settingsBox);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(2);
    for (size_t i = 0; i < settingEdit.size(); ++i) {
        settingEdit[i] = new QLineEdit(settingsBox);
        settingEdit[i]->setObjectName(QString("nucleusSetting%1").arg(i));
        settingEdit[i]->setToolTip(kFieldTips[i]);
        settingEdit[i]->setFixedWidth(60);
        settingLabel[i] = new QLabel(kFieldNames[i], settingsBox);
        settingLabel[i]->setObjectName(QString("nucleusSettingLabel%1").arg(i));
        settingLabel[i]->setToolTip(kFieldTips[i]);
        form->addRow(settingLabel[i], settingEdit[i]);
    }

    resultLabel = new QLabel(this);
    resultLabel->setObjectName("nucleiResult");
    resultLabel->setWordWrap(true);
    column->addWidget(resultLabel);

    if (canvas)
        overlay_ = new Overlay(*this, canvas);
    // The fields start from the stain session's current nucleus settings.
    showSettings(stainSession().setup().nuclei);

    connect(settingsButton, &QToolButton::clicked, this, [this] {
        settingsBox->adjustSize();
        // Below the button, or above it where the screen ends first; never off the screen.
        QPoint at = settingsButton->mapToGlobal(QPoint(settingsButton->width() - settingsBox->width(), settingsButton->height()));
        if (const QScreen* screen = settingsButton->screen()) {
            const QRect area = screen->availableGeometry();
            // QRect's bottom() is inclusive, hence the +1. When the box would pass the screen's
            // bottom, it is placed so that it ends at the button's top instead.
            if (at.y() + settingsBox->height() > area.bottom() + 1)
                at.setY(settingsButton->mapToGlobal(QPoint(0, 0)).y() - settingsBox->height());
            // The std::max keeps the clamp's upper bound from falling below its lower bound when
            // the box is wider or taller than the screen. Example: on a screen with left 0 and
            // right 1919 and a box 300 wide, x is held between 0 and 1620.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - settingsBox->width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - settingsBox->height())));
        }
        settingsBox->move(at);
        settingsBox->show();
    });
    connect(findButton, &QPushButton::clicked, this, &HematoxylinPanel::findNuclei);
    connect(transferButton, &QPushButton::clicked, this, &HematoxylinPanel::transferNuclei);
    connect(&stainSession(), &StainSession::nucleiChanged, this, &HematoxylinPanel::adoptSessionNuclei);
}

HematoxylinPanel::~HematoxylinPanel() = default;

void HematoxylinPanel::showSettings(const NucleusSettings& s)
{
    // The 0 at index 2 is never shown, because the threshold field is filled separately with
    // either "otsu" or its number.
    const double values[8] = {s.backgroundRadius, s.smoothing, 0, s.markerDistance,
                              s.minArea,          s.maxArea,   s.minHematoxylin, s.cellGrowth};
    for (size_t i = 0; i < settingEdit.size(); ++i) {
        settingEdit[i]->setText(i == 2 ? (s.threshold ? numberText(*s.threshold) : QString("otsu")) : numberText(values[i]));
        const QString unit = unitOf(kFieldDimension[i], s.unit);
        // A length field reads, for instance, "Least area (µm²)" or "Least area (px²)", depending
        // on the setup's unit.
        settingLabel[i]->setText(unit.isEmpty() ? QString(kFieldNames[i]) : QString("%1 (%2)").arg(kFieldNames[i], unit));
    }
}

bool HematoxylinPanel::readSettings(NucleusSettings& settings, std::string& error) const
{
    // Starts from the session's settings, so the unit and anything not shown in the fields are
    // carried over unchanged.
    NucleusSettings s = stainSession().setup().nuclei;
    double* fields[8] = {&s.backgroundRadius, &s.smoothing, nullptr, &s.markerDistance,
                         &s.minArea,          &s.maxArea,   &s.minHematoxylin, &s.cellGrowth};
    for (size_t i = 0; i < settingEdit.size(); ++i) {
        QString t = settingEdit[i]->text().trimmed();
        if (i == 2 && t.compare("otsu", Qt::CaseInsensitive) == 0) {
            s.threshold.reset();
            continue;
        }
        // A decimal comma is accepted: "0,5" is read by the C locale as 0.5.
        t.replace(',', '.');
        bool ok = false;
        const double v = QLocale::c().toDouble(t, &ok);
        // Empty, non-numeric, infinite and NaN entries are all refused. The first bad field ends
        // the read and leaves settings untouched.
        if (!ok || !std::isfinite(v)) {
            error = QString("%1 holds \"%2\", which is not %3.")
                        .arg(kFieldNames[i], settingEdit[i]->text(), i == 2 ? "otsu or a number" : "a number")
                        .toStdString();
            return false;
        }
        // The nullptr at fields[2] is never dereferenced, because the threshold is always handled
        // in this branch.
        if (i == 2)
            s.threshold = v;
        else
            *fields[i] = v;
    }
    // The output is written only after all eight fields have been read.
    settings = s;
    return true;
}

void HematoxylinPanel::tell(const QString& text, bool refused)
{
    resultLabel->setText(text);
    // Refusals also appear as an exclamation box under the auto-detect window's caption, as well
    // as in the result line.
    if (refused)
        notices().showMessage(text.toStdString(), kMsgExclamation, WindowCaption(kAutoDetectName));
}

bool HematoxylinPanel::findNuclei()
{
    // Everything from the previous Find is cleared first, so any refusal below leaves no stale
    // outlines and no Transfer.
    measurement_.reset();
    outlines_ = QImage();
    transferButton->setEnabled(false);
    if (overlay_)
        overlay_->update();
    if (!main_ || main_->analysedPicture().isNull()) {
        tell("Open a picture first.", true);
        return false;
    }
    StainSetup setup = stainSession().setup();
    std::string error;
    if (!readSettings(setup.nuclei, error)) {
        tell(QString::fromStdString(error), true);
        return false;
    }
    // Found afresh: the nuclei of the last Find are not measured again on the way.
    stainSession().setNuclei(nullptr, 0);
    if (!stainSession().setSetup(setup, error)) {
        tell(QString::fromStdString(error), true);
        return false;
    }
    const QImage picture = main_->analysedPicture().convertToFormat(QImage::Format_RGB32);
    const QRect asked = region ? region() : QRect();
    // The asked region is clipped to the picture, and a region lying wholly outside it falls back
    // to the whole picture. Example: in a 1000×800 picture, an ask of (900,700, 300×300) becomes
    // (900,700, 100×100).
    const QRect part0 = asked.isValid() && !asked.isEmpty() ? asked.intersected(picture.rect()) : picture.rect();
    const QRect region = part0.isEmpty() ? picture.rect() : part0;
    // A copy is made only when a part of the picture is examined.
    const QImage part = region == picture.rect() ? picture : picture.copy(region);
    // The busy cursor lasts from here to the end of the function, so it covers the measurement and
    // the outline drawing.
    BusyCursor busy;
    auto m = std::make_shared<NucleiMeasurement>(MeasureNuclei(ViewOfImage(part), setup, stainSession().micronsPerPixel, nullptr, true));
    if (!m->ok) {
        tell(QString::fromStdString(m->error), true);
        return false;
    }
    // Centres in the main picture's pixels.
    for (NucleusValues& n : m->nuclei) {
        // Example: a nucleus at (10,5) in a part starting at (900,700) becomes (910,705). The
        // labels, and so the outlines, stay in the region's own pixels.
        n.x += region.left();
        n.y += region.top();
    }
    showFound(m);
    // Only a whole-picture result is stored in the session, keyed by the picture's cache key,
    // which adoptSessionNuclei checks later.
    if (region == picture.rect())
        stainSession().setNuclei(measurement_, main_->analysedPicture().cacheKey());
    return true;
}

void HematoxylinPanel::showFound(std::shared_ptr<const NucleiMeasurement> m)
{
    // The outlines: nucleus pixels with a neighbour outside their nucleus.
    const NucleusLabels& labels = m->labels;
    outlines_ = QImage(labels.width, labels.height, QImage::Format_ARGB32);
    outlines_.fill(Qt::transparent);
    const QRgb edge = qRgba(0, 255, 0, 255);
    auto label = [&](int x, int y) {
        // Outside the label image the label is 0, so a nucleus that touches the image border is
        // outlined along that border too.
        return x < 0 || y < 0 || x >= labels.width || y >= labels.height
                   ? 0
                   : labels.labels[static_cast<size_t>(y) * static_cast<size_t>(labels.width) + static_cast<size_t>(x)];
    };
    for (int y = 0; y < labels.height; ++y)
        for (int x = 0; x < labels.width; ++x) {
            const int l = label(x, y);
            // A pixel belongs to the outline when it is part of a nucleus and at least one of its
            // four neighbours has another label or is background.
            if (l != 0 && (label(x - 1, y) != l || label(x + 1, y) != l || label(x, y - 1) != l || label(x, y + 1) != l))
                outlines_.setPixel(x, y, edge);
        }
    // The measurement is kept only after the outlines have been drawn from it. It is moved into
    // measurement_, which Transfer and adoptSessionNuclei read.
    measurement_ = std::move(m);
    const int found = static_cast<int>(measurement_->nuclei.size());
    QString text = QString("%1 nuclei found; positive %2\u00A0%, H-score %3.")
                       .arg(found)
                       .arg(QString::number(measurement_->scores.positivePercent, 'f', 1))
                       .arg(QString::number(measurement_->scores.hScore, 'f', 1));
    // Only the first kMaxNucleusTargets nuclei can become targets, so the result line says so when
    // more were found.
    if (found > kMaxNucleusTargets)
        text += QString(" Transfer makes the first %1 targets.").arg(kMaxNucleusTargets);
    if (!measurement_->sizeNote.empty())
        text += " Sizes in pixels: the picture gives no pixel size (taken at 0.5\u00A0\u00B5m per pixel).";
    for (const std::string& warning : measurement_->warnings)
        text += " " + QString::fromStdString(WarningSentence(warning));
    tell(text, false);
    // Transfer is enabled only when at least one nucleus was found.
    transferButton->setEnabled(found > 0);
    if (overlay_)
        overlay_->update();
}

void HematoxylinPanel::adoptSessionNuclei()
{
    // The whole picture's nuclei measured again with another stain setup: these are the ones
    // found now.
    const std::shared_ptr<const NucleiMeasurement> session = stainSession().foundNuclei();
    // Adopts nothing unless this panel holds a Find of its own, the session holds a different
    // measurement and that measurement belongs to the picture on view.
    if (!measurement_ || !session || session == measurement_ || !main_ ||
        stainSession().nucleiPicture() != main_->analysedPicture().cacheKey())
        return;
    const QRect asked = region ? region() : QRect();
    // A part-picture Find is never replaced by a whole-picture measurement. This mirrors the
    // condition under which findNuclei stores its result in the session.
    if (asked.isValid() && !asked.isEmpty() && asked != main_->analysedPicture().rect())
        return;
    showFound(session);
}

int HematoxylinPanel::transferNuclei()
{
    // Nothing is transferred until a Find has succeeded, and then 0 is returned.
    if (!main_ || !measurement_)
        return 0;
    const int found = static_cast<int>(measurement_->nuclei.size());
    // The centres exactly as the batch tool places them. The session adds them as one change of
    // the targets, undone as one, never past the limit nor where a target stands already; the
    // main window hears of it.
    std::vector<AnalysisSession::Point> points;
    for (const TargetCentre& c : NucleusTargetCentres(*measurement_))
        points.push_back({c.x, c.y});
    const AnalysisSession::AddedTargets r = programSession().addTargets(points);
    QString text;
    // When everything offered was added, the short sentence is shown, or NucleusTargetNote when
    // more nuclei were found than can become targets. Otherwise the counts of added, already there
    // and no room are spelt out.
    if (r.alreadyThere == 0 && r.noRoom == 0) {
        text = found > kMaxNucleusTargets ? QString::fromStdString(NucleusTargetNote(found))
                                          : QString("%1 nuclei became targets.").arg(r.added);
    } else {
        text = QString("%1 of the %2 nuclei found became targets").arg(r.added).arg(found);
        if (r.alreadyThere > 0)
            text += QString("; %1 had a target already").arg(r.alreadyThere);
        if (r.noRoom > 0)
            text += QString("; %1 found no room: the picture holds %2 targets at most").arg(r.noRoom).arg(kMaxTargets);
        text += ".";
    }
    tell(text, false);
    // An information box follows whenever fewer targets were added than nuclei found.
    if (found > r.added)
        notices().showMessage(text.toStdString(), kMsgInformation, WindowCaption(kAutoDetectName));
    return r.added;
}

} // namespace tintara
