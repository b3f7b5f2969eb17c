// Registration writes the class's identity and this library's path into the per-user component
// registry, so hosts can create the control by its programmatic identifier alone.
#include "textcontrol/component_registry.h"
#include "textcontrol/versolin_api.h"

#include <QFileInfo>
#include <dlfcn.h>

// extern "C" keeps the names unmangled so hosts can find them with dlsym, and default visibility
// exports them even when other symbols are hidden.
#define VERSOLIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace Versolin;
namespace Reg = ComponentRegistry;

QString thisLibraryPath()
{
    Dl_info info{};
    // dladdr on a function defined here reports the shared object that contains it, which is this
    // library however it was loaded; failure gives an empty path.
    if (dladdr(reinterpret_cast<void*>(&thisLibraryPath), &info) == 0 || !info.dli_fname)
        return {};
    // absoluteFilePath resolves a relative loaded name against the current directory, so the
    // stored path works from anywhere.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

Status finish(QSettings& registry)
{
    // sync writes the changes to the file now; status then reports a write or format error, which
    // becomes kRegistrationFailed.
    registry.sync();
    return registry.status() == QSettings::NoError ? kOk : kRegistrationFailed;
}

} // namespace

VERSOLIN_EXPORT Status DllRegisterServer()
{
    const QString library = thisLibraryPath();
    // Without a path the server entry would point nowhere, so nothing is written.
    if (library.isEmpty())
        return kRegistrationFailed;
    QSettings registry(Reg::FilePath(), QSettings::IniFormat);
    registry.setValue(Reg::ProgIdKey(kProgId), QString::fromLatin1(kClassId));
    registry.setValue(Reg::ClassKey(kClassId, Reg::kProgIdValue), QString::fromLatin1(kProgId));
    // The same library path serves as both the class's server and its type library path.
    registry.setValue(Reg::ClassKey(kClassId, Reg::kServerValue), library);
    registry.setValue(Reg::ClassKey(kClassId, Reg::kTypeLibValue), QString::fromLatin1(kTypeLibId));
    registry.setValue(Reg::TypeLibKey(kTypeLibId, Reg::kNameValue), QString::fromLatin1(kTypeLibName));
    registry.setValue(Reg::TypeLibKey(kTypeLibId, Reg::kPathValue), library);
    registry.setValue(Reg::InterfaceKey(kDefaultInterfaceId, Reg::kNameValue), QString::fromLatin1(kDefaultInterfaceName));
    registry.setValue(Reg::InterfaceKey(kDefaultInterfaceId, Reg::kTypeLibValue), QString::fromLatin1(kTypeLibId));
    registry.setValue(Reg::InterfaceKey(kEventInterfaceId, Reg::kNameValue), QString::fromLatin1(kEventInterfaceName));
    registry.setValue(Reg::InterfaceKey(kEventInterfaceId, Reg::kTypeLibValue), QString::fromLatin1(kTypeLibId));
    return finish(registry);
}

VERSOLIN_EXPORT Status DllUnregisterServer()
{
    QSettings registry(Reg::FilePath(), QSettings::IniFormat);
    registry.remove(Reg::ProgIdKey(kProgId));
    // Removing a group prefix deletes every value under it, so one call clears all entries of the
    // class, type library or interface. Absent keys are simply skipped, and the result depends
    // only on whether the file writes.
    registry.remove("CLSID/" + Reg::KeyOf(kClassId));
    registry.remove("TypeLib/" + Reg::KeyOf(kTypeLibId));
    registry.remove("Interface/" + Reg::KeyOf(kDefaultInterfaceId));
    registry.remove("Interface/" + Reg::KeyOf(kEventInterfaceId));
    return finish(registry);
}
