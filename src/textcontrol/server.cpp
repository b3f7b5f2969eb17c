// The class object and the entry points a host resolves by name. Only these four symbols leave
// the library.
#include "textcontrol/server.h"

#include "textcontrol/text_s_control.h"

#include <cstring>

#define VERSOLIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Versolin {

namespace {

// Controls live on the user-interface thread only, so plain counters do.
int g_objects = 0;
int g_locks = 0;

class TextSFactory final : public ClassFactory {
public:
    Status CreateInstance(QWidget* parent, ControlSite* site, TextS** control) override
    {
        if (!control)
            return kInvalidArgument;
        *control = new TextSControl(parent, site);
        return kOk;
    }

    Status LockServer(bool lock) override
    {
        ServerLocked(lock);
        return kOk;
    }
};

TextSFactory g_factory;

} // namespace

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }

void ServerLocked(bool lock)
{
    if (lock)
        ++g_locks;
    else if (g_locks > 0)
        --g_locks;
}

bool ServerInUse() { return g_objects > 0 || g_locks > 0; }

} // namespace Versolin

VERSOLIN_EXPORT Versolin::Status DllGetClassObject(const char* classId, const char* interfaceId, void** object)
{
    using namespace Versolin;
    if (!object)
        return kInvalidArgument;
    *object = nullptr;
    if (!classId || QString::fromLatin1(classId).compare(QLatin1String(kClassId), Qt::CaseInsensitive) != 0)
        return kClassNotAvailable;
    if (!interfaceId || QString::fromLatin1(interfaceId).compare(QLatin1String(kClassFactoryId), Qt::CaseInsensitive) != 0)
        return kNoInterface;
    *object = static_cast<ClassFactory*>(&g_factory);
    return kOk;
}

VERSOLIN_EXPORT Versolin::Status DllCanUnloadNow()
{
    return Versolin::ServerInUse() ? Versolin::kFalse : Versolin::kOk;
}
