#include "core/base/version.h"

namespace tintara {

std::string VersionLabel()
{
    return "V" + std::to_string(TINTARA_VERSION_MAJOR) + "." + std::to_string(TINTARA_VERSION_MINOR) + "." +
           std::to_string(TINTARA_VERSION_PATCH);
}

std::string NoticeLine(int year) { return "(c) " + std::to_string(year) + " Tintara"; }

} // namespace tintara
