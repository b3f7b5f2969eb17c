#include "mainwindow/ui/frmLumiview.h"

#include <gtest/gtest.h>

TEST(MainWindow, IsTitledTintara)
{
    tintara::frmLumiview w;
    EXPECT_EQ(w.windowTitle(), QString("Tintara"));
}
