#include "ui/base/session_signals.h"

#include "io/program/program_services.h"

namespace tintara {

SessionSignals::SessionSignals(AnalysisSession& session, QObject* parent) : QObject(parent), session_(session)
{
    session_.addObserver(this);
}

SessionSignals::~SessionSignals() { session_.removeObserver(this); }

void SessionSignals::allTargetsRemoved(bool colourWindowsOpen)
{
    emit calculationAllowed(false);
    emit unsortedShown();
    if (!colourWindowsOpen)
        return;
    emit allClearedShown();
    emit sortAgainSignal();
}

SessionSignals& sessionSignals()
{
    static SessionSignals adapter(programSession());
    return adapter;
}

} // namespace tintara
