#pragma once
// What the Sort methods window and the Targets colour window share: leaving them, the marking
// option and the unsorted view's captions.
namespace tintara {

// Leaving either window puts the main window back into insert-and-move mode.
void ReturnToInsertAndMove();

// "cdCheckSetting": 1 draws light yellow targets, anything else black.
int MarkingOption();

// The captions of both windows read "Unsort" and no calculation can be asked for.
void ShowUnsortedCaptions();

} // namespace tintara
