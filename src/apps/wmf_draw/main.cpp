// tintara-wmf-draw: draws one metafile for the programs, in a process of its own that they bound
// in time and memory and can kill at once. Not meant to be run by hand.
#include "io/picture/wmf_render.h"

int main(int argc, char** argv) { return tintara::RunMetafileDrawingProcess(argc, argv); }
