#include "ui/stain/stains_window.h"

#include "core/base/window_keys.h"
#include "core/stain/stain_setup_file.h"
#include "io/program/program_services.h"
#include "ui/base/free_space.h"
#include "ui/base/stain_session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tintara {

namespace {

const char* const kChannels[3] = {"red", "green", "blue"};
const char* const kCompartments[4] = {"Nucleus mean", "Nucleus maximum", "Cell mean", "Cytoplasm mean"};
constexpr StainCompartment kCompartmentOrder[4] = {StainCompartment::NucleusMean, StainCompartment::NucleusMax,
                                                   StainCompartment::CellMean, StainCompartment::CytoplasmMean};

// Numbers shown with a decimal point in every locale, as short as they read well.
QString numberText(double v) { return QString::number(v, 'g', 6); }

// A typed number, with a point or a comma; nothing when the field holds none.
std::optional<double> typedNumber(const QLineEdit* edit)
{
    QString t = edit->text().trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool typedNumber(const QLineEdit* edit, const QString& what, double& value, std::string& error)
{
    const std::optional<double> v = typedNumber(edit);
    if (!v) {
        error = (what + " holds \"" + edit->text() + "\", which is not a number.").toStdString();
        return false;
    }
    value = *v;
    return true;
}

// The colour one unit of a stain gives on white glass.
QColor stainColour(const StainVector& v)
{
    auto channel = [](double od) { return static_cast<int>(std::lround(255.0 * std::pow(10.0, -od))); };
    return QColor(channel(v[0]), channel(v[1]), channel(v[2]));
}

} // namespace

StainsWindow::StainsWindow(QWidget* parent) : ToolWindow("frmStains", "Stains", parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);

    // The set and its stains.
    auto* setBox = new QGroupBox("Stain set", body());
    auto* grid = new QGridLayout(setBox);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    buildRows(grid);
    layout->addWidget(setBox);

    // The estimate from the picture.
    auto* estimateBox = new QGroupBox("Estimate the vectors from the picture", body());
    auto* est = new QGridLayout(estimateBox);
    est->setContentsMargins(6, 4, 6, 4);
    estimateButton = new QPushButton("Whole picture", estimateBox);
    estimateButton->setObjectName("estimateButton");
    estimateAreaButton = new QPushButton("Rectangle...", estimateBox);
    estimateAreaButton->setObjectName("estimateAreaButton");
    estimateAreaButton->setToolTip("Drag a rectangle on the picture");
    applyEstimateButton = new QPushButton("Apply estimate", estimateBox);
    applyEstimateButton->setObjectName("applyEstimateButton");
    applyEstimateButton->setEnabled(false);
    estimateLabel = new QLabel("Angles to the preset appear here before you apply them.", estimateBox);
    estimateLabel->setObjectName("estimateLabel");
    estimateLabel->setWordWrap(true);
    est->addWidget(estimateButton, 0, 0);
    est->addWidget(estimateAreaButton, 0, 1);
    est->addWidget(applyEstimateButton, 0, 2);
    est->addWidget(estimateLabel, 1, 0, 1, 3);
    layout->addWidget(estimateBox);

    // The white.
    auto* whiteBox = new QGroupBox("White (glass without stain)", body());
    auto* white = new QHBoxLayout(whiteBox);
    white->setContentsMargins(6, 4, 6, 4);
    white->setSpacing(4);
    for (size_t c = 0; c < 3; ++c) {
        white->addWidget(new QLabel(QString(kChannels[c][0]).toUpper(), whiteBox));
        whiteEdit[c] = new QLineEdit("255", whiteBox);
        whiteEdit[c]->setObjectName(QString("whiteEdit%1").arg(c));
        whiteEdit[c]->setFixedWidth(44);
        white->addWidget(whiteEdit[c]);
    }
    whiteEstimateButton = new QPushButton("Estimate", whiteBox);
    whiteEstimateButton->setObjectName("whiteEstimateButton");
    whitePickButton = new QPushButton("Pick...", whiteBox);
    whitePickButton->setObjectName("whitePickButton");
    whitePickButton->setToolTip("Drag a rectangle over glass on the picture");
    whiteAuto = new QCheckBox("From each picture", whiteBox);
    whiteAuto->setObjectName("whiteAuto");
    white->addWidget(whiteEstimateButton);
    white->addWidget(whitePickButton);
    white->addWidget(whiteAuto);
    white->addStretch(1);
    layout->addWidget(whiteBox);

