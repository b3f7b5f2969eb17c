// The nuclei found, reviewed in the main window: outlines by tier, a click for a nucleus's
// figures, corrections that move the Stain tab's scores and are taken back by Undo, and the
// nuclei table and GeoJSON that carry them.
#include "apps/tintara/calculation_windows_install.h"
#include "apps/tintara/nucleus_review_install.h"
#include "apps/tintara/stains_install.h"
#include "io/picture/picture_file.h"
#include "ui/base/picture_box.h"
#include "ui/base/stain_session.h"
#include "ui/base/window_factory.h"
#include "ui/base/window_registry.h"
#include "ui/calculation/calculate_window.h"
#include "ui/calculation/stain_tab.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_sandbox.h"
#include "ui/stain/nucleus_review.h"
#include "ui/stain/tier_marks.h"
#include "ui/targets/target_layer.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

using namespace tintara;

namespace {

constexpr StainWhite kGlass{240, 238, 235};

QRgb beerLambert(double h, double d)
{
    const StainVector vh = Normalised(DefaultStainSet().stains[0].vector);
    const StainVector vd = Normalised(DefaultStainSet().stains[1].vector);
    const double whites[3] = {kGlass.red, kGlass.green, kGlass.blue};
    int c[3];
    for (size_t k = 0; k < 3; ++k)
        c[k] = static_cast<int>(std::lround(whites[k] * std::pow(10.0, -(h * vh[k] + d * vd[k]))));
    return qRgb(c[0], c[1], c[2]);
}

struct Drawn {
    int x, y;
    double dab;
    int tier; // under the thresholds 0.2 / 0.4 / 0.6
};
// Six round nuclei of hematoxylin 0.45 (numbered as found: by rows, left to right), tiers
// 0, 1, 2, 3, 1, 0, and a field of DAB 0.6 alone where no nucleus is found.
const std::vector<Drawn> kNuclei = {{25, 30, 0.05, 0}, {65, 30, 0.30, 1}, {105, 30, 0.50, 2},
                                    {145, 30, 0.80, 3}, {25, 80, 0.30, 1}, {65, 80, 0.0, 0}};
constexpr int kRadius = 9;
const QRect kDabField(110, 62, 80, 50);

QImage stainedPicture()
{
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(beerLambert(0, 0));
    for (const Drawn& n : kNuclei)
        for (int y = n.y - kRadius; y <= n.y + kRadius; ++y)
            for (int x = n.x - kRadius; x <= n.x + kRadius; ++x)
                if ((x - n.x) * (x - n.x) + (y - n.y) * (y - n.y) <= kRadius * kRadius)
                    picture.setPixel(x, y, beerLambert(0.45, n.dab));
    for (int y = kDabField.top(); y <= kDabField.bottom(); ++y)
        for (int x = kDabField.left(); x <= kDabField.right(); ++x)
            picture.setPixel(x, y, beerLambert(0, 0.6));
    return picture;
}

void resetStainSession()
{
    std::string error;
    stainSession().setSetup(StainSetup{}, error);
    stainSession().setNuclei(nullptr, 0);
    programSession().setTargetStains({});
    stainSession().picture = nullptr;
}

struct NucleusReviewTest : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> main;
    NucleusReview* review = nullptr;
    StainTab* tab = nullptr;

    void SetUp() override
    {
        resetStainSession();
        appState().paths.ProgramPath = dir.path().toStdString();
        appState().ZoomLevel = 4;
        main = std::make_unique<MainWindow>();
        main->hooks.endProgram = [] {};
        main->formLoad();
        InstallCalculateWindows(*main);
        InstallStainsWindow(*main);
        main->show();
        review = nucleusReviewOf(*main);
        ASSERT_NE(review, nullptr);
        const QString path = dir.filePath("stained.bmp");
        ASSERT_TRUE(WritePictureFile(stainedPicture(), path, PictureFormat::Bmp));
        ASSERT_TRUE(main->OpenPicture(1, true, path.toStdString()));
        auto* calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
        ASSERT_NE(calc, nullptr);
        calc->load();
        tab = calc->stainTab;
    }
    void TearDown() override
    {
        for (const char* key : {"frmStains", "frmCalculate", "frmViewHTML", "objPnt", "objColor", "frmZoom"})
            delete FindWindowByKey(key);
        main.reset();
        for (const char* key : {"frmStains", "objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom", "frmCalculate",
                                "frmViewHTML"})
            RegisterWindowMaker(key, nullptr);
        resetStainSession();
    }

