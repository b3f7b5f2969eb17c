#pragma once
// The program's version as the windows show it, and the notice line with the year.
#include <string>

namespace tintara {

// "V" and major.minor.revision, each without leading zeros.
std::string VersionLabel();
std::string NoticeLine(int year);

} // namespace tintara
