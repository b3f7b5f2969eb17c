// A stain module as another version of the program would have built it: the same table, another
// program version, in its table and in its version note. The program must refuse it rather than measure with it.
#include "core/base/module_file.h"
#include "core/stain/stain_steps.h"

#include <cstring>

namespace {

void noRelief(const std::vector<float>&, int, int, const tintara::NucleusSettings&, std::vector<float>&) {}
void noNuclei(const std::vector<float>&, const std::vector<float>&, const std::vector<float>&, int, int, double,
              const tintara::NucleusSettings&,
              tintara::NucleusLabels&)
{
}
void noCells(const tintara::NucleusLabels&, double, std::vector<int32_t>&) {}

} // namespace

TINTARA_MODULE_VERSION_NOTE(0, 9, 9)

extern "C" __attribute__((visibility("default"))) const tintara::StainStepCalls* tintara_stain_steps()
{
    static const tintara::StainStepCalls calls = [] {
        tintara::StainStepCalls table;
        table.version = tintara::kStainStepsVersion;
        table.nucleusRelief = noRelief;
        table.labelNuclei = noNuclei;
        table.growCells = noCells;
        std::strncpy(table.programVersion, "0.9.9", sizeof table.programVersion - 1);
        return table;
    }();
    return &calls;
}
