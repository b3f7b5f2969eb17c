#pragma once
// The program's help: pages shipped inside the program, shown at their default topic.
class QWidget;
class QTextBrowser;

namespace tintara {

inline constexpr const char* kHelpDefaultTopic = "qrc:/help/index.html";
// The walk-through of a first count on the sample.
inline constexpr const char* kHelpSampleTopic = "qrc:/help/sample.html";

// Opens (or brings to the front) the help window owned by owner, at the topic (a page of the
// help). Returns the page view. The pages show the tool buttons' own pictures by the image
// names "tool:N", N the button's index.
QTextBrowser* ShowHelpWindow(QWidget* owner, const char* topic = kHelpDefaultTopic);

} // namespace tintara
