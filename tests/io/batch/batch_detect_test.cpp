// The batch's detection on a picture at its own size reads the picture where it lies, adjusting
// only the pixels it reads: it must find what the working picture drawn and prepared whole finds.
#include "io/batch/batch_pictures.h"

#include "core/base/settings_store.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_window_settings.h"
#include "core/detection/transfer_results.h"
#include "io/picture/detection_working_picture.h"
#include "io/picture/pixel_buffer_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <random>

using namespace tintara;

namespace {

// The centres as the working picture drawn and prepared whole gives them.
std::vector<TargetCentre> centresOfWholeWorkingPicture(const QImage& picture, const std::string& setup)
{
    // Reads back the same setup file the batch side reads and resolves it into AutoDetectSettings,
    // so both paths start from identical settings.
    MemorySettingsStore store;
    ReadAutoDetectSetup(setup, store);
    const AutoDetectSettings s = ResolveAutoDetectSettings(store, true);
    PixelBuffer source, display;
    // The whole picture is stretched to its own size and prepared as one buffer before detection
    // runs; this is the reference the in-place reading must match.
    EXPECT_TRUE(BufferFromImage(StretchedPicture(picture, picture.width(), picture.height()), source));
    PrepareDetectionPicture(source, s, display);
    DetectionHost host;
    GridGroupDetection detection(display, host);
    detection.settings = DetectionSettingsOf(s);
    detection.StartDetection();
    TransferMapping mapping;
    mapping.areaKind = 1;
    // Both sizes are the picture's own, since detection here ran on the picture at full size.
    mapping.mainWidth = mapping.autoWidth = picture.width();
    mapping.mainHeight = mapping.autoHeight = picture.height();
    std::vector<TargetCentre> centres;
    for (const DetectionPoint& result : detection.Results()) {
        const DetectionPoint p = MapResultPoint(result, mapping);
        // Points with x or y equal to 0 are left out, so the batch result must leave them out too
        // for the counts to agree.
        if (p.x != 0 && p.y != 0)
            centres.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    return centres;
}

// Dark nuclei of every size on a light, noisy ground, some touching and some on the edges.
QImage nuclei(std::mt19937& rng, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // pick returns an int from lo to hi inclusive: rng() % (hi - lo + 1) gives 0 to hi - lo. For
    // example, pick(3, 30) yields 3 to 30.
    auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(pick(170, 255), pick(160, 255), pick(170, 255));
    }
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    for (int n = pick(10, 60); n > 0; --n) {
        painter.setBrush(QColor(pick(40, 190), pick(30, 160), pick(60, 200)));
        // Centres can lie anywhere up to width and height inclusive, so some ellipses are cut off
        // by the edges.
        painter.drawEllipse(QPoint(pick(0, width), pick(0, height)), pick(3, 30), pick(3, 30));
    }
    return picture;
}

} // namespace

TEST(BatchDetect, PictureReadInPlaceFindsWhatTheWholeWorkingPictureFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The fixed seed makes every picture, and therefore every count, repeatable.
    std::mt19937 rng(23);
    // Contrast and brightness sliders (the identity first), steps and radii.
    const struct { int contrast, brightness, step, radiusMax, radiusMin; } cases[] = {
        {25, 100, 3, 11, 5}, {25, 100, 1, 6, 2}, {40, 80, 2, 9, 4}, {10, 100, 5, 20, 3}, {25, 60, 3, 11, 5}, {50, 0, 4, 15, 6}};
    // Totals the centres over all six cases and three rounds; the final check keeps the test from
    // passing trivially on pictures where nothing is found.
    int found = 0;
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.setDia("cdContrastObject", std::to_string(c.contrast));
        store.setDia("cdBrightnessObject", std::to_string(c.brightness));
        store.setDia("cdStepObject", std::to_string(c.step));
        store.setDia("cdSizeObject", std::to_string(c.radiusMax));
        store.setDia("cdSizeObject_Min", std::to_string(c.radiusMin));
        store.setDia("cdColorMinObject", std::to_string(rgbColor(255, 255, 200)));
        store.setDia("cdColorMaxObject", "0");
        const std::string setup = dir.filePath("detect.ini").toStdString();
        ASSERT_TRUE(WriteAutoDetectSetup(setup, store, nullptr, 1.0));
        BatchOptions options;
        options.detectSetup = setup;
        for (int round = 0; round < 3; ++round) {
            // The size grows each round: 120x90, then 217x151, then 314x212.
            const QImage picture = nuclei(rng, 120 + 97 * round, 90 + 61 * round);
            std::vector<TargetCentre> centres;
            ASSERT_EQ(DetectTargetCentres(picture, options, centres), "");
            const std::vector<TargetCentre> expected = centresOfWholeWorkingPicture(picture, setup);
            // Centres must match the reference one by one, in the same order, with exact
            // coordinates.
            ASSERT_EQ(centres.size(), expected.size()) << "contrast " << c.contrast << " round " << round;
            for (size_t i = 0; i < centres.size(); ++i) {
                ASSERT_EQ(centres[i].x, expected[i].x) << i;
                ASSERT_EQ(centres[i].y, expected[i].y) << i;
            }
            found += static_cast<int>(centres.size());
        }
    }
    EXPECT_GT(found, 100);
}
