#pragma once
// Drawing a Windows metafile into an image, in a process of its own under a hard bound on time and
// memory.
#include "core/picture/wmf_records.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace tintara {

// The bitmap record that paints the whole frame, decoded pixel for pixel and brought to
// width × height when the frame's size differs; a null image when there is none or it cannot be
// decoded exactly.
QImage DecodeFrameBitmap(const std::string& wmf, int width, int height);

// The metafile drawn by libwmf at its stored size converted at dpi, or, when width and height are
// given, at that size: the size of the frame the caller found and checked. libwmf would otherwise
// take its size from the placeable header even where the records set another frame, and a header
// naming a vast box makes it draw for minutes. On failure a null image and a short reason in detail.
//
// libwmf is not trusted to end: a few hundred bytes can keep it drawing for minutes, and a stop
// request cannot reach it inside its loops. So it draws in a child process (tintara-wmf-draw),
// which is held to a few seconds of processor time, a wall-clock limit and a memory limit, and is
// killed at once when AbandonMetafileDrawings is called; the metafile is then refused, with the
// reason in detail.
QImage RenderWmf(const std::string& wmf, double dpi, QString& detail, int width = 0, int height = 0);

// The bounds on drawing one metafile.
struct MetafileDrawingLimits {
    int cpuSeconds = 8;   // processor time of the drawing process
    int wallSeconds = 30; // from its start to its picture, however busy the machine is
};
MetafileDrawingLimits CurrentMetafileDrawingLimits();
void SetMetafileDrawingLimits(const MetafileDrawingLimits& limits);

// Ends every metafile drawing under way at once and refuses those asked for later: a stop request.
// Safe to call from a signal handler or any thread.
void AbandonMetafileDrawings();

// Draws metafiles in the calling process, without the bound, when on: for the fuzz target, whose
// coverage comes from this process alone. It and the two calls below are the only ones that draw
// with libwmf itself, so a program that calls none of them is not linked with it.
void DrawMetafilesInThisProcess(bool on);

// Draws the metafile with libwmf here, in this process, and hands its pixels (0xRRGGBB in an int,
// row by row) to take; false with a short reason in detail on failure.
bool DrawMetafileHere(const std::string& wmf, double dpi, QString& detail, int frameWidth, int frameHeight,
                      const std::function<bool(unsigned, unsigned, const int*)>& take);

// How RenderWmf draws in this process while DrawMetafilesInThisProcess is on; null: in the process.
using MetafileDrawer = QImage (*)(const std::string& wmf, double dpi, QString& detail, int width, int height);
void SetMetafileDrawerHere(MetafileDrawer draw);

// What the drawing process writes: a header of four 32-bit words in this machine's order, "TWMF",
// 1 and the width and height followed by the pixels (0xFFRRGGBB, row by row), or "TWMF", 0 and the
// length of the reason followed by the reason in UTF-8.
inline constexpr uint32_t kMetafileDrawingMagic = 0x464D5754; // "TWMF" read as a little-endian word
inline constexpr int kMetafileDrawingHeaderWords = 4;

// The drawing program: installed under libexec/tintara, beside the program in the build tree
// (HelperFileCandidates); empty when there is none.
std::string MetafileDrawingProgram();

// The drawing program's main: reads the metafile on its standard input, draws it as its
// arguments say and writes the picture or the reason for failing on its standard output.
int RunMetafileDrawingProcess(int argc, char** argv);

} // namespace tintara
