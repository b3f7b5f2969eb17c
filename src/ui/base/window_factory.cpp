#include "ui/base/window_factory.h"

#include <map>

namespace tintara {

namespace {
std::map<std::string, WindowMaker>& makers()
{
    static std::map<std::string, WindowMaker> m;
    return m;
}
} // namespace

void RegisterWindowMaker(const std::string& key, WindowMaker maker)
{
    if (maker)
        makers()[key] = std::move(maker);
    else
        makers().erase(key);
}

bool HasWindowMaker(const std::string& key) { return makers().count(key) != 0; }

QWidget* MakeWindow(const std::string& key)
{
    const auto it = makers().find(key);
    return it == makers().end() ? nullptr : it->second();
}

} // namespace tintara
