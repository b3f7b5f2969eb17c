/*
 * Tests how the program places its files under the folders the XDG environment variables name:
 * each test points XDG_CONFIG_HOME, and where needed XDG_DATA_HOME or XDG_RUNTIME_DIR, at a fresh
 * temporary folder and unsets it afterwards. A profile named Lumidot.ini is expected to replace
 * Tintara.ini in the Tintara folder on one start and then be gone. Older settings are expected to
 * be copied in while the originals stay, and files that are not regular files are expected to be
 * left unopened. Working folders are checked for being distinct, private to their user and removed
 * when their object ends.
 */
#include "io/desktop/paths.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tintara;

namespace {
// ASSERT_TRUE here returns only from this helper on failure, so the calling test goes on; the file
// is closed when f leaves scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
// A file that cannot be opened reads as an empty array, so comparing with an empty QByteArray
// checks for "absent or empty".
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
    // With these values WinPath must become dir/Tintara and ProgramPath dir/data/Tintara, as the
    // checks below expect.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    const QString folder = dir.path() + "/Tintara";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The two profiles differ in FORM_Top (10 against 99), so the content afterwards tells which
    // one won: 10 means the old one replaced the new.
    writeFile(folder + "/Lumidot.ini", "[POSICION]\r\nFORM_Top=10\r\n");
    writeFile(folder + "/Tintara.ini", "[POSICION]\r\nFORM_Top=99\r\n");

    AppPaths paths;
    InitPaths(paths);
    EXPECT_EQ(paths.WinPath, folder.toStdString());
    EXPECT_EQ(paths.IniPath, (folder + "/Tintara.ini").toStdString());
    EXPECT_EQ(readFile(folder + "/Tintara.ini"), QByteArray("[POSICION]\r\nFORM_Top=10\r\n"));
    EXPECT_FALSE(QFile::exists(folder + "/Lumidot.ini"));
    EXPECT_EQ(paths.ProgramPath, (dir.path() + "/data/Tintara").toStdString());
    EXPECT_FALSE(paths.TempPath.empty());
    EXPECT_NE(paths.TempPath.back(), '/');

    // With Lumidot.ini gone, a second InitPaths must leave this content as it is; "changed"
    // surviving shows the replacement happens once.
    writeFile(folder + "/Tintara.ini", "changed");
    InitPaths(paths); // nothing left to migrate
    EXPECT_EQ(readFile(folder + "/Tintara.ini"), QByteArray("changed"));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

TEST(InitPaths, SettingsFileLivesInTheProgramsConfigurationFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(settingsFilePath(), (dir.path() + "/Tintara/settings.ini").toStdString());
    qunsetenv("XDG_CONFIG_HOME");
    // Unset, the path falls back to the home folder's .config, the usual XDG default.
    EXPECT_EQ(settingsFilePath(), (QDir::homePath() + "/.config/Tintara/settings.ini").toStdString());
}

// The files earlier versions kept in two places under two names come into the one folder on the
// first start, the old ones kept; later starts leave both alone.
TEST(InitPaths, TheFirstStartCopiesTheOldSettingsIntoTheOneFolderOnce)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> old; // file in the configuration folder, content
        const char* settings;                                 // expected in Tintara/settings.ini ("" none)
        const char* profile;                                  // expected in Tintara/Tintara.ini
    } cases[] = {
        {"settings and profile", {{"Lumidot/settings.ini", "[A]\nk=1\n"}, {"Tintara.ini", "[POSICION]\nFORM_Top=5\n"}},
         "[A]\nk=1\n", "[POSICION]\nFORM_Top=5\n"},
        {"a profile of the former name over the new one",
         {{"Tintara.ini", "[POSICION]\nFORM_Top=5\n"}, {"Lumidot.ini", "[POSICION]\nFORM_Top=7\n"}}, "",
         "[POSICION]\nFORM_Top=7\n"},
        {"nothing to copy", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        for (const auto& [file, content] : c.old) {
            // Creates the subfolder an entry such as Lumidot/settings.ini needs before its file is
            // written.
            QDir().mkpath(QFileInfo(dir.path() + "/" + file).absolutePath());
            writeFile(dir.path() + "/" + file, content);
        }
        SettleSettingsFolder(); // as the program does before it reads its settings
        AppPaths paths;
        InitPaths(paths);
        const QString folder = dir.path() + "/Tintara";
        EXPECT_EQ(readFile(folder + "/settings.ini"), QByteArray(c.settings));
        EXPECT_EQ(readFile(folder + "/Tintara.ini"), QByteArray(c.profile));
        EXPECT_FALSE(QFile::exists(folder + "/Lumidot.ini"));
        for (const auto& [file, content] : c.old) // the old ones stay as they were
            EXPECT_EQ(readFile(dir.path() + "/" + file), QByteArray(content)) << file;

        // Once: a later start takes nothing from the old places.
        writeFile(folder + "/settings.ini", "[A]\nk=2\n");
        // New content at the old places: if a later start copied again, the profile would come out
        // as FORM_Top=1 or 2.
        writeFile(dir.path() + "/Tintara.ini", "[POSICION]\nFORM_Top=1\n");
        writeFile(dir.path() + "/Lumidot.ini", "[POSICION]\nFORM_Top=2\n");
        // Taken before the second start, since the expected profile is whatever the first left,
        // empty in the case with nothing to copy.
        const QByteArray profile = readFile(folder + "/Tintara.ini");
        SettleSettingsFolder();
        InitPaths(paths);
        EXPECT_EQ(readFile(folder + "/settings.ini"), QByteArray("[A]\nk=2\n"));
        EXPECT_EQ(readFile(folder + "/Tintara.ini"), profile);
        qunsetenv("XDG_CONFIG_HOME");
    }
}