    // Scoring.
    auto* scoreBox = new QGroupBox("Scoring", body());
    auto* score = new QGridLayout(scoreBox);
    score->setContentsMargins(6, 4, 6, 4);
    score->setHorizontalSpacing(4);
    score->addWidget(new QLabel("Scored stain", scoreBox), 0, 0);
    scoredBox = new QComboBox(scoreBox);
    scoredBox->setObjectName("scoredBox");
    score->addWidget(scoredBox, 0, 1, 1, 2);
    score->addWidget(new QLabel("Compartment", scoreBox), 0, 3);
    compartmentBox = new QComboBox(scoreBox);
    compartmentBox->setObjectName("compartmentBox");
    for (const char* name : kCompartments)
        compartmentBox->addItem(name);
    score->addWidget(compartmentBox, 0, 4, 1, 3);
    score->addWidget(new QLabel("Thresholds (OD)", scoreBox), 1, 0);
    for (size_t i = 0; i < 3; ++i) {
        thresholdEdit[i] = new QLineEdit(scoreBox);
        thresholdEdit[i]->setObjectName(QString("thresholdEdit%1").arg(i));
        thresholdEdit[i]->setFixedWidth(50);
        score->addWidget(thresholdEdit[i], 1, 1 + static_cast<int>(i));
    }
    singleThreshold = new QCheckBox("One threshold", scoreBox);
    singleThreshold->setObjectName("singleThreshold");
    score->addWidget(singleThreshold, 1, 4, 1, 3);
    layout->addWidget(scoreBox);

