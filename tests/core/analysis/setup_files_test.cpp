#include "core/colour/reader_lookup.h"
#include "core/colour/sort_setup_file.h"
#include "core/detection/detection_setup_file.h"
#include "core/base/ini_profile.h"
#include "core/program/shared_procedures.h"
#include "core/whitebalance/white_balance_setup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>

using namespace tintara;

namespace {

class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each process its own folder: the decimal-comma run of the same test may run alongside.
        dir = std::filesystem::temp_directory_path() /
              ("tintara_setup_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "a.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void writeText(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    std::filesystem::path dir;
    std::string file;
};

SortSetup fullSetup(int method)
{
    SortSetup s;
    s.method = method;
    s.zoomText = "100";
    s.diameterText = " 14 ";
    s.borderText = "0.5";
    for (size_t i = 0; i < 6; ++i) {
        s.left[i] = rgbColor(10 * static_cast<int>(i), 20, 30);
        s.right[i] = i == 5 ? kUnsetColor : rgbColor(200, 10 * static_cast<int>(i), 0);
        s.leftValue[i] = formatReal(0.125 * static_cast<double>(i));
        s.rightValue[i] = formatReal(-1.5 + static_cast<double>(i));
        s.typTab[i] = i % 2 == 0 ? 2 : 1;
        s.signs[i] = i == 1 ? "+" : "-";
        s.weights[i] = std::to_string(i * 3);
    }
    return s;
}

} // namespace

TEST_F(SetupFiles, SortMethodFileRoundTripsWithKeysInOrder)
{
    const SortSetup written = fullSetup(2);
    ASSERT_TRUE(WriteSortSetupFile(file, written));
    EXPECT_EQ(GetPrivateProfileKeys("TARGET", file), (std::vector<std::string>{"ZOOM_PIC", "DIAMETR_PIC"}));
    EXPECT_EQ(GetPrivateProfileKeys("BORDER", file), (std::vector<std::string>{"cdTextBordSetting_ind2"}));
    std::vector<std::string> colourKeys;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        for (const char* name : {"RGB_MIN_", "RGB_MAX_", "RGB_HMIN_", "RGB_HMAX_", "RGB_TypTab_"})
            colourKeys.push_back(name + n + "_ind2");
        colourKeys.push_back("cdHistoscoreTPlus_" + n);
        colourKeys.push_back("cdHistoscoreTNom_" + n);
    }
    EXPECT_EQ(GetPrivateProfileKeys("COLOR", file), colourKeys);
    EXPECT_EQ(GetPrivateProfileString("TARGET", "DIAMETR_PIC", "", 255, file), "14");
    EXPECT_EQ(GetPrivateProfileString("COLOR", "RGB_MAX_5_ind2", "", 255, file), "16777215");

    const auto read = ReadSortSetupFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->method, 2);
    EXPECT_EQ(read->borderText, "0.5");
    EXPECT_EQ(read->left, written.left);
    EXPECT_EQ(read->right, written.right);
    EXPECT_EQ(read->leftValue, written.leftValue);
    EXPECT_EQ(read->rightValue, written.rightValue);
    EXPECT_EQ(read->typTab, written.typTab);
    EXPECT_EQ(read->signs, written.signs);
    EXPECT_EQ(read->weights, written.weights);
    EXPECT_EQ(ScoreSettingText(*read), "-~+~-~-~-~-~0~3~6~9~12~15~");
}

