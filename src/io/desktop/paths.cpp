#include "io/desktop/paths.h"

#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tintara {

namespace {
QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QString configFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return config.isEmpty() ? QDir::homePath() + "/.config" : config;
}

// The program's own folder in the configuration folder: its settings and its profile.
QString settingsFolder() { return QDir::cleanPath(configFolder() + "/Tintara"); }

// A copy of a regular file of a sensible size (a pipe there would block the start for ever and a
// device would never end), made in one step, where there is none yet.
void copyOnce(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        return;
    if (const std::optional<std::string> old = ReadKeptFile(QFile::encodeName(from).toStdString()))
        writeFileAtomic(QFile::encodeName(to).toStdString(), *old);
}
QString workingFolderParent()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.isWritable())
        return runtime;
    return QDir::tempPath();
}

// Lives until the program ends; its destructor removes the folder.
const WorkingFolder& programWorkingFolder()
{
    static const WorkingFolder folder;
    return folder;
}
} // namespace

WorkingFolder::WorkingFolder()
    : dir_(std::make_unique<QTemporaryDir>(workingFolderParent() + "/tintara-XXXXXX"))
{
    if (!dir_->isValid())
        dir_ = std::make_unique<QTemporaryDir>();
}

WorkingFolder::~WorkingFolder() = default;

std::string WorkingFolder::path() const
{
    return dir_->isValid() ? withoutTrailingSeparator(dir_->path()).toStdString() : std::string();
}

void SettleSettingsFolder()
{
    const QString folder = settingsFolder();
    if (QFileInfo::exists(folder))
        return;
    if (!QDir().mkpath(folder))
        return;
    const QString config = QDir::cleanPath(configFolder());
    copyOnce(config + "/Lumidot/settings.ini", folder + "/settings.ini");
    copyOnce(config + "/Tintara.ini", folder + "/Tintara.ini");
    // The profile of the former name is taken over in the new folder as it always was.
    copyOnce(config + "/Lumidot.ini", folder + "/Lumidot.ini");
}

void InitPaths(AppPaths& paths)
{
    SettleSettingsFolder();
    const QString config = settingsFolder();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    QDir().mkpath(config);

    paths.WinPath = withoutTrailingSeparator(QDir::cleanPath(config)).toStdString();
    paths.TempPath = programWorkingFolder().path();
    if (paths.TempPath.empty())
        paths.TempPath = withoutTrailingSeparator(QDir::tempPath()).toStdString();
    paths.ProgramPath = withoutTrailingSeparator(QDir::cleanPath(data + "/Tintara")).toStdString();

    const QString win = QString::fromStdString(paths.WinPath);
    const QString oldProfile = win + "/Lumidot.ini";
    const QString profile = win + "/Tintara.ini";
    // Only a regular file of a sensible size is taken over: a pipe there would block the start for
    // ever and a device would never end. The new profile is replaced in one step, and the old one
    // removed only once its copy is in place.
    if (const std::optional<std::string> old = ReadKeptFile(QFile::encodeName(oldProfile).toStdString())) {
        if (writeFileAtomic(QFile::encodeName(profile).toStdString(), *old))
            QFile::remove(oldProfile);
    }
    paths.IniPath = profile.toStdString();
}

std::string settingsFilePath()
{
    return (settingsFolder() + "/settings.ini").toStdString();
}

} // namespace tintara
