// What a new user meets first: the empty window's hint, the sample opened from the Help menu,
// the help pages and the tool buttons' tips.
#include "ui/main_window/main_window.h"
#include "ui/main_window/help_window.h"
#include "ui/main_window/main_window_sandbox.h"
#include "ui/main_window/sample_files.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "core/colour/sort_methods.h"
#include "core/main_window/tool_buttons.h"
#include "core/program/shared_procedures.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

QString helpPage(const QString& name)
{
    QFile file(":/help/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList matches(const QString& text, const char* pattern)
{
    QStringList out;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        out.append(m.captured(1));
    return out;
}

struct FirstStart : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;
    std::string previousProgramPath;

    void SetUp() override
    {
        previousProgramPath = appState().paths.ProgramPath;
        appState().paths.ProgramPath = dir.filePath("data").toStdString();
        w = std::make_unique<MainWindow>();
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        appState().paths.ProgramPath = previousProgramPath;
    }
};

} // namespace

TEST(HelpPages, EveryLinkAndPictureOfEveryPageIsThere)
{
    // Walks the pages from the default topic: a page no link reaches would never be read.
    QStringList pending = {"index.html"};
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString page = pending.takeFirst();
        if (seen.contains(page))
            continue;
        seen.insert(page);
        const QString text = helpPage(page);
        ASSERT_FALSE(text.isEmpty()) << "missing page " << page.toStdString();
        for (const QString& link : matches(text, R"(href="([^"#]+))"))
            pending.append(link);
        for (const QString& picture : matches(text, R"(<img src="([^"]+))")) {
            SCOPED_TRACE(page.toStdString() + ": " + picture.toStdString());
            if (picture.startsWith("tool:")) {
                bool ok = false;
                const int index = picture.mid(5).toInt(&ok);
                EXPECT_TRUE(ok && index >= 0 && index < kToolButtons && ToolButton(index).leftTwips >= 0);
            } else {
                EXPECT_FALSE(QImage(":/help/" + picture).isNull()); // an SVG needs Qt's SVG plugin
            }
        }
    }
    for (const char* page : {"sample.html", "methods.html", "readers.html", "score.html", "detection.html",
                             "whitebalance.html", "files.html", "targets.html", "stains.html"})
        EXPECT_TRUE(seen.contains(page)) << page;
}

TEST(HelpPages, TheMethodsPageExplainsEveryTab)
{
    const QString text = helpPage("methods.html");
    int tabs = 0;
    for (int method = 0; method <= 13; ++method) {
        if (!isSortMethod(method))
            continue;
        ++tabs;
        const QString caption = QString::fromLatin1(sortMethodInfo(method).caption).simplified();
        EXPECT_TRUE(text.contains("<td><b>" + caption + "</b></td>")) << caption.toStdString();
    }
    EXPECT_EQ(tabs, 11);
}

TEST(HelpPages, TheHelpWindowShowsTheToolButtonsPictures)
{
    QWidget owner;
    QTextBrowser* view = ShowHelpWindow(&owner, kHelpSampleTopic);
    EXPECT_EQ(view->source(), QUrl(kHelpSampleTopic));
    const QVariant picture = view->loadResource(QTextDocument::ImageResource, QUrl("tool:14"));
    EXPECT_FALSE(picture.value<QPixmap>().isNull());
    // Opened again, the same window comes to the front at the topic asked for.
    EXPECT_EQ(ShowHelpWindow(&owner), view);
    EXPECT_EQ(view->source(), QUrl(kHelpDefaultTopic));
}

TEST_F(FirstStart, TheEmptyWindowSaysHowToStartUntilAPictureIsOpen)
{
    ASSERT_NE(w->startHint(), nullptr);
    EXPECT_TRUE(w->startHint()->isVisible());
    const QString hint = w->startHint()->text();
    EXPECT_TRUE(hint.contains("href='open'"));
    EXPECT_TRUE(hint.contains("href='sample'"));
    EXPECT_TRUE(hint.contains("href='slide'"));
    EXPECT_TRUE(hint.contains("Ctrl+O"));
    ASSERT_TRUE(w->openSample());
    EXPECT_FALSE(w->startHint()->isVisible());
}

TEST_F(FirstStart, OpenSampleOpensThePictureAndOffersItsSetupFiles)
{
    ASSERT_NE(w->menuItem("keyOpenSample"), nullptr);
    ASSERT_TRUE(w->openSample());
    EXPECT_EQ(QFileInfo(QString::fromStdString(w->workingFile)).canonicalFilePath(),
              QFileInfo(QString(TINTARA_SAMPLE_DIR) + "/stained-nuclei.bmp").canonicalFilePath());
    EXPECT_TRUE(w->pictureLoaded());
    // The Sort methods window's dialog under Brown+L and the detection window's dialog find them.
    const QString setups = dir.filePath("data/SaveSetup");
    EXPECT_EQ(ReadWholeFile((setups + "/Brown+L/sample-brown-blue.ini").toStdString()),
              ReadWholeFile(TINTARA_SAMPLE_DIR "/brown-blue.ini"));
    // The detection setup once, where the detection window's dialog starts (the sample's own
    // count, in the apps tests, loads it from there).
    EXPECT_NE(QFile::exists(setups + "/Brown+L/sample-detect-nuclei.ini"), QFile::exists(setups + "/sample-detect-nuclei.ini"));
    auto* help = w->findChild<QTextBrowser*>("helpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->source(), QUrl(kHelpSampleTopic));
}

TEST(SampleFiles, FoundBesideTheProgramAndNeverOverwriteTheUsersCopy)
{
    // The tests run one folder below the program; the installed layout is found the same way.
    const SampleFiles sample = FindSample(QCoreApplication::applicationDirPath());
    ASSERT_FALSE(sample.folder.isEmpty());
    EXPECT_EQ(QFileInfo(sample.folder).canonicalFilePath(), QFileInfo(TINTARA_SAMPLE_DIR).canonicalFilePath());
    EXPECT_TRUE(FindSample(QDir::tempPath() + "/no-such-program-folder").folder.isEmpty());

    QTemporaryDir program;
    const QString changed = program.filePath("SaveSetup/Brown+L/sample-brown-blue.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(changed).path()));
    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[BORDER]\r\ncdTextBordSetting_ind12=55\r\n");
    file.close();
    const QStringList placed = OfferSampleSetups(sample, program.path().toStdString(), "Brown+L");
    EXPECT_EQ(placed.size(), 2);
    // With a method chosen the detection window starts in its folder: the setup goes there only.
    EXPECT_TRUE(QFile::exists(program.filePath("SaveSetup/Brown+L/sample-detect-nuclei.ini")));
    EXPECT_FALSE(QFile::exists(program.filePath("SaveSetup/sample-detect-nuclei.ini")));
    EXPECT_EQ(ReadWholeFile(changed.toStdString()), "[BORDER]\r\ncdTextBordSetting_ind12=55\r\n");
    // The copies are the user's to change, whatever the mode of the installed files.
    for (const QString& path : placed)
        EXPECT_TRUE(QFileInfo(path).isWritable()) << path.toStdString();
}

TEST_F(FirstStart, EveryToolButtonNamesItsAction)
{
    QSet<QString> tips;
    for (const ToolButtonInfo& info : kToolButtonTable) {
        if (info.leftTwips < 0)
            continue;
        const QString tip = w->toolButton(info.index)->toolTip().trimmed();
        EXPECT_GE(tip.size(), 4) << info.index;
        tips.insert(tip);
    }
    EXPECT_EQ(tips.size(), kToolButtons - 1); // distinct: no two buttons say the same
}

// The help floats in the tool windows' layer, so it can come in front of them and of the main
// window; it goes and comes back with them when the program is left and activated again, but
// once closed it stays closed. It opens whole on the screen below the menu and tool buttons,
// however tall it would like to be.
TEST_F(FirstStart, TheHelpComesToTheFrontAndFitsTheFreeHeight)
{
    QTextBrowser* help = ShowHelpWindow(w.get(), kHelpSampleTopic);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(help->isVisible());
    const QRect area = help->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(help->frameGeometry())) << help->frameGeometry().top() << " " << help->frameGeometry().bottom();
    for (const QRect& kept : KeptClearAreas())
        EXPECT_FALSE(kept.intersects(help->frameGeometry()));

    ShowToolWindows(kSwHide);
    EXPECT_FALSE(help->isVisible());
    ShowToolWindows(kSwShow);
    EXPECT_TRUE(help->isVisible());

    QPointer<QTextBrowser> closed = help;
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ShowToolWindows(kSwShow);
    EXPECT_EQ(w->findChild<QTextBrowser*>("helpWindow"), nullptr);
}

// What the help says of zoom and of the diameter a picture opens with is what the program does
// (the behaviour itself is checked with the zoom window and the sort methods' diameters).
TEST(HelpPages, TheTargetsPageSaysWhatZoomAsksAndWhenTheDiameterStartsAgain)
{
    const QString text = helpPage("targets.html").simplified();
    EXPECT_TRUE(text.contains("&quot;" + QString::fromLatin1(kClearAllQuestion) + "&quot;"));
    EXPECT_FALSE(text.contains("only changes the view"));
    EXPECT_TRUE(text.contains("<b>No</b> keeps them on their nuclei"));
    EXPECT_TRUE(text.contains("opening a picture gives the method on view the start diameter again: 12"));
    EXPECT_TRUE(text.contains("load the setup after opening the picture"));
}
