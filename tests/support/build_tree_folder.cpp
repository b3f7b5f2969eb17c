// Names the build folder to the program it is linked into (a test program, benchmark or fuzz
// target of the build tree), where the stain module and the metafile drawing program lie.
#include "core/base/program_files.h"

namespace {

[[maybe_unused]] const bool named = (tintara::UseBuildTreeFolder(TINTARA_BUILD_TREE), true);

} // namespace
