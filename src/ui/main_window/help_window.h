#pragma once
// The program's help: pages shipped inside the program, shown at their default topic.
class QWidget;
class QTextBrowser;

namespace tintara {

inline constexpr const char* kHelpDefaultTopic = "qrc:/help/index.html";

// Opens (or brings to the front) the help window owned by owner, at the default topic. Returns
// the page view.
QTextBrowser* ShowHelpWindow(QWidget* owner);

} // namespace tintara
