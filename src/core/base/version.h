#pragma once
// The program's version as the windows and the command lines show it, and the notice line with the year.
#include <string>

namespace tintara {

// major.minor.revision, each without leading zeros.
std::string VersionNumber();
// "V" and the version number, as the windows show it.
std::string VersionLabel();
// What "PROGRAM --version" prints: the program's name, a space, the version number and a newline.
std::string VersionLine(const std::string& program);
std::string NoticeLine(int year);

} // namespace tintara
