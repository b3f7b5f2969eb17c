#pragma once
// The per-user component registry: an INI file that maps programmatic identifiers to class
// identifiers and class identifiers to the library that serves them. Component libraries write
// their entries when registered and remove them when unregistered; hosts only read it. Both sides
// include this header so they agree on the place and the layout; it links nothing.
//
//   [ProgID]     Versolin.TextS = {class id}
//   [CLSID]      {class id}/ProgID, {class id}/InprocServer, {class id}/TypeLib
//   [TypeLib]    {type library id}/Name, {type library id}/Path
//   [Interface]  {interface id}/Name, {interface id}/TypeLib
#include <QDir>
#include <QSettings>
#include <QString>

namespace ComponentRegistry {

inline QString FilePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return QDir::cleanPath(config) + "/ComponentRegistry/classes.ini";
}

// Braces are left out of the keys: the INI format would escape them.
inline QString KeyOf(const QString& id)
{
    QString key = id;
    if (key.startsWith('{') && key.endsWith('}'))
        key = key.mid(1, key.size() - 2);
    return key.toLower();
}

inline QString ProgIdKey(const QString& progId) { return "ProgID/" + progId; }
inline QString ClassKey(const QString& classId, const char* value) { return "CLSID/" + KeyOf(classId) + '/' + value; }
inline QString TypeLibKey(const QString& libId, const char* value) { return "TypeLib/" + KeyOf(libId) + '/' + value; }
inline QString InterfaceKey(const QString& iid, const char* value) { return "Interface/" + KeyOf(iid) + '/' + value; }

inline constexpr char kServerValue[] = "InprocServer";
inline constexpr char kProgIdValue[] = "ProgID";
inline constexpr char kTypeLibValue[] = "TypeLib";
inline constexpr char kNameValue[] = "Name";
inline constexpr char kPathValue[] = "Path";

} // namespace ComponentRegistry