    // Show stain, the buttons and what the window has to say.
    auto* buttons = new QHBoxLayout;
    showBox = new QComboBox(body());
    showBox->setObjectName("showBox");
    showBox->setToolTip("The stain Show stain draws the picture from");
    buttons->addWidget(showBox, 1);
    showButton = new QPushButton("Show stain", body());
    showButton->setObjectName("showButton");
    showButton->setCheckable(true);
    buttons->addWidget(showButton);
    buttons->addSpacing(12);
    loadButton = new QPushButton("Load...", body());
    loadButton->setObjectName("loadButton");
    saveButton = new QPushButton("Save...", body());
    saveButton->setObjectName("saveButton");
    applyButton = new QPushButton("Apply", body());
    applyButton->setObjectName("applyButton");
    applyButton->setDefault(true);
    buttons->addWidget(loadButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(applyButton);
    layout->addLayout(buttons);
    messageLabel = new QLabel(body());
    messageLabel->setObjectName("messageLabel");
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumHeight(messageLabel->fontMetrics().height());
    layout->addWidget(messageLabel);

    connect(presetBox, QOverload<int>::of(&QComboBox::activated), this, &StainsWindow::choosePreset);
    connect(estimateButton, &QPushButton::clicked, this, [this] { estimate(std::nullopt); });
    connect(estimateAreaButton, &QPushButton::clicked, this, [this] { startPick(Pick::Estimate); });
    connect(applyEstimateButton, &QPushButton::clicked, this, &StainsWindow::applyEstimate);
    connect(whiteEstimateButton, &QPushButton::clicked, this, &StainsWindow::estimateWhite);
    connect(whitePickButton, &QPushButton::clicked, this, [this] { startPick(Pick::White); });
    connect(singleThreshold, &QCheckBox::toggled, this, [this](bool one) {
        thresholdEdit[1]->setEnabled(!one);
        thresholdEdit[2]->setEnabled(!one);
    });
    connect(showButton, &QPushButton::toggled, this,
            [this](bool on) { emit showStainRequested(on ? showBox->currentIndex() : -1); });
    connect(applyButton, &QPushButton::clicked, this, &StainsWindow::apply);
    connect(saveButton, &QPushButton::clicked, this, &StainsWindow::saveWithDialog);
    connect(loadButton, &QPushButton::clicked, this, &StainsWindow::loadWithDialog);
    for (QWidget* surface : {static_cast<QWidget*>(setBox), static_cast<QWidget*>(estimateBox),
                             static_cast<QWidget*>(whiteBox), static_cast<QWidget*>(scoreBox)})
        makeDraggable(surface);

    // The nucleus settings are the auto-detect window's to set; this window keeps them for Save.
    connect(&stainSession(), &StainSession::setupChanged, this, [this] { nuclei_ = stainSession().setup().nuclei; });
    showSetup(stainSession().setup());
}

StainsWindow::~StainsWindow() = default;

void StainsWindow::buildRows(QGridLayout* grid)
{
    QWidget* owner = grid->parentWidget();
    grid->addWidget(new QLabel("Preset", owner), 0, 0);
    presetBox = new QComboBox(owner);
    presetBox->setObjectName("presetBox");
    for (const StainSet& preset : StainPresets())
        presetBox->addItem(QString::fromStdString(preset.name));
    grid->addWidget(presetBox, 0, 1);
    grid->addWidget(new QLabel("Name", owner), 0, 2, Qt::AlignRight);
    setName = new QLineEdit(owner);
    setName->setObjectName("setName");
    grid->addWidget(setName, 0, 3, 1, 4);

    const char* const headings[] = {"Stain", "Red", "Green", "Blue", "Colour"};
    for (int i = 0; i < 5; ++i)
        grid->addWidget(new QLabel(headings[i], owner), 1, 1 + i, i == 0 ? Qt::AlignLeft : Qt::AlignCenter);
    for (size_t r = 0; r < 3; ++r) {
        const int row = 2 + static_cast<int>(r);
        grid->addWidget(new QLabel(QString("%1.").arg(r + 1), owner), row, 0);
        stainName[r] = new QLineEdit(owner);
        stainName[r]->setObjectName(QString("stainName%1").arg(r));
        if (r == 2)
            stainName[r]->setPlaceholderText("(residual)");
        grid->addWidget(stainName[r], row, 1);
        for (size_t c = 0; c < 3; ++c) {
            QLineEdit* e = new QLineEdit(owner);
            e->setObjectName(QString("vectorEdit%1%2").arg(r).arg(c));
            e->setFixedWidth(64);
            vectorEdit[r][c] = e;
            grid->addWidget(e, row, 2 + static_cast<int>(c));
            // A row is normalised once entered (Enter, or Apply), not while its other fields are typed.
            connect(e, &QLineEdit::editingFinished, this, &StainsWindow::updateSwatches);
            connect(e, &QLineEdit::returnPressed, this, [this, r] { rowEdited(static_cast<int>(r)); });
        }
        swatch[r] = new QLabel(owner);
        swatch[r]->setObjectName(QString("swatch%1").arg(r));
        swatch[r]->setFixedSize(36, 18);
        swatch[r]->setFrameShape(QFrame::Box);
        swatch[r]->setAutoFillBackground(true);
        grid->addWidget(swatch[r], row, 5, Qt::AlignCenter);
        pickButton[r] = new QPushButton("Pick...", owner);
        pickButton[r]->setObjectName(QString("pickButton%1").arg(r));
        pickButton[r]->setToolTip("Drag a rectangle over this stain alone on the picture");
        grid->addWidget(pickButton[r], row, 6);
        connect(pickButton[r], &QPushButton::clicked, this, [this, r] { startPick(Pick::Stain, static_cast<int>(r)); });
        connect(stainName[r], &QLineEdit::editingFinished, this, &StainsWindow::updateStainLists);
    }
    grid->setColumnStretch(1, 1);
}

void StainsWindow::showStainShown(bool shown)
{
    const QSignalBlocker block(showButton);
    showButton->setChecked(shown);
}

void StainsWindow::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.right() + 1 - width() - 8, area.top() + 40);
}

