#pragma once
// The working picture of a detection over the whole picture: the loaded picture drawn stretched
// to the size the scale rule gives (a wide picture smaller, a narrow one larger).
#include <QImage>

namespace tintara {

// The picture drawn stretched to fit width x height, on white.
QImage StretchedPicture(const QImage& source, int width, int height);

// The working picture for the whole of original.
QImage AutoDetectWorkingPicture(const QImage& original);

} // namespace tintara
