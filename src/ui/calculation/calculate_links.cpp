#include "ui/calculation/calculate_links.h"
#include "io/program/program_services.h"

#include "core/colour/colour_model_rebuild.h"
#include "core/targets/target_sampling.h"
#include "core/base/settings_store.h"

namespace tintara {

TargetEditor& calculationTargets() { return programSession().editor(); }

void RebuildReport() { programSession().rebuildColourModel(); }

} // namespace tintara
