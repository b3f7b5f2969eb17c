/*
 * Gives the program one settings store: settings() returns the store installed by
 * setSettingsStore, or a built-in memory store while none is installed.
 */
#include "core/base/settings_store.h"

namespace tintara {

namespace {
MemorySettingsStore& builtInStore()
{
    static MemorySettingsStore store;
    return store;
}
SettingsStore* g_store = nullptr;
} // namespace

SettingsStore& settings() { return g_store ? *g_store : builtInStore(); }

SettingsStore* setSettingsStore(SettingsStore* store)
{
    SettingsStore* previous = g_store ? g_store : &builtInStore();
    g_store = store;
    return previous;
}

} // namespace tintara
