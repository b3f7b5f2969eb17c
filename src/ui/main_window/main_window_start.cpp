// The main window before the first picture: what the empty picture area says, and the sample a
// new user can count first.
#include "ui/main_window/main_window.h"
#include "ui/main_window/help_window.h"
#include "ui/main_window/sample_files.h"
#include "io/program/program_services.h"
#include "core/analysis/analysis_session.h"
#include "core/base/notices.h"
#include "core/colour/sort_methods.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace tintara {

namespace {

// Plain words and the menu paths beside the links, so that the way is learnt, not only clicked.
const char* const kStartHint =
    "<h3 style='margin-bottom:4px'>No picture is open yet</h3>"
    "<p><b>To start, open a picture</b> of a stained slide (BMP, JPEG, GIF, ICO, PNG, TIFF or WMF):<br>"
    "<a href='open'>Open a picture...</a> &nbsp;(menu Picture, Open file, Ctrl+O), "
    "or drop a file on this window.</p>"
    "<p><b>A whole scanned slide</b> (SVS, NDPI, MRXS, SCN, pyramidal TIFF) is opened a field at a time:<br>"
    "<a href='slide'>Open a slide field...</a> &nbsp;(menu Picture, Open slide field...).</p>"
    "<p><b>New to Tintara? Count the sample first:</b><br>"
    "<a href='sample'>Open the sample</a> &nbsp;(menu Help, Open sample): a stained picture "
    "with setup files made for it, and the five steps to its counts.</p>"
    "<p>An analysis goes: place targets on the nuclei (by detection, at random or by clicking), "
    "choose a sort method and the colour types, then calculate.<br>"
    "<a href='help'>Help</a> &nbsp;(Ctrl+F1) explains each step; every button names its action "
    "when the pointer rests on it.</p>";

} // namespace

void MainWindow::buildStartHint()
{
    startHint_ = new QLabel(QString::fromLatin1(kStartHint), pictureFrame_);
    startHint_->setObjectName("startHint");
    startHint_->setTextFormat(Qt::RichText);
    startHint_->setWordWrap(true);
    startHint_->setMaximumWidth(520);
    startHint_->setMargin(14);
    startHint_->setAutoFillBackground(true);
    startHint_->setFrameShape(QFrame::StyledPanel);
    QPalette pale = startHint_->palette();
    pale.setColor(QPalette::Window, QColor(248, 248, 244));
    pale.setColor(QPalette::WindowText, QColor(20, 20, 20));
    startHint_->setPalette(pale);
    startHint_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The links run after the click has been handled, as the menu's items do.
    connect(startHint_, &QLabel::linkActivated, this, [this](const QString& link) {
        QTimer::singleShot(0, this, [this, link] {
            if (link == "open")
                openWithFileDialog();
            else if (link == "slide")
                openSlideWithFileDialog();
            else if (link == "sample")
                openSample();
            else if (link == "help")
                ShowHelpWindow(this);
        });
    });
    auto* layout = new QVBoxLayout(pictureFrame_);
    layout->addWidget(startHint_, 0, Qt::AlignCenter);
}

bool MainWindow::openSample()
{
    const SampleFiles sample = FindSample(QCoreApplication::applicationDirPath());
    if (sample.folder.isEmpty()) {
        ShowNotice("The sample is not installed with this copy of Tintara.", kMsgExclamation, 4000);
        return false;
    }
    if (!openPictureFile(sample.picture.toStdString()))
        return false;
    // Before the walk-through shows, and once the picture has settled the method the detection
    // window's dialog starts under.
    OfferSampleSetups(sample, analysisState().paths.ProgramPath, sortMethodInfo(session_.chosenMethod()).caption);
    ShowHelpWindow(this, kHelpSampleTopic);
    return true;
}

} // namespace tintara
