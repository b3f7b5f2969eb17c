// The decimal-comma run only proves something when the C library really writes a comma; a
// locale that could not be loaded would leave "C" in place and every test would pass for nothing.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

TEST(DecimalCommaRun, TheLocaleWritesADecimalComma)
{
    const char* all = std::getenv("LC_ALL");
    if (!all || std::string_view(all).substr(0, 5) != "de_DE")
        GTEST_SKIP() << "not the decimal-comma run (LC_ALL is not de_DE)";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), all);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 33.8);
    EXPECT_STREQ(text, "33,8");
}
