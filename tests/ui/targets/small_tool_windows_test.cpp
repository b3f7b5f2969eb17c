#include "ui/targets/diameter_window.h"
#include "ui/targets/random_window.h"
#include "io/program/program_services.h"

#include "core/targets/target_editor.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "support/scoped_fake_notices.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::ScopedFakeNotices;

namespace {

struct Flat : PixelSource {
    int width() const override { return 100; }
    int height() const override { return 100; }
    ColorValue pixel(int x, int) const override { return x < 50 ? rgbColor(10, 20, 30) : rgbColor(90, 80, 70); }
};

struct FlatLinks : TargetEditorLinks {
    Flat flat;
    int rebuilds = 0;
    const PixelSource* picture() override { return &flat; }
    void rebuildMap() override { ++rebuilds; }
};

struct SmallWindows : ::testing::Test {
    MemorySettingsStore store;
    SettingsStore* previous = nullptr;
    ScopedFakeNotices notices;
    FlatLinks links;
    void SetUp() override
    {
        previous = setSettingsStore(&store);
        targetEditor().setLinks(&links);
        targetEditor().ClearColorSquareAll();
        targetEditor().table().setTemplateDiameter(12);
    }
    void TearDown() override
    {
        targetEditor().ClearColorSquareAll();
        targetEditor().setLinks(nullptr);
        setSettingsStore(previous);
    }
};

} // namespace

TEST_F(SmallWindows, RandomWindowKeepsTheCountAndClearsMarks)
{
    frmRandom empty;
    EXPECT_EQ(store.dia("cdRandomSetting"), "10");
    EXPECT_EQ(empty.lblRadius->text(), "10");
    EXPECT_EQ(store.dia("cdRandomSetting"), "10"); // the slider's end does not overwrite it

    store.setDia("cdRandomSetting", "169");
    frmRandom w;
    EXPECT_EQ(w.hsbDiameter->value(), 169);
    targetEditor().marks().add(1, 0, 0, 12, 1);
    w.hsbDiameter->setValue(198);
    EXPECT_EQ(store.dia("cdRandomSetting"), "198");
    EXPECT_EQ(w.lblRadius->text(), "198");
    EXPECT_TRUE(targetEditor().marks().empty());
}

TEST_F(SmallWindows, DiameterSliderResizesAroundCentresAndReSamples)
{
    TargetEditor& editor = targetEditor();
    editor.AddCalculate(40, 40);
    editor.GetPrumerRGB_WriteSquare(1, true);
    editor.AddCalculate(60, 40);
    editor.GetPrumerRGB_WriteSquare(2, true);
    frmDiametr w(programSession());
    EXPECT_EQ(w.hsbDiameter->value(), 12);
    w.hsbDiameter->setValue(20);
    EXPECT_EQ(store.dia("cdDiameterSetting"), "20");
    EXPECT_EQ(w.lblRadius->text(), "20");
    EXPECT_DOUBLE_EQ(editor.table().slot(1).size, 20);
    EXPECT_DOUBLE_EQ(editor.table().slot(1).centreX(), 40);
    EXPECT_EQ(links.rebuilds, 1);
    EXPECT_EQ(appState().TargetColors.size(), 2u);

    w.setDiameter(8, true); // guarded: stored, nothing resized
    EXPECT_EQ(store.dia("cdDiameterSetting"), "8");
    EXPECT_DOUBLE_EQ(editor.table().slot(1).size, 20);
}

TEST_F(SmallWindows, VisibleNeedsATarget)
{
    store.setDia("cdCheckSetting", "1");
    frmDiametr w(programSession());
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_TRUE(notices.sawNotice("Do not successful, place insert at least one target!"));

    targetEditor().AddCalculate(20, 20);
    QTest::mouseClick(w.Check1, Qt::LeftButton);
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_EQ(store.dia("cdCheckSetting"), "1");
    EXPECT_EQ(targetEditor().markingColours().circle, 0x0080FFFF);

    QTest::mouseClick(w.Check2, Qt::LeftButton);
    EXPECT_EQ(store.dia("cdCheckSettingSave"), w.Check2->isChecked() ? "1" : "0");
}
