// Test entry point for the core tests: the user's locale is taken from the environment, as the
// programs' Qt application object takes it, so that number conversions are tried under the
// locale a user really runs with (LC_ALL=de_DE.UTF-8 writes and reads a decimal comma).
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
