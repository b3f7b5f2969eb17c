/*
 * Tests that SingleInstance::tryAcquire lets one object hold a lock file at a time. A file whose
 * content names no owner, whether empty, unreadable text or 4096 bytes of 0xff, is taken over by
 * the first caller, and a second object is refused while the first holds the lock, even after the
 * file is emptied.
 */
#include "io/desktop/single_instance.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tintara;

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}
} // namespace

TEST(SingleInstance, ALockFileNamingNoOwnerIsTakenOver)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage"), QByteArray("\n\n\n"),
                                      QByteArray("abc\nTintara\nhost\n"), QByteArray(4096, '\xff')}) {
        QTemporaryDir dir;
        const QString lock = dir.filePath("Tintara.lock");
        writeFile(lock, content);
        // The first object wins over whatever content the file had before.
        SingleInstance first(lock);
        EXPECT_TRUE(first.tryAcquire()) << content.left(20).toStdString();
        SingleInstance second(lock);
        EXPECT_FALSE(second.tryAcquire()) << content.left(20).toStdString();
    }
}

TEST(SingleInstance, ARunningCopysLockIsKeptEvenWhileItsFileIsUnwritten)
{
    QTemporaryDir dir;
    const QString lock = dir.filePath("Tintara.lock");
    SingleInstance first(lock);
    ASSERT_TRUE(first.tryAcquire());
    SingleInstance second(lock);
    EXPECT_FALSE(second.tryAcquire());
    // As between another copy creating the file and writing its id into it.
    writeFile(lock, QByteArray());
    // Still refused, so the hold does not depend on the file's content.
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(QFile::exists(lock));
}
