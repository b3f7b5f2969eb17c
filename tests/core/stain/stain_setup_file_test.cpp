/*
 * Tests reading and writing the [STAINS] section of a setup file. Every field must survive a write
 * and read, and other sections of the file must stay as they were. Keys of a dropped third stain
 * must not linger, and membrane keys appear only when needed. Missing keys take defaults or a
 * preset's stains. Bad values are refused with a message naming the key, and the setup passed in
 * stays unchanged. Also checked are the nucleus size unit with its defaults and its conversion
 * through InUnit.
 */
#include "core/stain/stain_setup_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

// Builds a setup with its stains, white, compartment, thresholds and nucleus settings set by hand.
// It serves as a second round-trip case and as the state a refused read must leave untouched.
StainSetup EverythingChanged()
{
    StainSetup s;
    // A two-stain set that is not a preset, with scored index 1, so the second stain (Fast Red) is
    // the one scored.
    s.set = {"Lab 4", {{"Hematoxylin", Normalised({0.6, 0.72, 0.35})}, {"Fast Red", Normalised({0.2, 0.85, 0.5})}}, 1};
    // White estimation is turned on while a white is also given, so the file must keep both.
    s.estimateWhite = true;
    s.white = {241.5, 238, 230};
    s.compartment = StainCompartment::CytoplasmMean;
    s.thresholds.values = {0.15, 0.35, 0.7};
    s.nuclei.backgroundRadius = 12;
    s.nuclei.smoothing = 1.25;
    s.nuclei.threshold = 0.08;
    s.nuclei.markerDistance = 5;
    s.nuclei.minArea = 30;
    s.nuclei.maxArea = 800;
    s.nuclei.minHematoxylin = 0.1;
    s.nuclei.cellGrowth = 4;
    s.nuclei.unit = NucleusUnit::Microns;
    return s;
}

} // namespace

TEST(StainSetupFile, WritesAndReadsBackEverySettingBesideOtherSections)
{
    TempFolder dir;
    const std::string path = dir.file("ki67.ini");
    // A foreign section with CRLF line ends is written first. The later check shows each write
    // replaces only [STAINS].
    TempFolder::write(path, "[AUTODETECT]\r\nRadius=7\r\n");
    for (const StainSetup& setup : {StainSetup{}, EverythingChanged()}) {
        std::string error;
        ASSERT_TRUE(WriteStainSetup(setup, path, error)) << error;
        StainSetup read;
        // The name starts as "untouched", so equality with the written setup proves the read
        // replaced it.
        read.set.name = "untouched";
        ASSERT_TRUE(ReadStainSetupFile(path, read, error)) << error;
        EXPECT_EQ(read, setup);
    }
    EXPECT_NE(TempFolder::read(path).find("[AUTODETECT]\r\nRadius=7\r\n"), std::string::npos);

    // Three stains, and back to two: the third's keys are emptied, not left behind.
    StainSetup three;
    three.set = *FindStainPreset("H-E-DAB");
    std::string error;
    ASSERT_TRUE(WriteStainSetup(three, path, error)) << error;
    StainSetup read;
    ASSERT_TRUE(ReadStainSetupFile(path, read, error)) << error;
    EXPECT_EQ(read, three);
    // If the dropped third stain's keys were left behind, this read would find three stains
    // instead of two.
    ASSERT_TRUE(WriteStainSetup(StainSetup{}, path, error)) << error;
    ASSERT_TRUE(ReadStainSetupFile(path, read, error)) << error;
    EXPECT_EQ(read.set.stains.size(), 2u);
}