    // The nuclei found on the picture, as the auto-detect window's Find hands them on.
    void findNuclei()
    {
        const QImage picture = main->analysedPicture();
        auto found = std::make_shared<NucleiMeasurement>(
            MeasureNuclei(ViewOfImage(picture.convertToFormat(QImage::Format_RGB32)), StainSetup{}));
        ASSERT_TRUE(found->ok) << found->error;
        ASSERT_EQ(found->nuclei.size(), kNuclei.size());
        stainSession().setNuclei(found, picture.cacheKey());
    }
    TargetLayer* layer() const { return main->pictureBox()->findChild<TargetLayer*>(); }
    // Where a picture pixel is seen (the view is at 100 %).
    QPoint shown(double x, double y) const { return layer()->toShown(x, y).toPoint(); }
    void click(double x, double y, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(review, Qt::LeftButton, keys, shown(x, y));
    }
    // The picture as seen, outlines and all, at a picture pixel.
    QColor seenAt(int x, int y) const
    {
        const QImage seen = main->pictureBox()->grab().toImage();
        return seen.pixelColor(layer()->mapTo(main->pictureBox(), shown(x, y)));
    }
    // The Stain tab's nuclei column: H-score and positive share.
    std::pair<std::string, std::string> scores() const
    {
        return {tab->cells[6][1]->text().toStdString(), tab->cells[5][1]->text().toStdString()};
    }
    // The rightmost pixel of nucleus k (0-based) on the row of its centre: on its outline.
    static QPoint rightEdge(int k)
    {
        const NucleusLabels& l = stainSession().nuclei()->labels;
        const int y = kNuclei[static_cast<size_t>(k)].y;
        int x = -1;
        for (int c = 0; c < l.width; ++c)
            if (l.labels[static_cast<size_t>(y * l.width + c)] == k + 1)
                x = c;
        return {x, y};
    }
    QColor seenAt(QPoint p) const { return seenAt(p.x(), p.y()); }
    QString figuresShown() const
    {
        auto* box = main->findChild<QLabel*>("nucleusFigures");
        return box && box->isVisible() ? box->text() : QString();
    }
};

} // namespace

TEST_F(NucleusReviewTest, OutlinesAreShownByTierAndToggledFromTheMenu)
{
    // Off before any nuclei are found, and no outline is drawn.
    EXPECT_FALSE(review->shown());
    const QColor glassEdge = seenAt(145 + kRadius, 30);
    findNuclei();
    // Nuclei just found: shown, the 3+ nucleus's edge in its tier's colour.
    EXPECT_TRUE(review->shown());
    EXPECT_EQ(seenAt(rightEdge(3)), TierColour(3));
    EXPECT_EQ(seenAt(rightEdge(0)), TierColour(0));
    EXPECT_EQ(seenAt(rightEdge(2)), TierColour(2));
    ASSERT_NE(main->menuItem("keyShowNuclei"), nullptr);
    EXPECT_TRUE(main->menuItem("keyShowNuclei")->isChecked());
    EXPECT_EQ(main->menuItem("keyShowNuclei")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));

    main->menuClick("keyShowNuclei");
    EXPECT_FALSE(review->shown());
    EXPECT_FALSE(main->menuItem("keyShowNuclei")->isChecked());
    EXPECT_EQ(seenAt(145 + kRadius, 30), glassEdge);
    EXPECT_EQ(store.dia("cdShowNucleiSetting"), "0");
    main->menuClick("keyShowNuclei");
    EXPECT_TRUE(review->shown());
    EXPECT_EQ(store.dia("cdShowNucleiSetting"), "1");
    EXPECT_EQ(seenAt(rightEdge(3)), TierColour(3));
    // A deleted nucleus is outlined in grey.
    main->menuClick("keyReviewNuclei");
    EXPECT_EQ(main->menuItem("keyReviewNuclei")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    click(145, 30);
    QTest::keyClick(review, Qt::Key_Delete);
    EXPECT_EQ(seenAt(rightEdge(3)), QColor(128, 128, 128));
}

TEST_F(NucleusReviewTest, TheOutlinesStayAsTheUserLeftThem)
{
    // As switched last time: so at the next start, before any nuclei are found.
    for (const char* remembered : {"1", "0"}) {
        store.setDia("cdShowNucleiSetting", remembered);
        NucleusReview again(*layer(), *main->pictureFrame());
        EXPECT_EQ(again.shown(), std::string(remembered) == "1");
    }
}

