#include "io/desktop/paths.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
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
