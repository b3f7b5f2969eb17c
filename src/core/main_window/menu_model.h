#pragma once
// The items of the main window's menu, in the order they are added.
#include <string>
#include <vector>

namespace tintara {

struct MenuItem {
    std::string key;    // empty for a separator
    std::string parent; // empty for an item of the bar
    std::string caption;
    int picture = 0;     // menu picture index, 0 for none
    int shortcutKey = 0; // key code with Ctrl, 0 for none
    bool enabled = true;
    bool separator() const { return key.empty(); }
};

// The file name part of a stored path: after its last separator ("\" or "/").
std::string RecentFileName(const std::string& path);
// "1) ...\name.bmp"
std::string RecentCaption(int number, const std::string& path);

// The menu for the three recent entries (newest first). An entry shows when it is not empty and
// its file name differs, without regard to case, from those of the entries shown before it.
std::vector<MenuItem> BuildMenuItems(const std::string& recent1, const std::string& recent2, const std::string& recent3);

} // namespace tintara