TEST_F(NucleusReviewTest, AClickWhileReviewingShowsTheNucleusAndLeavesTheTargetsAlone)
{
    findNuclei();
    stainSession().micronsPerPixel = 0.5;
    main->menuClick("keyReviewNuclei");
    ASSERT_TRUE(review->reviewing());
    const size_t targetsBefore = main->targets().table().liveCount();
    click(105, 30);
    EXPECT_EQ(review->selected(), 2);
    const QString figures = figuresShown();
    EXPECT_TRUE(figures.startsWith("Nucleus 3\nArea: ")) << figures.toStdString();
    const long long area = stainSession().nuclei()->nuclei[2].area;
    EXPECT_NEAR(static_cast<double>(area), 3.14159 * kRadius * kRadius, 30);
    EXPECT_TRUE(figures.contains(QString("Area: %1 px (").arg(area))) << figures.toStdString();
    const NucleusValues& third = stainSession().nuclei()->nuclei[2];
    EXPECT_TRUE(figures.contains(QString("Hematoxylin OD: %1\nDAB OD: %2\n").arg(third.mean[0], 0, 'f', 4).arg(third.mean[1], 0, 'f', 4)))
        << figures.toStdString();
    EXPECT_NEAR(third.mean[1], 0.5, 0.06);
    EXPECT_TRUE(figures.endsWith("Tier: 2+")) << figures.toStdString();
    // Review clicks add no target; a click on glass selects nothing and hides the figures.
    EXPECT_EQ(main->targets().table().liveCount(), targetsBefore);
    click(60, 110);
    EXPECT_EQ(review->selected(), -1);
    EXPECT_TRUE(figuresShown().isEmpty());
    // Review off: the picture's clicks are the targets' again.
    main->menuClick("keyReviewNuclei");
    EXPECT_FALSE(review->reviewing());
    EXPECT_TRUE(review->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(NucleusReviewTest, CorrectionsMoveTheScoresAndUndoPutsThemBack)
{
    findNuclei();
    // Tiers 0, 1, 2, 3, 1, 0: H-score 100 x 7 / 6, positive 4 of 6.
    const auto found = std::pair<std::string, std::string>{"116.7", tab->cells[5][1]->text().toStdString()};
    ASSERT_EQ(scores().first, "116.7");
    ASSERT_TRUE(scores().second.find("66.7") != std::string::npos) << scores().second;
    main->menuClick("keyReviewNuclei");

    struct Case {
        const char* what;
        std::function<void()> correct;
        const char* hScore;
        const char* positive;
    };
    const Case cases[] = {
        // Nucleus 1 (negative) given 3+ with the key 3: 0 -> 3, H-score 1000 / 6, 5 of 6 positive.
        {"tier", [&] { click(25, 30); QTest::keyClick(review, Qt::Key_3); }, "166.7", "83.3"},
        // Nucleus 2 (1+) marked negative: H-score 600 / 6, 3 of 6.
        {"negative", [&] { click(65, 30); QTest::keyClick(review, Qt::Key_N); }, "100.0", "50.0"},
        // Nucleus 6 (negative) marked positive: 1+, H-score 800 / 6, 5 of 6.
        {"positive", [&] { click(65, 80); QTest::keyClick(review, Qt::Key_P); }, "133.3", "83.3"},
        // Nucleus 4 (3+) deleted: 0, 1, 2, 1, 0 left, H-score 400 / 5, 3 of 5.
        {"delete", [&] { click(145, 30); QTest::keyClick(review, Qt::Key_Delete); }, "80.0", "60.0"},
        // A circle dragged on the DAB field (0.6: 3+): 7 nuclei, H-score 1000 / 7, 5 of 7.
        {"circle",
         [&] {
             QTest::mousePress(review, Qt::LeftButton, {}, shown(150, 87));
             QTest::mouseMove(review, shown(154, 87));
             QTest::mouseRelease(review, Qt::LeftButton, {}, shown(157, 87));
         },
         "142.9", "71.4"},
        // A polygon laid with Shift+clicks and closed with Enter, on the DAB field likewise.
        {"polygon",
         [&] {
             click(120, 70, Qt::ShiftModifier);
             click(132, 70, Qt::ShiftModifier);
             click(126, 80, Qt::ShiftModifier);
             QTest::keyClick(review, Qt::Key_Return);
         },
         "142.9", "71.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.correct();
        EXPECT_EQ(scores().first, c.hScore);
        EXPECT_NE(scores().second.find(c.positive), std::string::npos) << scores().second;
        EXPECT_TRUE(main->menuItem("keyUndo")->isEnabled());
        main->menuClick("keyUndo");
        EXPECT_EQ(scores().first, "116.7");
        EXPECT_EQ(scores().second, found.second);
        main->menuClick("keyRedo");
        EXPECT_EQ(scores().first, c.hScore);
        main->menuClick("keyUndo");
        EXPECT_TRUE(stainSession().nucleusEdits().empty());
    }
    // The drawn nucleus is measured on its pixels: on DAB 0.6 it is 3+, and shown as drawn.
    QTest::mousePress(review, Qt::LeftButton, {}, shown(150, 87));
    QTest::mouseRelease(review, Qt::LeftButton, {}, shown(156, 87));
    EXPECT_EQ(review->selected(), 6);
    EXPECT_TRUE(figuresShown().endsWith("Tier: 3+ (drawn by hand)")) << figuresShown().toStdString();

    // Undo takes back the later change: a target inserted after a correction goes first.
    main->menuClick("keyReviewNuclei");
    programSession().addTargets({{20, 100}});
    ASSERT_EQ(main->targets().table().liveCount(), 1u);
    main->menuClick("keyUndo");
    EXPECT_EQ(main->targets().table().liveCount(), 0u);
    EXPECT_EQ(stainSession().nucleusEdits().size(), 1u);
    main->menuClick("keyUndo");
    EXPECT_TRUE(stainSession().nucleusEdits().empty());
    EXPECT_EQ(scores().first, "116.7");
}

TEST_F(NucleusReviewTest, MenuLegendThresholdsAndANewFind)
{
    findNuclei();
    main->menuClick("keyReviewNuclei");
    // The right button's menu corrects the nucleus under it.
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, shown(145, 30), review->mapToGlobal(shown(145, 30)));
    QCoreApplication::sendEvent(review, &menuAsked);
    EXPECT_EQ(review->selected(), 3);
    QMenu* menu = review->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* remove = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Delete nucleus")
            remove = a;
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    menu->close();
    EXPECT_EQ(scores().first, "80.0");
    // The legend of the annotated picture counts the correction too.
    bool legendMoved = false;
    for (const std::string& line : stainSession().legendLines())
        legendMoved = legendMoved || line.find("80.0") != std::string::npos;
    EXPECT_TRUE(legendMoved);

    // Esc drops the corners laid; Enter then adds nothing.
    click(120, 70, Qt::ShiftModifier);
    click(132, 70, Qt::ShiftModifier);
    click(126, 80, Qt::ShiftModifier);
    QTest::keyClick(review, Qt::Key_Escape);
    QTest::keyClick(review, Qt::Key_Return);
    EXPECT_EQ(stainSession().nucleusEdits().size(), 1u);

    // With one threshold there are only negative and positive: 3 gives 1.
    StainSetup single;
    single.thresholds.values = {0.2};
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(single, error)) << error;
    ASSERT_EQ(stainSession().nucleusEdits().size(), 1u); // the same nuclei, measured again
    click(25, 30);
    QTest::keyClick(review, Qt::Key_3);
    EXPECT_EQ(stainSession().nuclei()->tiers[0], 1);

    // Nuclei found anew: a new review, nothing left to undo of the old one.
    findNuclei();
    EXPECT_TRUE(stainSession().nucleusEdits().empty());
    EXPECT_FALSE(main->menuItem("keyUndo")->isEnabled());
}

TEST_F(NucleusReviewTest, TheNucleiTableAndGeoJsonSayWhatWasEdited)
{
    findNuclei();
    main->menuClick("keyReviewNuclei");
    click(25, 30);
    QTest::keyClick(review, Qt::Key_2);
    click(145, 30);
    QTest::keyClick(review, Qt::Key_Delete);
    QTest::mousePress(review, Qt::LeftButton, {}, shown(150, 87));
    QTest::mouseRelease(review, Qt::LeftButton, {}, shown(156, 87));

    const QString table = dir.filePath("stained.nuclei.csv");
    ui.saveAnswers.push_back({true, table.toStdString()});
    main->menuClick("keyExportNuclei");
    QFile csv(table);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].endsWith(",tier,edited")) << lines[0].toStdString();
    QStringList edited;
    for (int k = 1; k < lines.size(); ++k)
        edited << lines[k].section(',', -1);
    EXPECT_EQ(edited, (QStringList{"tier", "", "", "deleted", "", "", "added"}));
    EXPECT_TRUE(lines[1].section(',', -2, -2) == "2") << lines[1].toStdString();

    const QString geojson = dir.filePath("stained.geojson");
    ui.saveAnswers.push_back({true, geojson.toStdString()});
    main->menuClick("keyExportNuclei");
    QFile json(geojson);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(json.readAll());
    EXPECT_TRUE(text.contains("\"name\":\"Nucleus 1\",\"kind\":\"nucleus\",\"edited\":\"tier\",\"classification\":{"
                              "\"name\":\"2+\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"name\":\"Nucleus 4\",\"kind\":\"nucleus\",\"edited\":\"deleted\""));
    EXPECT_TRUE(text.contains("\"name\":\"Nucleus 7\",\"kind\":\"nucleus\",\"edited\":\"added\""));
    EXPECT_FALSE(text.contains("\"name\":\"Nucleus 2\",\"kind\":\"nucleus\",\"edited\""));
}
