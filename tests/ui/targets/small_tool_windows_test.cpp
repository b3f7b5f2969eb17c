#include "ui/targets/diameter_window.h"
#include "ui/targets/random_window.h"
#include "io/program/program_services.h"

#include "core/analysis/analysis_session.h"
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
    const PixelSource* picture() override { return &flat; }
};

// Counts the colour model rebuilt for the program's session.
struct RebuildCount : AnalysisObserver {
    int rebuilds = 0;
    void colourModelRebuilt() override { ++rebuilds; }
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
        targetEditor().RemoveAllTargets();
        targetEditor().table().setTemplateDiameter(12);
    }
    void TearDown() override
    {
        targetEditor().RemoveAllTargets();
        targetEditor().setLinks(nullptr);
        setSettingsStore(previous);
    }
};

} // namespace

TEST_F(SmallWindows, RandomWindowKeepsTheCountAndClearsMarks)
{
    RandomWindow empty;
    EXPECT_EQ(store.dia("cdRandomSetting"), "10");
    EXPECT_EQ(empty.valueLabel->text(), "10");
    EXPECT_EQ(store.dia("cdRandomSetting"), "10"); // the slider's end does not overwrite it

    store.setDia("cdRandomSetting", "169");
    RandomWindow w;
    EXPECT_EQ(w.slider->value(), 169);
    targetEditor().marks().add(1, 0, 0, 12, 1);
    w.slider->setValue(198);
    EXPECT_EQ(store.dia("cdRandomSetting"), "198");
    EXPECT_EQ(w.valueLabel->text(), "198");
    EXPECT_TRUE(targetEditor().marks().empty());
}

TEST_F(SmallWindows, DiameterSliderResizesAroundCentresAndReSamples)
{
    TargetEditor& editor = targetEditor();
    editor.AddTarget(40, 40);
    editor.SampleTargetColour(1, true);
    editor.AddTarget(60, 40);
    editor.SampleTargetColour(2, true);
    DiameterWindow w(programSession());
    EXPECT_EQ(w.slider->value(), 12);
    RebuildCount count;
    programSession().addObserver(&count);
    w.slider->setValue(20);
    programSession().removeObserver(&count);
    EXPECT_EQ(store.dia("cdDiameterSetting"), "20");
    EXPECT_EQ(w.valueLabel->text(), "20");
    EXPECT_DOUBLE_EQ(editor.table().slot(1).size, 20);
    EXPECT_DOUBLE_EQ(editor.table().slot(1).centreX(), 40);
    EXPECT_EQ(count.rebuilds, 1);
    EXPECT_EQ(appState().TargetColors.size(), 2u);

    w.setDiameter(8, true); // guarded: stored, nothing resized
    EXPECT_EQ(store.dia("cdDiameterSetting"), "8");
    EXPECT_DOUBLE_EQ(editor.table().slot(1).size, 20);
}

TEST_F(SmallWindows, VisibleNeedsATarget)
{
    store.setDia("cdCheckSetting", "1");
    DiameterWindow w(programSession());
    EXPECT_FALSE(w.visibleBox->isChecked());
    EXPECT_TRUE(notices.sawNotice("Do not successful, place insert at least one target!"));

    targetEditor().AddTarget(20, 20);
    QTest::mouseClick(w.visibleBox, Qt::LeftButton);
    EXPECT_TRUE(w.visibleBox->isChecked());
    EXPECT_EQ(store.dia("cdCheckSetting"), "1");
    EXPECT_EQ(targetEditor().markingColours().circle, 0x0080FFFF);

    QTest::mouseClick(w.rememberBox, Qt::LeftButton);
    EXPECT_EQ(store.dia("cdCheckSettingSave"), w.rememberBox->isChecked() ? "1" : "0");
}
