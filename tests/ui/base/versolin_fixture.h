#pragma once
// A private component registry for each test and the built Versolin library as the only component
// shipped with the program, so controls are created by their identifier exactly as the program
// creates them.
#include "ui/base/component_host.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class VersolinRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        tintara::SetShippedComponentFolders({libraryFolder()});
    }

    void TearDown() override
    {
        tintara::SetShippedComponentFolders({});
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    static QString libraryPath() { return QFileInfo(QStringLiteral(VERSOLIN_LIBRARY_PATH)).absoluteFilePath(); }
    static QString libraryFolder() { return QFileInfo(libraryPath()).absolutePath(); }
    QString registryFile() const { return m_config.path() + "/ComponentRegistry/classes.ini"; }

private:
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
    bool m_hadConfig = false;
};
