#include "io/desktop/single_instance.h"

#include <QDir>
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

bool SingleInstance::tryAcquire() { return lock_->isLocked() || lock_->tryLock(0); }

} // namespace tintara
