#pragma once
// Creating components by their programmatic identifier: the per-user component registry names
// the library that serves an identifier; the library is loaded once and stays loaded, and its
// class object creates the controls.
//
// On a machine where the identifier is not registered yet (a fresh install, or a registry entry
// whose library has gone), the host registers the component libraries shipped with the program:
// it looks for them in the program's folder and in "../lib" beside it, calls each one's own
// DllRegisterServer and looks the identifier up again.
#include "textcontrol/versolin_api.h"

#include <QString>
#include <QStringList>

namespace tintara {

// The library file the registry gives for an identifier, or empty when it is not registered.
QString RegisteredLibraryOf(const QString& progId);

// Runs a component library's own registration or unregistration; the message says why it failed.
Versolin::Status RegisterComponentLibrary(const QString& libraryPath, QString* message = nullptr);
Versolin::Status UnregisterComponentLibrary(const QString& libraryPath, QString* message = nullptr);

// The class object serving an identifier, or null with the reason in the message.
Versolin::ClassFactory* ClassObjectOf(const QString& progId, QString* message = nullptr);

// Whether a loaded library reports that none of its objects live and no host holds it locked.
bool ComponentLibraryUnused(const QString& libraryPath);

// Where the shipped component libraries are looked for; tests point this at the build tree. An
// empty list restores the program's own folders.
void SetShippedComponentFolders(const QStringList& folders);
QStringList ShippedComponentFolders();

} // namespace tintara
