#pragma once
// Builds small Windows metafiles for tests: a placeable header, the metafile header and records.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tintara::test {

class WmfBuilder {
public:
    // Frame in logical units and units per inch of the placeable header.
    WmfBuilder(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch)
        : left_(left), top_(top), right_(right), bottom_(bottom), inch_(unitsPerInch)
    {
    }

    // Appends a record; params are 16-bit words in file order.
    WmfBuilder& record(uint16_t function, const std::vector<uint16_t>& params, const std::string& tail = {})
    {
        const uint32_t words = static_cast<uint32_t>(3 + params.size() + (tail.size() + 1) / 2);
        put32(body_, words);
        put16(body_, function);
        for (uint16_t p : params)
            put16(body_, p);
        body_ += tail;
        if (tail.size() % 2)
            body_ += '\0';
        maxRecord_ = std::max(maxRecord_, words);
        return *this;
    }

    WmfBuilder& window(int16_t x, int16_t y, int16_t w, int16_t h)
    {
        record(0x020B, {u(y), u(x)});
        return record(0x020C, {u(h), u(w)});
    }

    // A solid brush of colour (r, g, b), selected, and a rectangle filling (l, t, r, b).
    WmfBuilder& filledRect(uint8_t r, uint8_t g, uint8_t b, int16_t l, int16_t t, int16_t rr, int16_t bb)
    {
        record(0x02FC, {0, static_cast<uint16_t>(r | (g << 8)), b, 0}); // CREATEBRUSHINDIRECT
        record(0x012D, {static_cast<uint16_t>(objects_++)});           // SELECTOBJECT
        return record(0x041B, {u(bb), u(rr), u(t), u(l)});               // RECTANGLE
    }

    // A STRETCHDIB record of a 24-bit bottom-up DIB given as rows of RGB triples, top row first.
    WmfBuilder& stretchDib(int w, int h, const std::vector<uint32_t>& rgbTopDown, int16_t x, int16_t y,
                           int16_t dw, int16_t dh)
    {
        std::string dib;
        put32(dib, 40);
        put32(dib, static_cast<uint32_t>(w));
        put32(dib, static_cast<uint32_t>(h));
        put16(dib, 1);
        put16(dib, 24);
        for (int i = 0; i < 6; ++i)
            put32(dib, 0);
        const int stride = (w * 3 + 3) / 4 * 4;
        for (int row = h - 1; row >= 0; --row) {
            std::string line;
            for (int col = 0; col < w; ++col) {
                const uint32_t c = rgbTopDown[static_cast<size_t>(row * w + col)];
                line += static_cast<char>(c & 0xFF);         // blue
                line += static_cast<char>((c >> 8) & 0xFF);  // green
                line += static_cast<char>((c >> 16) & 0xFF); // red
            }
            line.resize(static_cast<size_t>(stride), '\0');
            dib += line;
        }
        return record(0x0F43, {0x0020, 0x00CC, 0, u(h), u(w), 0, 0, u(dh), u(dw), u(y), u(x)}, dib);
    }

    std::string bytes() const
    {
        std::string out;
        put32(out, 0x9AC6CDD7u);
        put16(out, 0);
        put16(out, u(left_));
        put16(out, u(top_));
        put16(out, u(right_));
        put16(out, u(bottom_));
        put16(out, inch_);
        put32(out, 0);
        uint16_t checksum = 0;
        for (size_t i = 0; i < 20; i += 2)
            checksum ^= static_cast<uint16_t>(static_cast<unsigned char>(out[i]) | (static_cast<unsigned char>(out[i + 1]) << 8));
        put16(out, checksum);
        std::string records = body_;
        put32(records, 3);
        put16(records, 0);
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        put32(out, static_cast<uint32_t>(9 + records.size() / 2));
        put16(out, static_cast<uint16_t>(objects_));
        put32(out, std::max<uint32_t>(maxRecord_, 3));
        put16(out, 0);
        return out + records;
    }

private:
    static uint16_t u(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }
    static void put16(std::string& s, uint16_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void put32(std::string& s, uint32_t v)
    {
        put16(s, static_cast<uint16_t>(v & 0xFFFF));
        put16(s, static_cast<uint16_t>(v >> 16));
    }

    int16_t left_, top_, right_, bottom_;
    uint16_t inch_;
    std::string body_;
    uint32_t maxRecord_ = 3;
    int objects_ = 0;
};

// A metafile of a few hundred kilobytes that keeps the drawing library busy for half a minute: tens of
// thousands of rectangles, each filling a frame of 2000 x 2000 pixels.
inline std::string BusyMetafile()
{
    WmfBuilder wmf(0, 0, 2000, 2000, 96);
    wmf.window(0, 0, 2000, 2000);
    for (int i = 0; i < 20000; ++i)
        wmf.record(0x041B, {2000, 2000, 0, 0}); // RECTANGLE over the whole frame
    return wmf.bytes();
}

} // namespace tintara::test
