#pragma once
// The sign box of a type on the Score tab: its tool tip says how the sign changes, and a right
// click offers both signs in a menu besides the double click that turns one into the other.
#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace tintara {

inline constexpr const char* kScoreSignTip =
    "Sign of the type in the positive share: double-click to turn + into - and back, or right-click to choose";

// The menu for a box whose sign is now current: "Positive (+)" and "Negative (-)", the current
// one checked; choosing one calls choose with "+" or "-". The caller owns the menu.
QMenu* ScoreSignMenu(const std::string& current, const std::function<void(const std::string&)>& choose,
                     QWidget* parent = nullptr);

// Gives box the tool tip and the right-click menu; current reads the sign on view.
void InstallScoreSignMenu(QWidget* box, std::function<std::string()> current,
                          std::function<void(const std::string&)> choose);

} // namespace tintara
