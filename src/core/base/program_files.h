#pragma once
// Where the program finds its own helper files (the stain module, the metafile drawing program):
// in its installation, found from the place of the running program itself, and beside it, where a
// build tree keeps them. Never at a path compiled into the program (a build folder, which anyone
// may have written to since) and never where the environment points.
#include <string>
#include <vector>

namespace tintara {

// The folder of the running program, empty when the system does not say.
std::string RunningProgramFolder();

// The places a helper file name may lie, in the order tried, for a program in programFolder:
// installedFolder (relative to programFolder, as the installation lays them out), beside the
// program, then in the build tree's folder when the running program is a test program of a
// build tree (see UseBuildTreeFolder).
std::vector<std::string> HelperFileCandidates(const std::string& programFolder, const std::string& installedFolder,
                                              const std::string& name);

// Called by the test programs, benchmarks and fuzz targets of a build tree (which are not beside
// the programs' helpers) at their start, with the build tree's folder; never by an installed
// program, so that no installed program looks into a build folder.
void UseBuildTreeFolder(const std::string& folder);

} // namespace tintara
