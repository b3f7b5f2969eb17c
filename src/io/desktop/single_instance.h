#pragma once
// Only one copy of the program runs per user. The lock is a file holding the owner's process id;
// a lock left behind by a copy that crashed is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace tintara {

class SingleInstance {
public:
    // path: the lock file; empty means the per-user runtime folder's "Tintara.lock".
    explicit SingleInstance(const QString& path = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this copy now holds the lock; false when another running copy does.
    bool tryAcquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tintara