void StainsWindow::showSetup(const StainSetup& setup)
{
    setName->setText(QString::fromStdString(setup.set.name));
    const std::optional<StainSet> preset = FindStainPreset(setup.set.name);
    int presetIndex = 0;
    for (int i = 0; i < static_cast<int>(StainPresets().size()); ++i)
        if (preset && StainPresets()[static_cast<size_t>(i)].name == preset->name)
            presetIndex = i;
    presetBox->setCurrentIndex(presetIndex);
    for (size_t r = 0; r < 3; ++r) {
        const bool present = r < setup.set.stains.size();
        stainName[r]->setText(present ? QString::fromStdString(setup.set.stains[r].name) : QString());
        const StainVector v = present ? Normalised(setup.set.stains[r].vector) : StainVector{};
        for (size_t c = 0; c < 3; ++c)
            vectorEdit[r][c]->setText(present ? numberText(v[c]) : QString());
    }
    updateStainLists();
    scoredBox->setCurrentIndex(setup.set.scored);
    whiteAuto->setChecked(setup.estimateWhite);
    const double whites[3] = {setup.white.red, setup.white.green, setup.white.blue};
    for (size_t c = 0; c < 3; ++c)
        whiteEdit[c]->setText(numberText(whites[c]));
    for (int i = 0; i < 4; ++i)
        if (kCompartmentOrder[i] == setup.compartment)
            compartmentBox->setCurrentIndex(i);
    const std::vector<double>& t = setup.thresholds.values;
    singleThreshold->setChecked(t.size() == 1);
    for (size_t i = 0; i < 3; ++i)
        thresholdEdit[i]->setText(i < t.size() ? numberText(t[i]) : (i == 1 ? "0.4" : "0.6"));
    nuclei_ = setup.nuclei;
    updateSwatches();
}

bool StainsWindow::readSetup(StainSetup& setup, std::string& error) const
{
    StainSetup s;
    s.set.name = setName->text().trimmed().toStdString();
    if (s.set.name.empty())
        s.set.name = presetBox->currentText().toStdString();
    s.set.stains.clear();
    for (size_t r = 0; r < 3; ++r) {
        const QString name = stainName[r]->text().trimmed();
        bool anyComponent = false;
        for (size_t c = 0; c < 3; ++c)
            anyComponent = anyComponent || !vectorEdit[r][c]->text().trimmed().isEmpty();
        if (name.isEmpty() && !anyComponent && r == 2)
            break;
        Stain stain;
        stain.name = name.toStdString();
        for (size_t c = 0; c < 3; ++c)
            if (!typedNumber(vectorEdit[r][c], QString("The %1 of stain %2").arg(kChannels[c]).arg(r + 1),
                             stain.vector[c], error))
                return false;
        s.set.stains.push_back(stain);
    }
    // A preset's name stays only on the preset's own stains, so that a file or a table never calls
    // other vectors by it.
    if (const std::optional<StainSet> preset = FindStainPreset(s.set.name)) {
        bool same = preset->stains.size() == s.set.stains.size();
        for (size_t r = 0; same && r < s.set.stains.size(); ++r)
            same = preset->stains[r].name == s.set.stains[r].name &&
                   AngleDegrees(preset->stains[r].vector, s.set.stains[r].vector) < 1e-4;
        if (!same)
            s.set.name += " (own)";
    }
    s.set.scored = std::max(0, scoredBox->currentIndex());
    s.estimateWhite = whiteAuto->isChecked();
    double whites[3] = {};
    for (size_t c = 0; c < 3; ++c)
        if (!typedNumber(whiteEdit[c], QString("The white's %1").arg(kChannels[c]), whites[c], error))
            return false;
    s.white = {whites[0], whites[1], whites[2]};
    s.compartment = kCompartmentOrder[std::max(0, compartmentBox->currentIndex())];
    s.thresholds.values.assign(singleThreshold->isChecked() ? 1 : 3, 0.0);
    for (size_t i = 0; i < s.thresholds.values.size(); ++i)
        if (!typedNumber(thresholdEdit[i], QString("Threshold %1").arg(i + 1), s.thresholds.values[i], error))
            return false;
    s.nuclei = nuclei_;
    setup = s;
    return true;
}

