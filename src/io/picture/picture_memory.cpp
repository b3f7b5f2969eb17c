#include "io/picture/picture_memory.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace tintara {

namespace {

struct Block {
    void* data;
    std::size_t bytes;
};

struct Keeper {
    std::mutex mutex; // guards what follows
    int keepings = 0;
    std::size_t maxBlocks = 0;
    std::vector<Block> kept;
};

Keeper& keeper()
{
    // Never destroyed: a picture dropped while the program ends still finds it.
    static Keeper* const k = new Keeper;
    return *k;
}

void freeAll(std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        std::free(b.data);
    blocks.clear();
}

// The memory of a kept piece of exactly bytes, or new memory; null when none can be had.
Block takeBlock(std::size_t bytes)
{
    Keeper& k = keeper();
    std::vector<Block> unused;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        const auto fit = std::find_if(k.kept.begin(), k.kept.end(), [bytes](const Block& b) { return b.bytes == bytes; });
        if (fit != k.kept.end()) {
            const Block b = *fit;
            k.kept.erase(fit);
            return b;
        }
        unused.swap(k.kept);
    }
    freeAll(unused);
    return {std::malloc(bytes), bytes};
}

void giveBack(void* info)
{
    Block* block = static_cast<Block*>(info);
    Keeper& k = keeper();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.keepings > 0 && k.kept.size() < k.maxBlocks) {
            k.kept.push_back(*block);
            delete block;
            return;
        }
    }
    std::free(block->data);
    delete block;
}

bool keeping()
{
    Keeper& k = keeper();
    const std::lock_guard<std::mutex> lock(k.mutex);
    return k.keepings > 0;
}

} // namespace

QImage NewDecodedPicture(int width, int height)
{
    if (!keeping() || width <= 0 || height <= 0)
        return QImage(width, height, QImage::Format_RGB32);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (row > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) / static_cast<std::size_t>(height))
        return QImage();
    const Block block = takeBlock(row * static_cast<std::size_t>(height));
    if (!block.data)
        return QImage();
    Block* info = new Block(block);
    QImage image(static_cast<uchar*>(block.data), width, height, static_cast<qsizetype>(row), QImage::Format_RGB32,
                 giveBack, info);
    if (image.isNull()) // Qt refused the size: the memory goes back at once
        giveBack(info);
    return image;
}

PictureMemoryKeeping::PictureMemoryKeeping(int blocks)
{
    Keeper& k = keeper();
    const std::lock_guard<std::mutex> lock(k.mutex);
    ++k.keepings;
    k.maxBlocks = std::max(k.maxBlocks, static_cast<std::size_t>(std::max(blocks, 0)));
}

PictureMemoryKeeping::~PictureMemoryKeeping()
{
    Keeper& k = keeper();
    std::vector<Block> unused;
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (--k.keepings > 0)
            return;
        k.maxBlocks = 0;
        unused.swap(k.kept);
    }
    freeAll(unused);
}

std::size_t KeptPictureMemoryBlocks()
{
    Keeper& k = keeper();
    const std::lock_guard<std::mutex> lock(k.mutex);
    return k.kept.size();
}

} // namespace tintara