TEST(InitPaths, AnOldProfileThatIsNoRegularFileIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // At the old place, read by the first start, and in the new folder, read at every start.
    tintara::testing::WaitingFifo oldPlace((dir.path() + "/Lumidot.ini").toStdString(), "[POSICION]\r\nFORM_Top=1\r\n");
    ASSERT_TRUE(oldPlace.ok());
    AppPaths paths;
    InitPaths(paths);
    EXPECT_FALSE(oldPlace.opened());
    // Nothing was copied from the pipe, so no Lumidot.ini appears in the new folder.
    EXPECT_FALSE(QFile::exists(dir.path() + "/Tintara/Lumidot.ini"));

    writeFile(dir.path() + "/Tintara/Tintara.ini", "[POSICION]\r\nFORM_Top=99\r\n");
    // The same again inside the new folder, where a regular Lumidot.ini would replace Tintara.ini.
    tintara::testing::WaitingFifo fifo((dir.path() + "/Tintara/Lumidot.ini").toStdString(),
                                       "[POSICION]\r\nFORM_Top=1\r\n");
    ASSERT_TRUE(fifo.ok());
    InitPaths(paths);
    EXPECT_FALSE(fifo.opened());
    // The existing profile keeps FORM_Top=99 because the pipe was not taken over it.
    EXPECT_EQ(readFile(dir.path() + "/Tintara/Tintara.ini"), QByteArray("[POSICION]\r\nFORM_Top=99\r\n"));
    qunsetenv("XDG_CONFIG_HOME");
}

// Each running program writes its working files into a folder of its own, under the runtime
// folder where there is one, readable only by its user and gone when the program ends.
TEST(WorkingFolder, PrivatePerProgramAndRemovedAtTheEnd)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Kept so the variable is restored after the loop instead of leaking into later tests.
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    for (const bool withRuntime : {true, false}) {
        SCOPED_TRACE(withRuntime);
        if (withRuntime)
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // The working folder must sit directly in the runtime folder when one is set, otherwise in
        // the system temporary folder.
        const QString parent = withRuntime ? runtime.path() : QDir::tempPath();
        QString first;
        {
            WorkingFolder one;
            WorkingFolder two;
            first = QString::fromStdString(one.path());
            ASSERT_FALSE(first.isEmpty());
            EXPECT_NE(one.path(), two.path());
            EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(parent).absoluteFilePath());
            // Group and other read bits and the other write bit must all be clear.
            EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
            // A file left inside checks that removal takes the folder's contents too.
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
    // InitPaths gives a working folder of its own, not the shared temporary folder itself.
    EXPECT_NE(QString::fromStdString(paths.TempPath), QDir::tempPath());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(paths.TempPath)).isDir());
}