void StainsWindow::rowEdited(int row)
{
    StainVector v{};
    for (size_t c = 0; c < 3; ++c) {
        const std::optional<double> typed = typedNumber(vectorEdit[static_cast<size_t>(row)][c]);
        if (!typed)
            return; // Apply says what is wrong
        v[c] = *typed;
    }
    v = Normalised(v);
    for (size_t c = 0; c < 3; ++c)
        vectorEdit[static_cast<size_t>(row)][c]->setText(numberText(v[c]));
    updateSwatches();
}

void StainsWindow::updateSwatches()
{
    for (size_t r = 0; r < 3; ++r) {
        StainVector v{};
        bool known = true;
        for (size_t c = 0; c < 3; ++c) {
            const std::optional<double> typed = typedNumber(vectorEdit[r][c]);
            known = known && typed && *typed >= 0;
            v[c] = typed.value_or(0);
        }
        QPalette pal = swatch[r]->palette();
        pal.setColor(QPalette::Window, known && VectorLength(v) > 0 ? stainColour(Normalised(v)) : palette().color(QPalette::Window));
        swatch[r]->setPalette(pal);
    }
}

void StainsWindow::updateStainLists()
{
    const int scored = scoredBox->currentIndex();
    const int shown = showBox->currentIndex();
    scoredBox->clear();
    showBox->clear();
    for (size_t r = 0; r < 3; ++r) {
        const QString name = stainName[r]->text().trimmed();
        if (r < 2 || !name.isEmpty())
            scoredBox->addItem(name.isEmpty() ? QString("Stain %1").arg(r + 1) : name);
        showBox->addItem(name.isEmpty() ? (r == 2 ? QString(kResidualName) : QString("Stain %1").arg(r + 1)) : name);
    }
    scoredBox->setCurrentIndex(scored >= 0 && scored < scoredBox->count() ? scored : 1);
    showBox->setCurrentIndex(shown >= 0 ? shown : 0);
}

void StainsWindow::tell(const std::string& text, bool refused)
{
    messageLabel->setText(QString::fromStdString(text));
    QPalette pal = messageLabel->palette();
    pal.setColor(QPalette::WindowText, refused ? QColor(160, 0, 0) : palette().color(QPalette::WindowText));
    messageLabel->setPalette(pal);
    if (refused)
        notices().showMessage(text, kMsgExclamation, WindowCaption("frmStains"));
}

bool StainsWindow::apply()
{
    StainSetup setup;
    std::string error;
    if (!readSetup(setup, error) || !stainSession().setSetup(setup, error)) {
        tell(error, true);
        return false;
    }
    showSetup(stainSession().setup());
    tell("The stain setup is in use.", false);
    return true;
}

void StainsWindow::choosePreset(int index)
{
    if (index < 0 || index >= static_cast<int>(StainPresets().size()))
        return;
    StainSetup setup;
    std::string error;
    if (!readSetup(setup, error))
        setup = stainSession().setup();
    setup.set = StainPresets()[static_cast<size_t>(index)];
    showSetup(setup);
    estimate_.reset();
    applyEstimateButton->setEnabled(false);
}

bool StainsWindow::saveTo(const std::string& path)
{
    StainSetup setup;
    std::string error;
    if (!readSetup(setup, error) || !WriteStainSetup(setup, path, error)) {
        tell(error, true);
        return false;
    }
    tell("Saved to " + path + ".", false);
    return true;
}

