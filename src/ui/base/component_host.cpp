#include "ui/base/component_host.h"

#include "textcontrol/component_registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <map>
#include <memory>

namespace tintara {

namespace {

namespace Reg = ComponentRegistry;

// The component libraries that come with the program.
const QStringList kShippedLibraries = {QStringLiteral("libversolin.so")};

QStringList& shippedFoldersOverride()
{
    static QStringList folders;
    return folders;
}

// Loaded libraries stay loaded: controls they created may outlive any one host window, and Qt
// keeps pointers into the code of every widget class it has seen.
QLibrary* loadedLibrary(const QString& path, QString* message)
{
    static std::map<QString, std::unique_ptr<QLibrary>> libraries;
    // A relative name would be looked up from the current folder (or the loader's search path),
    // where anyone who can write a file could put a library of their own.
    if (QFileInfo(path).isRelative()) {
        if (message)
            *message = QStringLiteral("The component library %1 is not loaded: it is not named by its full path").arg(path);
        return nullptr;
    }
    const QString key = QFileInfo(path).absoluteFilePath();
    auto found = libraries.find(key);
    if (found != libraries.end())
        return found->second.get();
    auto library = std::make_unique<QLibrary>(key);
    if (!library->load()) {
        if (message)
            *message = QStringLiteral("Cannot load the component library %1: %2").arg(key, library->errorString());
        return nullptr;
    }
    return libraries.emplace(key, std::move(library)).first->second.get();
}

template <typename Function>
Function entryPoint(const QString& path, const char* name, QString* message)
{
    QLibrary* library = loadedLibrary(path, message);
    if (!library)
        return nullptr;
    auto function = reinterpret_cast<Function>(library->resolve(name));
    if (!function && message)
        *message = QStringLiteral("%1 is not a component library: it has no %2").arg(path, QLatin1String(name));
    return function;
}

QString classIdOf(const QString& progId)
{
    QSettings registry(Reg::FilePath(), QSettings::IniFormat);
    return registry.value(Reg::ProgIdKey(progId)).toString();
}

void registerShippedLibraries()
{
    for (const QString& folder : ShippedComponentFolders()) {
        for (const QString& name : kShippedLibraries) {
            const QString path = folder + '/' + name;
            if (QFileInfo::exists(path))
                RegisterComponentLibrary(path);
        }
    }
}

Versolin::Status runRegistration(const QString& path, const char* entry, QString* message)
{
    const auto function = entryPoint<Versolin::RegisterServerFn>(path, entry, message);
    if (!function)
        return Versolin::kFail;
    const Versolin::Status status = function();
    if (status != Versolin::kOk && message)
        *message = QStringLiteral("%1 of %2 failed (%3)").arg(QLatin1String(entry), path).arg(status);
    return status;
}

} // namespace

QString RegisteredLibraryOf(const QString& progId)
{
    const QString classId = classIdOf(progId);
    if (classId.isEmpty())
        return {};
    QSettings registry(Reg::FilePath(), QSettings::IniFormat);
    return registry.value(Reg::ClassKey(classId, Reg::kServerValue)).toString();
}

Versolin::Status RegisterComponentLibrary(const QString& libraryPath, QString* message)
{
    return runRegistration(libraryPath, "DllRegisterServer", message);
}

Versolin::Status UnregisterComponentLibrary(const QString& libraryPath, QString* message)
{
    return runRegistration(libraryPath, "DllUnregisterServer", message);
}

Versolin::ClassFactory* ClassObjectOf(const QString& progId, QString* message)
{
    // Only an entry with a full path to an existing file is used; any other is repaired from the
    // shipped copy when there is one.
    const auto usable = [](const QString& library) {
        return !library.isEmpty() && QFileInfo(library).isAbsolute() && QFileInfo::exists(library);
    };
    QString library = RegisteredLibraryOf(progId);
    if (!usable(library)) {
        registerShippedLibraries();
        library = RegisteredLibraryOf(progId);
    }
    if (!usable(library)) {
        if (message)
            *message = library.isEmpty() ? QStringLiteral("The component %1 is not registered").arg(progId)
                : QFileInfo(library).isRelative()
                ? QStringLiteral("The library %1 of the component %2 is not named by its full path, so it is not"
                                 " loaded").arg(library, progId)
                : QStringLiteral("The library %1 of the component %2 is missing").arg(library, progId);
        return nullptr;
    }
    const auto getClassObject = entryPoint<Versolin::GetClassObjectFn>(library, "DllGetClassObject", message);
    if (!getClassObject)
        return nullptr;
    void* object = nullptr;
    const QByteArray classId = classIdOf(progId).toLatin1();
    const Versolin::Status status = getClassObject(classId.constData(), Versolin::kClassFactoryId, &object);
    if (status != Versolin::kOk || !object) {
        if (message)
            *message = QStringLiteral("The component %1 gives no class object (%2)").arg(progId).arg(status);
        return nullptr;
    }
    return static_cast<Versolin::ClassFactory*>(object);
}

bool ComponentLibraryUnused(const QString& libraryPath)
{
    const auto canUnload = entryPoint<Versolin::CanUnloadNowFn>(libraryPath, "DllCanUnloadNow", nullptr);
    return canUnload && canUnload() == Versolin::kOk;
}

void SetShippedComponentFolders(const QStringList& folders)
{
    shippedFoldersOverride() = folders;
}

QStringList ShippedComponentFolders()
{
    if (!shippedFoldersOverride().isEmpty())
        return shippedFoldersOverride();
    const QString program = QCoreApplication::applicationDirPath();
    QStringList folders = {program, QFileInfo(program + "/../lib").absoluteFilePath()};
#ifdef TINTARA_COMPONENT_FOLDER
    // An installed program keeps its own libraries in a folder of their own under the library
    // folder, out of the loader's way.
    folders.append(QFileInfo(program + "/" + QStringLiteral(TINTARA_COMPONENT_FOLDER)).absoluteFilePath());
#endif
    return folders;
}

} // namespace tintara
