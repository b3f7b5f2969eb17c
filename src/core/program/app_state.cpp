/*
 * Holds one process-wide AppState, built on the first call and returned by reference.
 */
#include "core/program/app_state.h"

namespace tintara {

AppState& appState()
{
    static AppState state;
    return state;
}

} // namespace tintara
