#include "core/base/file_settings_store.h"

#include "support/fake_notices.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::FakeNotices;

namespace {
// Where the stores of the tests that expect no failure report one.
StderrNoticeService quiet;
} // namespace
using tintara::testing::TempFolder;

TEST(FileSettingsStore, ValuesComeBackExactly)
{
    const std::string values[] = {
        "",
        "4",
        "/home/user/pictures/cells 01.bmp",
        "a=b;c~d#e",
        "  leading",
        "trailing  ",
        " both ",
        "\"quoted\"",
        "'",
        "\"",
        "'half",
        "C:\\data\\x.bmp",
        "\\n is not a line break",
        "first line\r\nsecond\nthird",
        "tab\there",
        std::string("\x01\x1f\x7f", 3),
        std::string("nul\0inside", 10),
        "[Looks like a section]",
        ";looks like a comment",
        "\xC3\xA9t\xC3\xA9",
    };
    TempFolder dir;
    const std::string path = dir.file("Lumidot/settings.ini");
    {
        FileSettingsStore store(path, quiet);
        int n = 0;
        for (const auto& v : values)
            store.setColor("RGB_MIN_" + std::to_string(n++) + "_ind2", v);
        EXPECT_EQ(store.color("RGB_MIN_5_ind2"), values[5]);
    }
    FileSettingsStore reread(path, quiet);
    int n = 0;
    for (const auto& v : values) {
        SCOPED_TRACE(n);
        EXPECT_EQ(reread.color("RGB_MIN_" + std::to_string(n++) + "_ind2"), v);
    }
    EXPECT_EQ(reread.color("RGB_MIN_99_ind2"), "");
    EXPECT_EQ(reread.dia("RGB_MIN_0_ind2"), ""); // sections are kept apart
}

TEST(FileSettingsStore, FileIsPlainIni)
{
    TempFolder dir;
    const std::string path = dir.file("settings.ini");
    FileSettingsStore store(path, quiet);
    store.setDia("cdZoomSetting", "4");
    store.setColor("RGB_MIN_0_ind1", "255");
    store.setDia("cdOpenAsFile1Setting", "/p/a b.bmp");
    store.setDia("cdRichTextBoxSetting", " remark\nline ");
    store.setDia("cdZoomSetting", "2");
    EXPECT_EQ(TempFolder::read(path), "[ComDiaSettings]\r\n"
                                      "cdZoomSetting=2\r\n"
                                      "cdOpenAsFile1Setting=/p/a b.bmp\r\n"
                                      "cdRichTextBoxSetting=\" remark\\nline \"\r\n"
                                      "\r\n"
                                      "[ComColorSettings]\r\n"
                                      "RGB_MIN_0_ind1=255\r\n");
    // Other INI readers see the plain values.
    EXPECT_EQ(GetPrivateProfileString(kDiaSection, "cdOpenAsFile1Setting", "", 255, path), "/p/a b.bmp");
}

TEST(FileSettingsStore, ReadsAHandWrittenFile)
{
    TempFolder dir;
    const std::string path = dir.file("settings.ini");
    TempFolder::write(path, "; edited by hand\n[comdiasettings]\n  CDZOOMSETTING = 3 \n"
                            "cdOpenAsFile1Setting=C:\\data\\pic.bmp\n");
    FileSettingsStore store(path, quiet);
    EXPECT_EQ(store.dia("cdZoomSetting"), "3");
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), "C:\\data\\pic.bmp");
    store.setDia("cdZoomSetting", "5");
    EXPECT_EQ(TempFolder::read(path), "; edited by hand\n[comdiasettings]\nCDZOOMSETTING=5\n"
                                      "cdOpenAsFile1Setting=C:\\data\\pic.bmp\n");
}

TEST(FileSettingsStore, KeepsChangesMadeByOthers)
{
    TempFolder dir;
    const std::string path = dir.file("settings.ini");
    FileSettingsStore store(path, quiet);
    store.setDia("cdZoomSetting", "4");
    TempFolder::write(path, TempFolder::read(path) + "cdRandomSetting=150\r\n");
    store.setDia("cdDiameterSetting", "12");
    EXPECT_EQ(store.dia("cdRandomSetting"), "150");
    EXPECT_EQ(FileSettingsStore(path, quiet).dia("cdRandomSetting"), "150");
    EXPECT_EQ(FileSettingsStore(path, quiet).dia("cdDiameterSetting"), "12");
}

TEST(FileSettingsStore, BatchWritesOnceAtTheEnd)
{
    TempFolder dir;
    const std::string path = dir.file("settings.ini");
    FileSettingsStore store(path, quiet);
    {
        SettingsBatch batch(store);
        {
            SettingsBatch inner(store);
            store.setColor("RGB_MIN_0_ind1", "1");
        }
        store.setColor("RGB_MAX_0_ind1", "2");
        EXPECT_EQ(store.color("RGB_MIN_0_ind1"), "1");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(FileSettingsStore(path, quiet).color("RGB_MAX_0_ind1"), "2");
    EXPECT_EQ(FileSettingsStore(path, quiet).color("RGB_MIN_0_ind1"), "1");
}

TEST(FileSettingsStore, UnwritableFileKeepsValuesForTheRunAndSaysSoOnce)
{
    TempFolder dir;
    TempFolder::write(dir.file("blocker"), "a file where the folder should be");
    FakeNotices ui;
    FileSettingsStore store(dir.file("blocker/settings.ini"), ui);
    store.setDia("cdZoomSetting", "3");
    store.setDia("cdDiameterSetting", "20");
    EXPECT_EQ(store.dia("cdZoomSetting"), "3");
    EXPECT_EQ(store.dia("cdDiameterSetting"), "20");
    EXPECT_FALSE(store.lastWriteSucceeded());
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("SaveSetting"), std::string::npos);
    EXPECT_NE(ui.errors[0].find("blocker/settings.ini"), std::string::npos);
}

TEST(FileSettingsStore, DamagedFileReadsAsEmpty)
{
    TempFolder dir;
    const std::string path = dir.file("settings.ini");
    TempFolder::write(path, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[ComDiaSettings\xff=\0", 30));
    FileSettingsStore store(path, quiet);
    EXPECT_EQ(store.dia("cdZoomSetting"), "");
    store.setDia("cdZoomSetting", "4");
    EXPECT_EQ(FileSettingsStore(path, quiet).dia("cdZoomSetting"), "4");
}
