#pragma once
// How the program's own modal dialogs are shown. The program runs them with exec(); tests
// install a runner that drives the dialog's controls and returns, so nothing ever blocks.
#include <QDialog>

#include <functional>

namespace tintara {

using ModalRunner = std::function<int(QDialog&)>;

int runModal(QDialog& dialog);
// Installs a runner; an empty one restores exec(). Returns the previous runner.
ModalRunner setModalRunner(ModalRunner runner);

} // namespace tintara
