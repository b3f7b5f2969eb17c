#include "core/main_window/menu_model.h"

#include <algorithm>
#include <cctype>

namespace tintara {

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

MenuItem separatorIn(const std::string& parent) { return MenuItem{"", parent, "", 0, 0, true}; }

} // namespace

std::string RecentFileName(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string RecentCaption(int number, const std::string& path)
{
    return std::to_string(number) + ") .../" + RecentFileName(path);
}

std::vector<MenuItem> BuildMenuItems(const std::string& recent1, const std::string& recent2, const std::string& recent3)
{
    std::vector<MenuItem> items;
    items.push_back({"keyFile", "", "&Picture", 0, 0, true});
    items.push_back({"keyWorkOpen", "keyFile", "&Open file", 12, 79, true});
    // A field of a whole slide, read from the slide at the level chosen, becomes the picture.
    items.push_back({"keyOpenSlide", "keyFile", "Open s&lide field...", 12, 0, true});
    items.push_back({"keySavePic", "keyFile", "&Save as...", 13, 83, false});
    // Every change of the targets can be taken back and made again. The entries stay in this
    // menu: a third menu would reach under the tool buttons, which begin beside the menu bar.
    items.push_back(separatorIn("keyFile"));
    items.push_back({"keyUndo", "keyFile", "&Undo targets change", 0, 0, true});
    items.push_back({"keyRedo", "keyFile", "&Redo targets change", 0, 0, true});
    items.push_back({"keyExportTargets", "keyFile", "&Export targets...", 13, 0, true});
    items.push_back({"keyImportTargets", "keyFile", "&Import targets...", 12, 0, true});
    items.push_back({"keyTargetsList", "keyFile", "&Targets list", 0, 0, true});
    // Stain measurement: the stains measured with, and the picture drawn from one of them.
    items.push_back(separatorIn("keyFile"));
    items.push_back({"keyStains", "keyFile", "S&tains...", 0, 0, true});
    items.push_back({"keyShowStain", "keyFile", "Show stai&n", 0, 0, true});
    // The nuclei found, outlined by tier over the picture; reviewing them takes the picture's clicks.
    items.push_back({"keyShowNuclei", "keyFile", "Show nu&clei", 0, 'U', true});
    items.push_back({"keyReviewNuclei", "keyFile", "Re&view nuclei", 0, 'R', true});
    items.push_back({"keyExportNuclei", "keyFile", "Export nuclei...", 13, 0, true});
    const std::string recent[3] = {recent1, recent2, recent3};
    if (!recent1.empty() || !recent2.empty() || !recent3.empty())
        items.push_back(separatorIn("keyFile"));
    for (int n = 0; n < 3; ++n) {
        if (recent[n].empty())
            continue;
        const std::string name = lower(RecentFileName(recent[n]));
        bool clash = false;
        for (int m = 0; m < n; ++m)
            clash = clash || lower(RecentFileName(recent[m])) == name;
        if (!clash)
            items.push_back({"keyFile" + std::to_string(n + 1), "keyFile", RecentCaption(n + 1, recent[n]), 14, 0, true});
    }
    items.push_back({"keyHelp", "", "&Help", 0, 0, true});
    items.push_back({"keyLoadHelp", "keyHelp", "Dynamic &Help", 3, 112, true});
    // A first count needs a picture and settings that suit it; the sample brings both.
    items.push_back({"keyOpenSample", "keyHelp", "Open &sample", 12, 0, true});
    items.push_back(separatorIn("keyHelp"));
    items.push_back({"keyLoadHelpWWW", "keyHelp", "&About Tintara", 5, 113, true});
    items.push_back(separatorIn("keyFile"));
    items.push_back({"keyExit", "keyFile", "E&xit", 15, 0, true});
    return items;
}

} // namespace tintara
