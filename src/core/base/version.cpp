/*
 * Builds the version texts from the three TINTARA_VERSION numbers; to_string writes them without
 * leading zeros, e.g. 2.10.0.
 */
#include "core/base/version.h"

namespace tintara {

std::string VersionNumber()
{
    return std::to_string(TINTARA_VERSION_MAJOR) + "." + std::to_string(TINTARA_VERSION_MINOR) + "." +
           std::to_string(TINTARA_VERSION_PATCH);
}

std::string VersionLabel() { return "V" + VersionNumber(); }

std::string VersionLine(const std::string& program) { return program + " " + VersionNumber() + "\n"; }

std::string NoticeLine(int year) { return "(c) " + std::to_string(year) + " Tintara"; }

} // namespace tintara