TEST(StainSetupFile, TheMembraneAndItsThresholdsAreKeptWithTheMembraneCompartment)
{
    TempFolder dir;
    const std::string path = dir.file("her2.ini");
    StainSetup membrane;
    membrane.compartment = StainCompartment::Membrane;
    // The five values come out in the file as MembraneBand, MembranePositive, MembranePartial,
    // MembraneComplete and MembraneIntense, in that order.
    membrane.membrane = {1.5, 0.12, 0.15, 0.85, 0.7};
    std::string error;
    ASSERT_TRUE(WriteStainSetup(membrane, path, error)) << error;
    const std::string text = TempFolder::read(path);
    // The compartment is written by its lower-case name, and each line ends in CRLF.
    EXPECT_NE(text.find("Compartment=membrane\r\n"), std::string::npos);
    EXPECT_NE(text.find("MembraneBand=1.5\r\nMembranePositive=0.12\r\nMembranePartial=0.15\r\n"
                        "MembraneComplete=0.85\r\nMembraneIntense=0.7\r\n"),
              std::string::npos)
        << text;
    StainSetup read;
    ASSERT_TRUE(ReadStainSetupFile(path, read, error)) << error;
    EXPECT_EQ(read, membrane);
    // Another compartment with the membrane's defaults writes no membrane keys.
    const std::string plain = dir.file("plain.ini");
    ASSERT_TRUE(WriteStainSetup(StainSetup{}, plain, error)) << error;
    // A setup whose compartment is not the membrane, and whose membrane values are the defaults,
    // must not mention "Membrane" anywhere in the file.
    EXPECT_EQ(TempFolder::read(plain).find("Membrane"), std::string::npos);
}

TEST(StainSetupFile, MissingKeysTakeTheirDefaultsAndAPresetItsStains)
{
    StainSetup read;
    std::string error;
    // The section name, the keys and the values are all matched regardless of case. The preset
    // name supplies three stains and scored index 2, CELL selects CellMean, and every other key
    // falls back to its default.
    ASSERT_TRUE(ReadStainSetup(IniDocument::parse("[stains]\r\nstainset=h-e-dab\r\nCompartment=CELL\r\n"), read, error))
        << error;
    EXPECT_EQ(read.set.stains.size(), 3u);
    EXPECT_EQ(read.set.stains[2].name, "DAB");
    EXPECT_EQ(read.set.scored, 2);
    EXPECT_EQ(read.compartment, StainCompartment::CellMean);
    EXPECT_EQ(read.white, StainWhite{});
    EXPECT_EQ(read.thresholds, StainThresholds{});
    EXPECT_EQ(read.nuclei, NucleusSettings{});

    // Decimal commas, as a hand in a German locale writes them, and a single threshold.
    ASSERT_TRUE(ReadStainSetup(IniDocument::parse("[STAINS]\nTiers=1\nThreshold1=0,25\nSmoothing= 2,5 \n"), read, error))
        << error;
    EXPECT_EQ(read.thresholds.values, std::vector<double>{0.25});
    EXPECT_EQ(read.nuclei.smoothing, 2.5);
}

