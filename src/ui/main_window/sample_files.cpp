#include "ui/main_window/sample_files.h"

#include "core/colour/sort_methods.h"
#include "core/detection/detection_window_rules.h"
#include "core/program/setup_file_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tintara {

namespace {

constexpr int kBrownPlusL = 12;

SampleFiles filesIn(const QString& folder)
{
    const QString dir = QDir::cleanPath(folder);
    return {dir, dir + "/stained-nuclei.bmp", dir + "/brown-blue.ini", dir + "/detect-nuclei.ini"};
}

bool complete(const SampleFiles& s)
{
    return QFileInfo(s.picture).isFile() && QFileInfo(s.sortSetup).isFile() && QFileInfo(s.detectSetup).isFile();
}

bool offer(const QString& from, const QString& folder, const QString& name, QStringList& placed)
{
    const QString to = QDir(folder).filePath(name);
    if (!QFileInfo::exists(to) && (!QDir().mkpath(folder) || !QFile::copy(from, to)))
        return false;
    // The copy keeps the installed file's read-only mode; the user's copy is the user's to change.
    QFile(to).setPermissions(QFile(to).permissions() | QFileDevice::WriteOwner);
    placed.append(to);
    return true;
}

} // namespace

SampleFiles FindSample(const QString& programFolder)
{
    QStringList candidates = {programFolder + "/share/tintara/sample"};
#ifdef TINTARA_INSTALLED_SAMPLE_FOLDER
    candidates.append(programFolder + "/" + QStringLiteral(TINTARA_INSTALLED_SAMPLE_FOLDER));
#endif
    for (const QString& folder : candidates)
        if (const SampleFiles s = filesIn(folder); complete(s))
            return s;
    return {};
}

QStringList OfferSampleSetups(const SampleFiles& sample, const std::string& programPath,
                              const std::string& methodCaption)
{
    QStringList placed;
    if (sample.folder.isEmpty())
        return placed;
    const std::string caption = sortMethodInfo(kBrownPlusL).caption;
    const QString methodFolder = QString::fromStdString(SetupStartFolder(programPath, kOpenSortMethod, caption, true));
    // The detection window starts in the chosen method's folder, or in the setup root while no
    // method is chosen.
    const QString detectionFolder = QString::fromStdString(AutoDetectSetupFolder(programPath, methodCaption));
    offer(sample.sortSetup, methodFolder, "sample-brown-blue.ini", placed);
    offer(sample.detectSetup, detectionFolder, "sample-detect-nuclei.ini", placed);
    return placed;
}

} // namespace tintara
