/*
 * Fills the Stain tab's grid of ten measures by two columns from the stain session. measure reads
 * the picture, gathers the visible target circles and scores them with MeasureTargets, passing the
 * nuclei measurement only when it was made on this same picture. It then fills the targets column,
 * and the nuclei column where nuclei exist, and publishes the tiers and legend lines to the
 * program session. clear empties the grid and withdraws what was published. The session signals
 * choose between them: setup, nuclei and calculation changes measure again, while target and
 * picture changes clear.
 */
#include "ui/calculation/stain_tab.h"

#include "core/stain/stain_legend.h"
#include "ui/base/session_signals.h"
#include "ui/base/stain_session.h"
#include "ui/calculation/calculate_links.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tintara {

namespace {

// One decimal place: 12.345 shows as "12.3 %".
QString percent(double v) { return QString::number(v, 'f', 1) + " %"; }

// Up to four significant digits: 0.15 stays "0.15", and 123.456 becomes "123.5".
QString thresholdText(double v) { return QString::number(v, 'g', 4); }

} // namespace

StainTab::StainTab(QWidget* parent) : QWidget(parent)
{
    setObjectName("stainTab");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    setLabel = new QLabel(this);
    setLabel->setObjectName("setLabel");
    // Row 0 holds the set caption across columns 0 and 1 and the Measure button in column 2; row 1
    // holds the column heads.
    grid->addWidget(setLabel, 0, 0, 1, 2);
    measureButton = new QPushButton("Measure", this);
    measureButton->setObjectName("measureButton");
    grid->addWidget(measureButton, 0, 2, Qt::AlignRight);
    auto* targetsHead = new QLabel("<b>Targets</b>", this);
    auto* nucleiHead = new QLabel("<b>Nuclei found</b>", this);
    grid->addWidget(targetsHead, 1, 1, Qt::AlignRight);
    grid->addWidget(nucleiHead, 1, 2, Qt::AlignRight);
    // Grid rows 2 to 11 hold the ten measures: column 0 has the names, column 1 the targets and
    // column 2 the nuclei, matching cells[row][0] and cells[row][1].
    for (int r = 0; r < kRows; ++r) {
        const size_t k = static_cast<size_t>(r);
        rowNames[k] = new QLabel(this);
        grid->addWidget(rowNames[k], 2 + r, 0);
        for (size_t c = 0; c < 2; ++c) {
            cells[k][c] = new QLabel("-", this);
            cells[k][c]->setObjectName(QString("stainCell%1_%2").arg(r).arg(c));
            cells[k][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(cells[k][c], 2 + r, 1 + static_cast<int>(c));
        }
    }
    noteLabel = new QLabel(this);
    noteLabel->setObjectName("noteLabel");
    noteLabel->setWordWrap(true);
    // The note sits under the last measure in row 12 across all three columns. Stretching column 0
    // and the empty row 13 sends spare room to the names and below the grid.
    grid->addWidget(noteLabel, 2 + kRows, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3 + kRows, 1);

    // The row names are set before anything is measured, so the thresholds of the setup show at
    // once.
    showRowNames(stainSession().setup());
    clear("Calculate, or press Measure, to score the stain on the targets.");

    connect(measureButton, &QPushButton::clicked, this, &StainTab::measure);
    connect(&stainSession(), &StainSession::setupChanged, this, [this] {
        showRowNames(stainSession().setup());
        // A setup change measures again only when figures are on show; otherwise only the row
        // names change and the clear note stays.
        if (targets_.ok || nucleiShown_)
            measure();
    });
    connect(&stainSession(), &StainSession::nucleiChanged, this, &StainTab::measure);
    SessionSignals& session = sessionSignals();
    // The calculation result carried by the signal is not used here; measure reads everything
    // afresh.
    connect(&session, &SessionSignals::calculatedSignal, this, [this] { measure(); });
    connect(&session, &SessionSignals::targetsChangedSignal, this,
            [this] { clear("The targets changed: Calculate, or press Measure, to score them again."); });
    connect(&session, &SessionSignals::pictureReplacedSignal, this, [this] { clear("A new picture: nothing measured yet."); });
}

void StainTab::showRowNames(const StainSetup& setup)
{
    const std::vector<double>& t = setup.thresholds.values;
    // A scored index that is not below the number of stains leaves the stain name empty in the
    // caption.
    const QString scored = setup.set.scored < static_cast<int>(setup.set.stains.size())
                               ? QString::fromStdString(setup.set.stains[static_cast<size_t>(setup.set.scored)].name)
                               : QString();
    setLabel->setText(QString("%1, scored: %2 (%3)")
                          .arg(QString::fromStdString(setup.set.name), scored,
                               QString::fromStdString(CompartmentName(setup.compartment))));
    QStringList names = {"Objects"};
    // With three thresholds, for example 0.2, 0.5 and 1, the rows read "Negative (below 0.2)", "1+
    // (0.2 to 0.5)", "2+ (0.5 to 1)" and "3+ (1 and above)". Otherwise only the first threshold
    // splits negative from positive and the 2+ and 3+ rows show "-"; with no threshold at all the
    // number is left blank.
    if (t.size() == 3) {
        names << QString("Negative (below %1)").arg(thresholdText(t[0]))
              << QString("1+ (%1 to %2)").arg(thresholdText(t[0]), thresholdText(t[1]))
              << QString("2+ (%1 to %2)").arg(thresholdText(t[1]), thresholdText(t[2]))
              << QString("3+ (%1 and above)").arg(thresholdText(t[2]));
    } else {
        names << QString("Negative (below %1)").arg(t.empty() ? QString() : thresholdText(t[0]))
              << QString("Positive (%1 and above)").arg(t.empty() ? QString() : thresholdText(t[0])) << "-" << "-";
    }
    // H-score and Allred grade the intensity of the positives: one threshold grades none.
    const bool graded = t.size() == 3;
    // One plus four plus these five names gives exactly kRows entries, so the loop below finds a
    // name for every row.
    names << "Positive" << (graded ? "H-score" : "H-score (needs three thresholds)")
          << (graded ? "Allred (proportion + intensity)" : "Allred (needs three thresholds)")
          << "Labelling index, by count" << "Labelling index, by area";
    for (size_t r = 0; r < static_cast<size_t>(kRows); ++r)
        rowNames[r]->setText(names[static_cast<int>(r)]);
}

void StainTab::clear(const QString& note)
{
    // targets_ goes back to its default and the nuclei flag is dropped, so a setup change no
    // longer triggers a new measurement until one is made.
    targets_ = TargetsMeasurement{};
    nucleiShown_ = false;
    for (auto& row : cells)
        for (QLabel* cell : row)
            cell->setText("-");
    noteLabel->setText(note);
    // The program session's target tiers are emptied along with the grid, so they never outlast
    // the figures shown here.
    programSession().setTargetStains({});
}

// Rows 1 to 4 come from tiers[0] to tiers[3]. H-score and Allred depend on the session's current
// thresholds rather than on s, and the area index is shown only when byArea is set, which the
// targets column never passes.
void StainTab::fillColumn(int column, const StainScores& s, bool byArea)
{
    const size_t c = static_cast<size_t>(column);
    cells[0][c]->setText(QString::number(s.objects));
    for (size_t t = 0; t < 4; ++t)
        cells[1 + t][c]->setText(QString::number(s.tiers[t]));
    cells[5][c]->setText(percent(s.positivePercent));
    const bool graded = stainSession().setup().thresholds.values.size() == 3;
    cells[6][c]->setText(graded ? QString::number(s.hScore, 'f', 1) : QString("-"));
    // For example allred 7 with proportion 4 and intensity 3 shows "7 (4 + 3)".
    cells[7][c]->setText(graded ? QString("%1 (%2 + %3)").arg(s.allred).arg(s.allredProportion).arg(s.allredIntensity)
                                : QString("-"));
    cells[8][c]->setText(percent(s.labellingIndexCount));
    cells[9][c]->setText(byArea ? percent(s.labellingIndexArea) : QString("-"));
}

QString TargetsMeasuredNote(const std::vector<int>& nucleusOfTarget)
{
    if (nucleusOfTarget.empty())
        return {};
    // An entry of 0 or above names the nucleus a target took; a negative entry means the target
    // was measured on its circle. For {3, -1, 0}, onNuclei is 2 and onCircles is 1, so the mixed
    // sentence is returned.
    const auto onNuclei = std::count_if(nucleusOfTarget.begin(), nucleusOfTarget.end(), [](int k) { return k >= 0; });
    const auto onCircles = static_cast<long>(nucleusOfTarget.size()) - static_cast<long>(onNuclei);
    if (onCircles == 0)
        return QString("Targets: each takes the measurement of the nucleus found under it.");
    if (onNuclei == 0)
        return QString("Targets: measured on their circles (no nucleus found under them).");
    return QString("Targets: %1 take the measurement of the nucleus found under them; %2 on no nucleus are "
                   "measured on their circles.")
        .arg(onNuclei)
        .arg(onCircles);
}

void StainTab::measure()
{
    const StainSetup& setup = stainSession().setup();
    showRowNames(setup);
    // picture is a callable that may be unset; then a null image gives an empty view and the tab
    // asks for a picture.
    const QImage picture = stainSession().picture ? stainSession().picture() : QImage();
    const PictureView view = ViewOfImage(picture);
    if (view.empty()) {
        clear("Open a picture first.");
        return;
    }
    const TargetTable& table = calculationTargets().table();
    std::vector<TargetCircle> circles;
    std::vector<int> targetSlots;
    // Slots are numbered from 1 to slotCount and hidden ones are skipped. targetSlots keeps each
    // circle's slot number, so tiers[k] maps back to slot targetSlots[k].
    for (int i = 1; i <= table.slotCount(); ++i) {
        if (!table.isVisible(i))
            continue;
        const TargetSlot& slot = table.slot(i);
        circles.push_back({slot.top, slot.left, static_cast<int>(slot.size)});
        targetSlots.push_back(i);
    }
    // Clearing with an empty note resets the grid and the published tiers first; the notes
    // collected below replace the note at the end.
    clear(QString());
    QStringList notes;
    const std::shared_ptr<const NucleiMeasurement> nuclei = stainSession().nuclei();
    // The nuclei are used only when their measurement succeeded and was made on this image,
    // compared by QImage cache key; nuclei from an earlier picture are ignored.
    const bool nucleiOfThis = nuclei && nuclei->ok && stainSession().nucleiPicture() == picture.cacheKey();
    // A target on a nucleus found takes that nucleus's measurement, so its tier is the nucleus's
    // whatever the circle's size; only a target on no nucleus is measured on its circle.
    targets_ = MeasureTargets(view, circles, setup, nucleiOfThis ? nuclei.get() : nullptr);
    TargetStainTiers measured;
    // On failure the targets column stays "-" and the error becomes the first note.
    if (targets_.ok) {
        fillColumn(0, targets_.scores, false);
        measured = {targetSlots, targets_.tiers, StainLegendLines(setup, targets_.scores, "targets")};
        if (const QString which = TargetsMeasuredNote(targets_.nucleus); !which.isEmpty())
            notes << which;
    } else {
        notes << QString::fromStdString(targets_.error);
    }
    // A white that is not the glass, or colours the set does not explain, are said first: every
    // figure below depends on them.
    bool whiteIsWrong = false;
    for (const std::string& warning : StainWarnings(view, setup, &whiteIsWrong))
        notes << QString::fromStdString(WarningSentence(warning));
    if (whiteIsWrong)
        notes << "Pick the white on glass in the Stains window, or tick \"From each picture\".";
    // The nuclei legend lines are appended after those of the targets. When the targets failed,
    // they are the only lines published.
    if (nucleiOfThis) {
        fillColumn(1, nuclei->scores, true);
        nucleiShown_ = true;
        for (const std::string& line : StainLegendLines(setup, nuclei->scores, "nuclei found"))
            measured.legendLines.push_back(line);
        // Nuclei beyond kMaxNucleusTargets add one more note with their count.
        if (nuclei->nuclei.size() > static_cast<size_t>(kMaxNucleusTargets))
            notes << QString::fromStdString(NucleusTargetNote(static_cast<int>(nuclei->nuclei.size())));
    } else {
        notes << "Nuclei: none found on this picture yet (Autodetect, hematoxylin method).";
    }
    // The result is published even when the targets failed, carrying whatever nuclei lines were
    // gathered.
    programSession().setTargetStains(std::move(measured));
    // The notes appear in this order: targets, then warnings, then the advice about white, then
    // nuclei.
    noteLabel->setText(notes.join("\n"));
}

} // namespace tintara