TEST(StainSetupFile, RefusesBadValuesNamingTheKeyAndKeepsTheSetup)
{
    struct Case {
        const char* lines;
        const char* expected;
    };
    // Each case must be refused with the quoted fragment. Cases include: one stain, with the
    // message asking for Stain2; a component that is not a number or is missing, named by its key;
    // two stains too close together; a preset name that is not found; a scored index out of range
    // or not whole; a white channel of 0 or 300; a tier count of 2; Threshold2=0.1, which falls
    // below the first threshold; trailing text after a number; and NaN.
    const Case cases[] = {
        {"Stain1=A\nStain1Red=1\nStain1Green=0\nStain1Blue=0\n", "Stain2"},
        {"Stain1=A\nStain1Red=x\nStain1Green=0\nStain1Blue=0\n", "Stain1Red"},
        {"Stain1=A\nStain1Red=1\nStain1Blue=0\nStain2=B\nStain2Red=0\nStain2Green=1\nStain2Blue=0\n", "Stain1Green"},
        {"Stain1=A\nStain1Red=1\nStain1Green=0\nStain1Blue=0\nStain2=B\nStain2Red=1\nStain2Green=0.01\nStain2Blue=0\n",
         "A and B are only"},
        {"StainSet=HE\n", "StainSet"}, // a mistyped preset, no stains of its own
        {"Threshold1=-1\nThreshold2=0\nThreshold3=1\n", "below 0"},
        {"ScoredStain=3\n", "ScoredStain"},
        {"ScoredStain=1.5\n", "ScoredStain"},
        {"White=sometimes\n", "White"},
        {"WhiteRed=0\n", "red channel"},
        {"WhiteGreen=300\n", "green channel"},
        {"White=auto\nWhiteBlue=0\n", "blue channel"},
        {"Compartment=halo\n", "Compartment"},
        {"Tiers=2\n", "Tiers"},
        {"Threshold2=0.1\n", "rise"},
        {"Threshold3=0.6abc\n", "Threshold3"},
        {"NucleusUnit=inch\n", "NucleusUnit"},
        {"NucleusThreshold=high\n", "NucleusThreshold"},
        {"MinArea=2000\n", "smallest"},
        {"BackgroundRadius=-1\n", "background radius"},
        {"MarkerDistance=1e9\n", "distance between markers"},
        {"CellGrowth=nan\n", "CellGrowth"},
        {"MembraneBand=wide\n", "MembraneBand"},
        {"MembranePartial=0.95\n", "must not be above"},
        {"MembraneComplete=1.2\n", "between 0 and 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case starts from the hand-made setup, so the check after the read shows that a
        // refusal changes nothing.
        StainSetup setup = EverythingChanged();
        std::string error;
        EXPECT_FALSE(ReadStainSetup(IniDocument::parse(std::string("[STAINS]\n") + c.lines), setup, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(setup, EverythingChanged());
    }
    StainSetup setup;
    std::string error;
    // A document without a [STAINS] section is refused, and the message names the section.
    EXPECT_FALSE(ReadStainSetup(IniDocument::parse("[AUTODETECT]\nRadius=7\n"), setup, error));
    EXPECT_NE(error.find("[STAINS]"), std::string::npos) << error;
    TempFolder dir;
    // A file that does not exist is refused, and the message gives its name.
    EXPECT_FALSE(ReadStainSetupFile(dir.file("missing.ini"), setup, error));
    EXPECT_NE(error.find("missing.ini"), std::string::npos) << error;

    // A refused setup is not written.
    StainSetup bad;
    // A setup whose thresholds do not rise is refused before anything is written, so no file is
    // created.
    bad.thresholds.values = {0.5, 0.4, 0.6};
    EXPECT_FALSE(WriteStainSetup(bad, dir.file("bad.ini"), error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.ini")));
}

TEST(StainSetupFile, TheNucleusUnitAndTheDefaultsOfItsSizes)
{
    // Sizes with no unit key are read as pixels, with the pixel defaults of 15 and 1.5. A preset
    // without a unit falls back to Auto with the micrometre defaults of 7.5 and 0.75. A Smoothing
    // given in the section overrides the default of whichever unit applies.
    const struct {
        const char* section;
        NucleusUnit unit;
        double backgroundRadius;
        double smoothing;
    } cases[] = {
        {"[STAINS]\nStainSet=H-DAB\n", NucleusUnit::Auto, 7.5, 0.75},        // micrometres where known
        {"[STAINS]\nNucleusUnit=auto\nSmoothing=1\n", NucleusUnit::Auto, 7.5, 1},
        {"[STAINS]\nNucleusUnit=um\n", NucleusUnit::Microns, 7.5, 0.75},
        {"[STAINS]\nNucleusUnit=\xC2\xB5m\n", NucleusUnit::Microns, 7.5, 0.75},
        {"[STAINS]\nNucleusUnit=PX\n", NucleusUnit::Pixels, 15, 1.5},        // the pixel defaults
        {"[STAINS]\nSmoothing=2\n", NucleusUnit::Pixels, 15, 2},              // sizes without a unit: pixels, as written before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        StainSetup read;
        std::string error;
        ASSERT_TRUE(ReadStainSetup(IniDocument::parse(c.section), read, error)) << error;
        EXPECT_EQ(read.nuclei.unit, c.unit);
        EXPECT_EQ(read.nuclei.backgroundRadius, c.backgroundRadius);
        EXPECT_EQ(read.nuclei.smoothing, c.smoothing);
    }
    StainSetup read;
    std::string error;
    // An unknown unit is refused, and the message lists the three accepted spellings.
    EXPECT_FALSE(ReadStainSetup(IniDocument::parse("[STAINS]\nNucleusUnit=mm\n"), read, error));
    EXPECT_NE(error.find("auto, px or um"), std::string::npos) << error;

    // Settings in one unit given in another: converted at the pixel size, the nominal one without.
    const NucleusSettings px = InUnit(NucleusSettings{}, NucleusUnit::Pixels);
    EXPECT_EQ(px, DefaultNucleusSettings(NucleusUnit::Pixels));
    EXPECT_EQ(InUnit(NucleusSettings{}, NucleusUnit::Pixels, 0.25).backgroundRadius, 30);
    // Converting the pixel defaults back to Auto must give exactly the default settings again.
    EXPECT_EQ(InUnit(px, NucleusUnit::Auto), NucleusSettings{});
}
