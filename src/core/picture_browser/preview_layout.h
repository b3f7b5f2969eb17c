#pragma once
// Where the picture browser shows its preview: the box below the folder list, and the picture
// fitted into it without ever being enlarged.
#include "core/picture_browser/preview_rectangle.h"

namespace tintara {

// The preview box of a browser whose inner size is width × height (twips).
PreviewRectangle PreviewBox(int innerWidth, int innerHeight);

// The picture rectangle of a picture of w × h twips placed in box, and the preview control's
// place for it.
PreviewRectangle FitPreview(const PreviewRectangle& box, int pictureWidth, int pictureHeight);
ControlRect PreviewControlRect(const PreviewRectangle& box, int pictureWidth, int pictureHeight);

} // namespace tintara
