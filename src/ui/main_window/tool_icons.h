#pragma once
// The pictures of the tool buttons and menu items, and the program's icon, drawn at run time.
#include <QIcon>

namespace tintara {

QIcon ProgramIcon();
QIcon ToolButtonIcon(int index);
// Menu pictures by their image-list index; a null icon for 0 or an unknown index.
QIcon MenuIcon(int index);

} // namespace tintara
