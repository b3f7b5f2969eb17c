// Finding and creating components through the per-user registry.
#include "ui/base/component_host.h"
#include "ui/base/hosted_text_control.h"
#include "ui/base/versolin_fixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QWidget>

using namespace tintara;

namespace {

const QString kProgId = QStringLiteral("Versolin.TextS");

class ComponentHostTest : public VersolinRegistryTest {};

TEST_F(ComponentHostTest, FreshMachineRegistersTheShippedLibraryOnFirstUse)
{
    ASSERT_TRUE(RegisteredLibraryOf(kProgId).isEmpty());
    QString message;
    EXPECT_NE(ClassObjectOf(kProgId, &message), nullptr) << message.toStdString();
    EXPECT_EQ(RegisteredLibraryOf(kProgId), libraryPath());
}

TEST_F(ComponentHostTest, RegistrationRecordsTheClassIdentity)
{
    ASSERT_EQ(RegisterComponentLibrary(libraryPath()), Versolin::kOk);
    QSettings registry(registryFile(), QSettings::IniFormat);
    const QString classId = registry.value("ProgID/Versolin.TextS").toString();
    EXPECT_EQ(classId, QLatin1String(Versolin::kClassId));
    const QStringList names = {registry.value("TypeLib/4f8d41a5-6766-4e16-beda-5e16063b9e41/Name").toString(),
                               registry.value("Interface/0d662378-b8de-4de3-ac76-2621e1343f93/Name").toString(),
                               registry.value("Interface/eea1cf45-6f00-4d73-b06d-14d398b27e19/Name").toString(),
                               registry.value("CLSID/44f64fcb-634f-4942-957a-debfa098c994/ProgID").toString()};
    EXPECT_EQ(names, QStringList({"Versolin", "_TextS", "__TextS", "Versolin.TextS"}));
}

TEST_F(ComponentHostTest, UnregisteredComponentIsNotFoundWithoutAShippedCopy)
{
    QTemporaryDir empty;
    SetShippedComponentFolders({empty.path()});
    ASSERT_EQ(RegisterComponentLibrary(libraryPath()), Versolin::kOk);
    ASSERT_EQ(UnregisterComponentLibrary(libraryPath()), Versolin::kOk);
    EXPECT_TRUE(RegisteredLibraryOf(kProgId).isEmpty());

    QWidget window;
    QString message;
    EXPECT_EQ(HostedTextS::Create(&window, &message), nullptr);
    EXPECT_TRUE(message.contains("not registered")) << message.toStdString();
}

TEST_F(ComponentHostTest, EntryForAVanishedLibraryIsRepairedFromTheShippedCopy)
{
    QSettings registry(registryFile(), QSettings::IniFormat);
    registry.setValue("ProgID/Versolin.TextS", QLatin1String(Versolin::kClassId));
    registry.setValue("CLSID/44f64fcb-634f-4942-957a-debfa098c994/InprocServer", "/nowhere/libversolin.so");
    registry.sync();

    QWidget window;
    QString message;
    EXPECT_NE(HostedTextS::Create(&window, &message), nullptr) << message.toStdString();
    EXPECT_EQ(RegisteredLibraryOf(kProgId), libraryPath());
}

TEST_F(ComponentHostTest, AnEntryWithoutAFullPathIsNeverLoadedFromTheCurrentFolder)
{
    QTemporaryDir empty;
    SetShippedComponentFolders({empty.path()});
    QSettings registry(registryFile(), QSettings::IniFormat);
    registry.setValue("ProgID/Versolin.TextS", QLatin1String(Versolin::kClassId));
    registry.setValue("CLSID/44f64fcb-634f-4942-957a-debfa098c994/InprocServer", "libversolin.so");
    registry.sync();
    // The library the entry would find from the current folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(libraryFolder()));
    QString message;
    EXPECT_EQ(ClassObjectOf(kProgId, &message), nullptr);
    EXPECT_TRUE(message.contains("full path")) << message.toStdString();
    EXPECT_NE(RegisterComponentLibrary("libversolin.so", &message), Versolin::kOk);
    EXPECT_TRUE(message.contains("full path")) << message.toStdString();

    // With a shipped copy, the entry is repaired to name it in full.
    SetShippedComponentFolders({libraryFolder()});
    EXPECT_NE(ClassObjectOf(kProgId, &message), nullptr) << message.toStdString();
    EXPECT_EQ(RegisteredLibraryOf(kProgId), libraryPath());
    QDir::setCurrent(before);
}

TEST_F(ComponentHostTest, UnknownIdentifierOrForeignLibraryGivesAReason)
{
    QString message;
    EXPECT_EQ(ClassObjectOf("Versolin.Nothing", &message), nullptr);
    EXPECT_TRUE(message.contains("Versolin.Nothing"));

    EXPECT_NE(RegisterComponentLibrary("/nowhere/libnothing.so", &message), Versolin::kOk);
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(ComponentHostTest, LibraryReportsItselfInUseWhileAControlLives)
{
    auto window = std::make_unique<QWidget>();
    HostedTextS* host = HostedTextS::Create(window.get());
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(ComponentLibraryUnused(libraryPath()));

    Versolin::ClassFactory* factory = ClassObjectOf(kProgId);
    ASSERT_NE(factory, nullptr);
    window.reset();
    EXPECT_TRUE(ComponentLibraryUnused(libraryPath()));

    factory->LockServer(true);
    EXPECT_FALSE(ComponentLibraryUnused(libraryPath()));
    factory->LockServer(false);
    EXPECT_TRUE(ComponentLibraryUnused(libraryPath()));
}

TEST_F(ComponentHostTest, ReleasingTheHostReleasesTheControl)
{
    QWidget window;
    HostedTextS* host = HostedTextS::Create(&window);
    ASSERT_NE(host, nullptr);
    QPointer<QWidget> control = host->widget();
    ASSERT_TRUE(control);
    delete host;
    EXPECT_FALSE(control);
    EXPECT_TRUE(ComponentLibraryUnused(libraryPath()));
}

} // namespace
