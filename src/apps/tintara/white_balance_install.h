#pragma once
// Joins the white balance window to the main window: its tool button opens it, and a press on the
// picture in the white balance mode hands the colour there.
namespace tintara {

class MainWindow;

void InstallWhiteBalanceWindow(MainWindow& main);

} // namespace tintara
