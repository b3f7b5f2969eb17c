#include "io/desktop/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace tintara {

SingleInstance::SingleInstance(const QString& path)
{
    QString file = path;
    if (file.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        QDir().mkpath(folder);
        file = folder + "/Tintara.lock";
    }
    lock_ = std::make_unique<QLockFile>(file);
    // Only a dead owner makes a lock stale, never its age.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (lock_->isLocked() || lock_->tryLock(0))
        return true;
    if (lock_->error() != QLockFile::LockFailedError)
        return false;
    // A file that names no owner (empty, cut short, garbage) was not written by a running copy,
    // which writes its id as it creates the file; Qt would never call it stale without an age
    // limit. Removing it is still refused while a copy holds the file's own lock, which covers
    // the moment between a copy creating the file and writing its id. Only a regular file is
    // opened: a pipe in its place would block.
    qint64 pid = 0;
    QString host, application;
    if (lock_->getLockInfo(&pid, &host, &application) || !QFileInfo(lock_->fileName()).isFile())
        return false;
    return lock_->removeStaleLockFile() && lock_->tryLock(0);
}

} // namespace tintara
