// Test entry point for the tests that need Qt: a display-less platform unless one is set, and one
// QApplication for the whole run.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