bool StainsWindow::loadFrom(const std::string& path)
{
    StainSetup setup;
    std::string error;
    if (!ReadStainSetupFile(path, setup, error)) {
        tell(error, true);
        return false;
    }
    showSetup(setup);
    tell("Loaded from " + path + "; Apply puts it in use.", false);
    return true;
}

void StainsWindow::saveWithDialog()
{
    FileDialogRequest request;
    request.title = "Save stain setup";
    request.filter = "Setup files (*.ini)|*.ini|All files (*.*)|*.*";
    const FileDialogAnswer answer = notices().saveFileDialog(request);
    if (answer.accepted && !answer.path.empty())
        saveTo(answer.path);
}

void StainsWindow::loadWithDialog()
{
    FileDialogRequest request;
    request.title = "Load stain setup";
    request.filter = "Setup files (*.ini)|*.ini|All files (*.*)|*.*";
    const FileDialogAnswer answer = notices().openFileDialog(request);
    if (answer.accepted && !answer.path.empty())
        loadFrom(answer.path);
}

QImage StainsWindow::picture() const { return stainSession().picture ? stainSession().picture() : QImage(); }

void StainsWindow::startPick(Pick pick, int row)
{
    if (picture().isNull()) {
        tell("Open a picture first.", true);
        return;
    }
    pick_ = pick;
    pickRow_ = row;
    tell("Drag a rectangle on the picture.", false);
    emit pickStarted();
}

void StainsWindow::stepAside()
{
    if (aside_)
        return;
    aside_ = true;
    placeBeforePick_ = geometry();
    titleBeforePick_ = titleLabel()->text();
    titleLabel()->setText("Stains: drag a rectangle on the picture (Esc gives up)");
    body()->hide();
    // The strip's own layout takes the longer title first, so that the size is the one it keeps.
    // Not adjustSize: it keeps a window whose contents may grow at least 100 pixels high.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    resize(sizeHint().width(), minimumSizeHint().height());
    // What is left of it goes where it covers least of the picture, off the menu and tool buttons.
    move(placeBeforePick_.right() + 1 - width(), placeBeforePick_.top());
    MoveToFreeSpace(this);
}

void StainsWindow::stepBack(bool picked)
{
    if (!aside_)
        return;
    aside_ = false;
    titleLabel()->setText(titleBeforePick_);
    // Back where it was before it grows again, so that it never spreads over the others' places.
    move(placeBeforePick_.topLeft());
    body()->show();
    setGeometry(placeBeforePick_);
    if (!picked && pick_ != Pick::None) {
        pick_ = Pick::None;
        tell("No rectangle was dragged: the pick was given up.", false);
    }
}

void StainsWindow::resizeEvent(QResizeEvent* event)
{
    // Rolled up for a pick and back to its size is no growth: the other windows stay where they
    // are (the window system may tell of the sizes on the way late, wherever the window is then).
    const QSize size = event->size();
    if (aside_ || (size.width() <= placeBeforePick_.width() && size.height() <= placeBeforePick_.height())) {
        QWidget::resizeEvent(event);
        return;
    }
    ToolWindow::resizeEvent(event);
}

void StainsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && pick_ != Pick::None) {
        emit pickGivenUp();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void StainsWindow::rectanglePicked(const PixelRect& rect)
{
    const Pick pick = pick_;
    pick_ = Pick::None;
    const QImage image = picture();
    const PictureView view = ViewOfImage(image);
    if (view.empty())
        return;
    std::string error;
    if (pick == Pick::Estimate) {
        estimate(rect);
    } else if (pick == Pick::White) {
        StainWhite white;
        if (!PickWhite(view, rect, white, error)) {
            tell(error, true);
            return;
        }
        const double whites[3] = {white.red, white.green, white.blue};
        // Optical densities are measured against the white: one picked on tissue makes every
        // stain read too weak. Bare glass is light in every channel.
        if (std::min({white.red, white.green, white.blue}) < kGlassLeast) {
            const std::string question = "The white picked, (" + numberText(white.red).toStdString() + ", " +
                                         numberText(white.green).toStdString() + ", " + numberText(white.blue).toStdString() +
                                         "), is too dark for bare glass: is the rectangle on tissue? Stains measured "
                                         "against it read too weak. Take it all the same?";
            if (!notices().askToDiscard(question, WindowCaption("frmStains"), false)) {
                tell("White not taken: pick a rectangle of bare glass, or estimate the white.", false);
                return;
            }
        }
        for (size_t c = 0; c < 3; ++c)
            whiteEdit[c]->setText(numberText(whites[c]));
        whiteAuto->setChecked(false);
        tell("White picked; Apply puts it in use.", false);
    } else if (pick == Pick::Stain) {
        StainSetup setup;
        if (!readSetup(setup, error)) {
            tell(error, true);
            return;
        }
        StainVector v{};
        const StainWhite white = WhiteFor(view, setup);
        if (!PickStain(view, rect, white, v, error)) {
            tell(error, true);
            return;
        }
        const size_t r = static_cast<size_t>(pickRow_);
        for (size_t c = 0; c < 3; ++c)
            vectorEdit[r][c]->setText(numberText(v[c]));
        updateSwatches();
        tell("Stain " + std::to_string(pickRow_ + 1) + " picked; Apply puts it in use.", false);
    }
}

bool StainsWindow::estimate(const std::optional<PixelRect>& rect)
{
    const QImage image = picture();
    const PictureView view = ViewOfImage(image);
    estimate_.reset();
    applyEstimateButton->setEnabled(false);
    StainSetup setup;
    std::string error;
    if (view.empty()) {
        tell("Open a picture first.", true);
        return false;
    }
    if (!readSetup(setup, error)) {
        tell(error, true);
        return false;
    }
    StainSet start = StainPresets()[static_cast<size_t>(std::max(0, presetBox->currentIndex()))];
    start.scored = std::min(setup.set.scored, static_cast<int>(start.stains.size()) - 1);
    StainEstimate result;
    if (!EstimateStains(view, rect, WhiteFor(view, setup), start, result, error)) {
        tell(error, true);
        return false;
    }
    QStringList angles;
    for (size_t k = 0; k < result.replaced.size(); ++k)
        angles << QString("%1 %2\u00B0")
                      .arg(QString::fromStdString(result.set.stains[static_cast<size_t>(result.replaced[k])].name))
                      .arg(QString::number(result.angles[k], 'f', 1));
    QString text = "From " + QString::number(result.pixelsUsed) + " pixels; angle to " +
                   QString::fromStdString(start.name) + ": " + angles.join(", ") + ".";
    for (const std::string& warning : result.warnings)
        text += "\n" + QString::fromStdString(warning);
    estimateLabel->setText(text);
    QPalette pal = estimateLabel->palette();
    pal.setColor(QPalette::WindowText, result.warnings.empty() ? palette().color(QPalette::WindowText) : QColor(160, 0, 0));
    estimateLabel->setPalette(pal);
    estimate_ = result;
    applyEstimateButton->setEnabled(true);
    return true;
}

void StainsWindow::applyEstimate()
{
    if (!estimate_)
        return;
    StainSetup setup;
    std::string error;
    if (!readSetup(setup, error))
        setup = stainSession().setup();
    setup.set = estimate_->set;
    setup.set.name = estimate_->set.name + " (estimated)";
    showSetup(setup);
    estimate_.reset();
    applyEstimateButton->setEnabled(false);
    apply();
}

bool StainsWindow::estimateWhite()
{
    const QImage image = picture();
    const PictureView view = ViewOfImage(image);
    if (view.empty()) {
        tell("Open a picture first.", true);
        return false;
    }
    const StainWhite white = EstimateWhite(view);
    const double whites[3] = {white.red, white.green, white.blue};
    for (size_t c = 0; c < 3; ++c)
        whiteEdit[c]->setText(numberText(whites[c]));
    tell("White estimated; Apply puts it in use.", false);
    return true;
}

} // namespace tintara
