#pragma once
// Where the picture area, its scroll bars and the size label go in the main window, and how the
// scroll bars and arrow keys move the picture. All sizes in pixels of the window's client area.
namespace tintara {

inline constexpr int kScrollBarThickness = 17; // vertical bar width
inline constexpr int kHScrollHeight = 12;      // horizontal bar height
inline constexpr int kStatusBarHeight = 18;
inline constexpr int kViewportLeft = 2;
inline constexpr int kViewportTop = 37;
inline constexpr int kToolStripLeft = 100;

struct ScrollBarGeometry {
    int left = 0, top = 0, width = 0, height = 0;
    int max = 0;
    int largeChange = 0;
    int smallChange = 0;
    bool visible = false;
};

struct PictureLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    bool pictureLoaded = false; // the last open-picture action loaded a picture
    double pictureWidth = 0;    // displayed picture size
    double pictureHeight = 0;
    bool minimized = false;
    int twipsPerPixelX = 15;
    int twipsPerPixelY = 15;
    bool hBarWasVisible = false; // visibility kept while minimised
    bool vBarWasVisible = false;
};

struct PictureLayout {
    int toolStripTop = -4;
    int toolStripWidth = 0;
    int viewWidth = 0; // pictureFrame
    int viewHeight = 0;
    ScrollBarGeometry hScroll;
    ScrollBarGeometry vScroll;
    int cornerLeft = 0, cornerTop = 0;
    bool cornerVisible = false;
    int sizeLabelLeft = 0, sizeLabelTop = 0;
    int statusPanelWidths[4] = {0, 150, 70, 40};
};

// The picture area of a loaded picture (also used when a picture has just been opened).
void ViewportForPicture(int clientWidth, int clientHeight, int& width, int& height);

// The whole layout: tool strip, status bar panels, picture area, scroll bars and the size label.
PictureLayout RedrawLayout(const PictureLayoutInput& in);
// The scroll bars alone for a picture area of the given size.
void ArrangeScrollBars(const PictureLayoutInput& in, int viewWidth, int viewHeight, PictureLayout& out);

// Left and Up: ten pixels back, never below 0. Right and Down: ten on, never above max, only
// while the bar is enabled.
int ScrollBack(int value);
int ScrollOn(int value, int max, bool enabled);

// Main window placement after a picture is opened (twips): top centred, 400 lower when the space
// is small; left centred beside the Sort methods window.
int CentredTopTwips(int screenHeight, int windowHeight);
int CentredLeftTwips(int screenWidth, int sortWindowWidth, int windowWidth);

} // namespace tintara