TEST_F(SetupFiles, HalvesAreKeptOnlyForHPlusRGB)
{
    ASSERT_TRUE(WriteSortSetupFile(file, fullSetup(9)));
    EXPECT_TRUE(GetPrivateProfileString("COLOR", "RGB_TypTab_0_ind9", "none", 255, file) == "none");
    EXPECT_EQ(ReadSortSetupFile(file)->typTab, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
}

TEST_F(SetupFiles, MethodIsFoundByCountingDownTheTags)
{
    const struct { const char* text; int method; } cases[] = {
        {"[COLOR]\r\nRGB_MIN_0_ind12=255\r\n", 12},
        {"[COLOR]\r\nRGB_MIN_0_ind1=255\r\n", 1},
        {"[BORDER]\r\ncdTextBordSetting_ind13=2\r\n", 13},
        {"[AUTODETECT]\r\ncdStepObject=3\r\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortSetupMethodOfText(c.text), c.method) << c.text;
}

TEST_F(SetupFiles, ShortFieldsAndForeignValuesGiveDefaults)
{
    writeText("[BORDER]\r\ncdTextBordSetting_ind12=-0.75\r\n"
              "[COLOR]\r\nRGB_MIN_0_ind12=abc\r\nRGB_MAX_0_ind12=99999999999\r\nRGB_HMIN_0_ind12=0,25\r\n"
              "RGB_HMAX_0_ind12=x\r\ncdHistoscoreTNom_0=12345\r\ncdHistoscoreTPlus_0=+\r\n"
              "RGB_MIN_1_ind12=65280\r\n");
    const auto read = ReadSortSetupFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->method, 12);
    EXPECT_EQ(read->borderText, "-0.7"); // at most 4 characters
    EXPECT_EQ(read->left[0], kUnsetColor);
    EXPECT_EQ(read->right[0], kUnsetColor);
    EXPECT_EQ(read->left[1], 65280);
    EXPECT_EQ(read->leftValue[0], "0.25");
    EXPECT_EQ(read->rightValue[0], "0");
    EXPECT_EQ(read->weights[0], "1234");
    EXPECT_EQ(read->signs[0], "+");
    EXPECT_EQ(read->signs[1], "-");
    EXPECT_EQ(read->weights[1], "0");

    writeText(std::string("\0\x01garbage\xff\r\n[[[\r\n=\r\n", 17));
    const auto foreign = ReadSortSetupFile(file);
    ASSERT_TRUE(foreign.has_value());
    EXPECT_EQ(foreign->method, 0);
    EXPECT_EQ(foreign->borderText, "0.0");
    EXPECT_EQ(foreign->left[0], kUnsetColor);

    EXPECT_FALSE(ReadSortSetupFile((dir / "missing.ini").string()).has_value());
}

TEST_F(SetupFiles, ApplyingASetupSetsBorderReadersAndScore)
{
    MemorySettingsStore store;
    LeftReaders min;
    RightReaders max;
    InitReaderItems(min, max);
    ApplySortSetup(fullSetup(2), min, max, store);
    EXPECT_EQ(store.dia("cdTextBordSetting_ind2"), "0.5");
    EXPECT_EQ(LeftReaderValue(min, "ind2", 2), "0.125");
    EXPECT_EQ(RightReaderValue(max, "ind2", 1), "-1.5");
    EXPECT_EQ(TypeHalf(min, "ind2", 1), 2);
    EXPECT_EQ(TypeHalf(min, "ind2", 2), 1);
    EXPECT_EQ(store.dia("cdHistoscoreTPlus_1"), "+");
    EXPECT_EQ(store.dia("cdHistoscoreTNom_5"), "15");
}

TEST_F(SetupFiles, WritingKeepsOtherSectionsOfTheFile)
{
    writeText("; mine\r\n[AUTODETECT]\r\ncdStepObject=4\r\n");
    ASSERT_TRUE(WriteSortSetupFile(file, fullSetup(9)));
    const std::string text = ReadWholeFile(file);
    EXPECT_EQ(text.rfind("; mine\r\n[AUTODETECT]\r\ncdStepObject=4\r\n", 0), 0u);
    EXPECT_FALSE(WriteSortSetupFile((dir / "a.ini" / "b.ini").string(), fullSetup(9)));
}

TEST_F(SetupFiles, AutoDetectDefaultsCutsAndWriteOrder)
{
    MemorySettingsStore store;
    writeText("[AUTODETECT]\r\ncdContrastObject=1234\r\ncdWB16=True\r\ncdStepObject= \r\ncdColorMinObject=12\x01"
              "34\r\n");
    ReadAutoDetectSetup(file, store);
    EXPECT_EQ(store.dia("cdContrastObject"), "123");
    EXPECT_EQ(store.dia("cdWB16"), "True");
    EXPECT_EQ(store.dia("cdStepObject"), "3");
    EXPECT_EQ(store.dia("cdColorMinObject"), "12");
    EXPECT_EQ(store.dia("cdBrightnessObject"), "100");
    EXPECT_EQ(store.dia("cdSizeObject"), "15");
    EXPECT_EQ(store.dia("cdSizeObject_Min"), "4");
    EXPECT_EQ(store.dia("cdColorMaxObject"), "0");
    EXPECT_EQ(store.dia("cdGreyScale"), "False");

    const std::string out = (dir / "b.ini").string();
    ASSERT_TRUE(WriteAutoDetectSetup(out, store));
    EXPECT_EQ(GetPrivateProfileKeys("AUTODETECT", out),
              (std::vector<std::string>{"cdContrastObject", "cdBrightnessObject", "cdStepObject", "cdSizeObject",
                                        "cdSizeObject_Min", "cdColorMinObject", "cdColorMaxObject", "cdGreyScale",
                                        "cdWB", "cdWB16", "cdWB256"}));
    MemorySettingsStore again;
    ReadAutoDetectSetup(out, again);
    EXPECT_EQ(again.dia("cdContrastObject"), "123");
    EXPECT_EQ(again.dia("cdWB16"), "True");
    EXPECT_EQ(ReadWorkingScale(out), 0.0);

    // Saved from a window whose working picture was half the picture's width: the scale follows
    // the eleven keys, and reading the keys is as before.
    ASSERT_TRUE(WriteAutoDetectSetup(out, store, nullptr, 0.5));
    EXPECT_EQ(GetPrivateProfileKeys("AUTODETECT", out).back(), "cdWorkingScale");
    EXPECT_EQ(ReadWorkingScale(out), 0.5);
    for (const char* bad : {"0", "-1", "1e308", "nan", "0,5", "x"}) {
        ASSERT_TRUE(WritePrivateProfileString("AUTODETECT", "cdWorkingScale", bad, out));
        EXPECT_EQ(ReadWorkingScale(out), 0.0) << bad;
    }
}

TEST_F(SetupFiles, WhiteBalanceRoundTripAndDefaults)
{
    ASSERT_TRUE(WriteWhiteBalanceSetup(file, {200, 0, 17}));
    EXPECT_EQ(ReadWhiteBalanceSetup(file), (std::array<int, 3>{200, 0, 17}));
    writeText("[WHITE_BALANCE]\r\nHSBRGB0= 300 \r\nHSBRGB1=\r\nHSBRGB2=abc\r\n");
    EXPECT_EQ(ReadWhiteBalanceSetup(file), (std::array<int, 3>{255, 255, 255}));
    writeText("[WHITE_BALANCE]\r\nHSBRGB0=-4\r\nHSBRGB2=12\x02x\r\n");
    EXPECT_EQ(ReadWhiteBalanceSetup(file), (std::array<int, 3>{0, 255, 12}));
}
