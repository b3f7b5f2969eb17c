#include "io/desktop/paths.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tintara;

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(InitPaths, OldProfileReplacesTheNewOneOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    writeFile(dir.path() + "/Lumidot.ini", "[POSICION]\r\nFORM_Top=10\r\n");
    writeFile(dir.path() + "/Tintara.ini", "[POSICION]\r\nFORM_Top=99\r\n");

    AppPaths paths;
    InitPaths(paths);
    EXPECT_EQ(paths.IniPath, (dir.path() + "/Tintara.ini").toStdString());
    EXPECT_EQ(readFile(dir.path() + "/Tintara.ini"), QByteArray("[POSICION]\r\nFORM_Top=10\r\n"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Lumidot.ini"));
    EXPECT_EQ(paths.ProgramPath, (dir.path() + "/data/Tintara").toStdString());
    EXPECT_FALSE(paths.TempPath.empty());
    EXPECT_NE(paths.TempPath.back(), '/');

    writeFile(dir.path() + "/Tintara.ini", "changed");
    InitPaths(paths); // nothing left to migrate
    EXPECT_EQ(readFile(dir.path() + "/Tintara.ini"), QByteArray("changed"));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

TEST(InitPaths, SettingsFileLivesInTheConfigurationFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(settingsFilePath(), (dir.path() + "/Lumidot/settings.ini").toStdString());
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFilePath(), (QDir::homePath() + "/.config/Lumidot/settings.ini").toStdString());
}

TEST(InitPaths, AnOldProfileThatIsNoRegularFileIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    writeFile(dir.path() + "/Tintara.ini", "[POSICION]\r\nFORM_Top=99\r\n");
    tintara::testing::WaitingFifo fifo((dir.path() + "/Lumidot.ini").toStdString(), "[POSICION]\r\nFORM_Top=1\r\n");
    ASSERT_TRUE(fifo.ok());

    AppPaths paths;
    InitPaths(paths);
    EXPECT_FALSE(fifo.opened());
    EXPECT_EQ(readFile(dir.path() + "/Tintara.ini"), QByteArray("[POSICION]\r\nFORM_Top=99\r\n"));
    qunsetenv("XDG_CONFIG_HOME");
}

// Each running program writes its working files into a folder of its own, under the runtime
// folder where there is one, readable only by its user and gone when the program ends.
TEST(WorkingFolder, PrivatePerProgramAndRemovedAtTheEnd)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    for (const bool withRuntime : {true, false}) {
        SCOPED_TRACE(withRuntime);
        if (withRuntime)
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString parent = withRuntime ? runtime.path() : QDir::tempPath();
        QString first;
        {
            WorkingFolder one;
            WorkingFolder two;
            first = QString::fromStdString(one.path());
            ASSERT_FALSE(first.isEmpty());
            EXPECT_NE(one.path(), two.path());
            EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(parent).absoluteFilePath());
            EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
            writeFile(first + "/tmp.bmp", "x");
        }
        EXPECT_FALSE(QFileInfo::exists(first));
    }
    if (previous.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", previous);

    AppPaths paths;
    InitPaths(paths);
    EXPECT_NE(QString::fromStdString(paths.TempPath), QDir::tempPath());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(paths.TempPath)).isDir());
}
