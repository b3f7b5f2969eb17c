// The stain setup of a batch run as its command line gives it: where it comes from and what the
// options change in it, and a picture's own setup when its white or its stains are estimated.
#include "core/analysis/batch_stains.h"
#include "io/batch/batch_command_line.h"

#include "core/stain/stain_scenes.h"
#include "core/stain/stain_setup_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

BatchOptions optionsFor(const std::vector<std::string>& given, const std::string& methodSetup)
{
    std::vector<std::string> args = {"--method-setup", methodSetup};
    args.insert(args.end(), given.begin(), given.end());
    args.push_back("p.jpg");
    const BatchParse parsed = parseBatchArguments(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options.value_or(BatchOptions{});
}

} // namespace

TEST(BatchStains, TheSetupComesFromTheMethodFileThenTheStainsFileThenTheOptions)
{
    TempFolder dir;
    const std::string plainMethod = dir.file("plain.ini");
    TempFolder::write(plainMethod, "[TARGET]\r\nDiameter=12\r\n");
    const std::string stainedMethod = dir.file("stained.ini");
    TempFolder::write(stainedMethod, "[TARGET]\r\nDiameter=12\r\n");
    StainSetup inMethod;
    inMethod.set = *FindStainPreset("H-E");
    inMethod.compartment = StainCompartment::CellMean;
    std::string error;
    ASSERT_TRUE(WriteStainSetup(inMethod, stainedMethod, error)) << error;
    const std::string stainsFile = dir.file("stains.ini");
    StainSetup inFile;
    inFile.thresholds.values = {0.1, 0.3, 0.5};
    inFile.nuclei.minArea = 40;
    ASSERT_TRUE(WriteStainSetup(inFile, stainsFile, error)) << error;

    BatchStains stains;
    // No option and no section: nothing is measured.
    ASSERT_TRUE(SettleBatchStains(optionsFor({}, plainMethod), stains, error)) << error;
    EXPECT_FALSE(stains.on);
    // The method file's own section turns it on, as it is.
    ASSERT_TRUE(SettleBatchStains(optionsFor({}, stainedMethod), stains, error)) << error;
    EXPECT_TRUE(stains.on);
    EXPECT_EQ(stains.setup.set.name, "H-E");
    EXPECT_EQ(stains.setup.compartment, StainCompartment::CellMean);
    // An option alone starts from the defaults.
    ASSERT_TRUE(SettleBatchStains(optionsFor({"--targets", "nuclei"}, plainMethod), stains, error)) << error;
    EXPECT_TRUE(stains.on);
    EXPECT_EQ(stains.setup, StainSetup{});
    // A preset replaces the stains only.
    ASSERT_TRUE(SettleBatchStains(optionsFor({"--stains", "h-dab"}, stainedMethod), stains, error)) << error;
    EXPECT_EQ(stains.setup.set, DefaultStainSet());
    EXPECT_EQ(stains.setup.compartment, StainCompartment::CellMean);
    // A file's section replaces the method file's whole; the options replace what they name.
    ASSERT_TRUE(SettleBatchStains(optionsFor({"--stains", stainsFile, "--white", "250,249,248", "--compartment",
                                              "nucleus_max"},
                                             stainedMethod),
                                  stains, error))
        << error;
    EXPECT_EQ(stains.setup.set, DefaultStainSet());
    EXPECT_EQ(stains.setup.thresholds.values, (std::vector<double>{0.1, 0.3, 0.5}));
    EXPECT_EQ(stains.setup.nuclei.minArea, 40);
    EXPECT_EQ(stains.setup.white, (StainWhite{250, 249, 248}));
    EXPECT_FALSE(stains.setup.estimateWhite);
    EXPECT_EQ(stains.setup.compartment, StainCompartment::NucleusMax);
    ASSERT_TRUE(SettleBatchStains(optionsFor({"--stains", "estimate", "--white", "auto", "--thresholds", "0.5"},
                                             plainMethod),
                                  stains, error))
        << error;
    EXPECT_TRUE(stains.estimate);
    EXPECT_TRUE(stains.setup.estimateWhite);
    EXPECT_EQ(stains.setup.thresholds.values, std::vector<double>{0.5});

    // What cannot be used is named.
    const std::string broken = dir.file("broken.ini");
    TempFolder::write(broken, "[STAINS]\r\nCompartment=halo\r\n");
    // A mistyped preset in a file is refused as it is on the command line, not measured as H-DAB.
    const std::string mistyped = dir.file("mistyped.ini");
    TempFolder::write(mistyped, "[STAINS]\r\nStainSet=HE\r\n");
    const struct {
        std::vector<std::string> given;
        std::string method;
        std::string named;
    } refused[] = {
        {{"--stains", "H-DAB-X"}, plainMethod, "H-DAB-X"},
        {{"--stains", plainMethod}, plainMethod, "no [STAINS] section"},
        {{"--stains", broken}, plainMethod, "Compartment"},
        {{}, broken, "Compartment"},
        {{"--stains", "HE"}, plainMethod, "HE"},
        {{"--stains", mistyped}, plainMethod, "StainSet"},
        {{}, mistyped, "StainSet"},
    };
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(SettleBatchStains(optionsFor(r.given, r.method), stains, error));
        EXPECT_NE(error.find(r.named), std::string::npos) << error;
    }
}

TEST(BatchStains, APictureFixesItsWhiteAndNamesTheVectorsItEstimated)
{
    using namespace tintara::testing;
    SceneOptions scene;
    scene.ringDab = 0.6;
    const NucleiScene drawn = MakeNucleiScene(scene);
    const PictureView view = ViewOf(drawn.picture);

    BatchStains stains;
    stains.on = true;
    stains.setup.estimateWhite = true;
    PictureStainSetup settled = SettlePictureStains(view, stains);
    EXPECT_FALSE(settled.setup.estimateWhite);
    EXPECT_NEAR(settled.setup.white.red, kSceneWhite.red, 1);
    EXPECT_NEAR(settled.setup.white.blue, kSceneWhite.blue, 1);
    EXPECT_EQ(settled.setCell, "H-DAB");
    EXPECT_TRUE(settled.notes.empty());

    stains.estimate = true;
    settled = SettlePictureStains(view, stains);
    ASSERT_EQ(settled.setCell.rfind("estimate: Hematoxylin ", 0), 0u) << settled.setCell;
    EXPECT_NE(settled.setCell.find("; DAB "), std::string::npos) << settled.setCell;
    for (size_t k = 0; k < 2; ++k)
        EXPECT_LT(AngleDegrees(settled.setup.set.stains[k].vector, DefaultStainSet().stains[k].vector), 3) << k;

    // Too few stained pixels: the set as given, with the reason.
    PixelBuffer glass;
    ASSERT_TRUE(glass.Create(64, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            glass.SetPixel(x, y, rgbColor(240, 238, 235));
    settled = SettlePictureStains(ViewOf(glass), stains);
    EXPECT_EQ(settled.setCell, "H-DAB");
    EXPECT_EQ(settled.setup.set, DefaultStainSet());
    ASSERT_EQ(settled.notes.size(), 1u);
    EXPECT_NE(settled.notes[0].find("could not be estimated"), std::string::npos) << settled.notes[0];
}
