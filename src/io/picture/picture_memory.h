#pragma once
// Memory for the pictures a batch decodes, kept from one picture for the next of its size. A
// picture's memory fresh from the system is zeroed page by page as it is first written, which
// costs a third as much as decoding a JPEG into it; a batch of pictures from one camera can
// instead reuse the memory the last one held.
#include <QImage>

#include <cstddef>

namespace tintara {

// An RGB32 picture of width x height whose pixels are not set, in kept memory of its size while
// keeping is on and there is such memory, else in new memory. Null when the memory cannot be had.
QImage NewDecodedPicture(int width, int height);

// While one lives, the memory of decoded pictures is kept when they are dropped, up to blocks
// pieces, for the pictures decoded next; the kept memory is freed when the last keeping ends. A
// picture of a size none of the kept pieces has makes every kept piece go first, so memory is
// never held beside a picture that could not use it.
class PictureMemoryKeeping {
public:
    explicit PictureMemoryKeeping(int blocks);
    ~PictureMemoryKeeping();
    PictureMemoryKeeping(const PictureMemoryKeeping&) = delete;
    PictureMemoryKeeping& operator=(const PictureMemoryKeeping&) = delete;
};

// How many pieces are kept now (for tests).
std::size_t KeptPictureMemoryBlocks();

} // namespace tintara
