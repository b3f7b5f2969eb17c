#pragma once
// Joins the nuclei review to the main window: the outlines over its picture, "Show nuclei" and
// "Review nuclei" in its menu, and the corrections taken back and made again by its Undo and Redo.
namespace tintara {

class MainWindow;
class NucleusReview;

void InstallNucleusReview(MainWindow& main);

// The main window's nuclei review (nullptr before InstallNucleusReview).
NucleusReview* nucleusReviewOf(MainWindow& main);

} // namespace tintara
