#pragma once
// Puts the targets list into the program: its window key, and what it reads and selects on the
// main window's picture.
namespace tintara {

class frmLumiview;

void InstallTargetsList(frmLumiview& main);
// Menu "Targets list": opens the list, or brings it back when it is open.
void ShowTargetsList(frmLumiview& main);

} // namespace tintara
