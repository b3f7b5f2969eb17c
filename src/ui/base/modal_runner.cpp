#include "ui/base/modal_runner.h"

#include "ui/base/window_registry.h"

namespace tintara {

namespace {
ModalRunner& currentRunner()
{
    static ModalRunner runner;
    return runner;
}
} // namespace

int runModal(QDialog& dialog)
{
    if (currentRunner())
        return currentRunner()(dialog);
    const ActivationReturn activation;
    return dialog.exec();
}

ModalRunner setModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return previous;
}

} // namespace tintara
