#include "core/targets/target_size.h"

#include "core/base/numbers.h"

namespace tintara {

int StartDiameter(std::string_view storedDiameter, std::string_view rememberSize)
{
    if (leadingInteger(rememberSize) != 1)
        return kDefaultDiameter;
    return static_cast<int>(leadingInteger(storedDiameter));
}

int TemplateDiameter(int diameter)
{
    return diameter == 0 ? kDefaultDiameter : diameter;
}

} // namespace tintara
