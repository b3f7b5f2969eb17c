#include "core/targets/target_average_colour.h"

#include "core/colour/colour_math.h"
#include "core/base/notices.h"

#include <cstdint>
#include <exception>

namespace tintara {

namespace {

// The first failure leaves the failed step out and the sampling goes on; a second failure in the
// same call is reported.
class FailureHandler {
public:
    explicit FailureHandler(NoticeService* notices) : notices_(notices) {}

    void fail(long number, const std::string& description)
    {
        ++failures_;
        if (failures_ == 2 && notices_)
            ReportError(*notices_, "modPrepocty", "DetectRGBColor", number, description);
    }
    bool reported() const { return failures_ >= 2; }

private:
    NoticeService* notices_;
    int failures_ = 0;
};

struct Sums {
    // 64 bits: a large target on a white picture overflows 32-bit sums.
    int64_t red = 0, green = 0, blue = 0, count = 0;
};

void addPixel(const PixelSource& picture, int x, int y, Sums& sums, FailureHandler& failures)
{
    try {
        const ResolvedColor c = ColorToRGB(picture.pixel(x, y));
        sums.red += c.R;
        sums.green += c.G;
        sums.blue += c.B;
        ++sums.count;
    } catch (const std::exception& e) {
        failures.fail(kErrInvalidProcedureCall, e.what());
    }
}

} // namespace

ColorValue AverageTargetColour(const PixelSource& picture, int top, int left, int diameter,
                              NoticeService* notices)
{
    FailureHandler failures(notices);
    const double half = diameter / 2.0;
    const double cx = left + half;
    const double cy = top + half;
    Sums sums;
    const int width = picture.width(), height = picture.height();
    for (int64_t y = top; y <= int64_t{top} + diameter; ++y) {
        // A row the source holds packed is summed where it lies: a plain colour's channels are
        // its own, so this is what reading each pixel gives, without a call per pixel.
        const std::uint32_t* row = y >= 0 && y < height ? picture.packedRow(static_cast<int>(y)) : nullptr;
        for (int64_t x = left; x <= int64_t{left} + diameter; ++x) {
            const double dx = static_cast<double>(x) - cx;
            const double dy = static_cast<double>(y) - cy;
            if (dx * dx + dy * dy < half * half) {
                if (row && x >= 0 && x < width) {
                    const std::uint32_t p = row[x];
                    sums.red += (p >> 16) & 255;
                    sums.green += (p >> 8) & 255;
                    sums.blue += p & 255;
                    ++sums.count;
                    continue;
                }
                addPixel(picture, static_cast<int>(x), static_cast<int>(y), sums, failures);
                if (failures.reported())
                    return 0;
            }
        }
    }
    if (sums.count == 0 && (diameter == 0 || diameter == 1))
        addPixel(picture, left + diameter / 2, top + diameter / 2, sums, failures);
    if (failures.reported())
        return 0;
    if (sums.count == 0) {
        failures.fail(kErrDivisionByZero, "Division by zero");
        return 0;
    }
    const int r = roundToInt(static_cast<double>(sums.red) / sums.count);
    const int g = roundToInt(static_cast<double>(sums.green) / sums.count);
    const int b = roundToInt(static_cast<double>(sums.blue) / sums.count);
    return rgbColor(r, g, b);
}

ColorValue DetectRGBColorAt(const PixelSource& picture, double top, double left, int diameter,
                            NoticeService* notices)
{
    return AverageTargetColour(picture, roundToInt(top), roundToInt(left), diameter, notices);
}

} // namespace tintara
