#include "core/base/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tintara;

namespace {

const Sha256::Engine kEngines[] = {Sha256::Engine::Fastest, Sha256::Engine::Portable, Sha256::Engine::Instructions};

std::string hashOf(Sha256::Engine engine, const std::string& bytes)
{
    Sha256 hash(engine);
    hash.add(bytes);
    return hash.finishHex();
}

// Bytes that change in every position, so a word taken from the wrong place shows.
std::string mixedBytes(size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

} // namespace

TEST(Sha256, KnownDigestsWithEveryEngine)
{
    const struct {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Sha256::Engine engine : kEngines)
        for (const auto& c : cases)
            EXPECT_EQ(hashOf(engine, c.in), c.digest) << static_cast<int>(engine) << " " << c.in.size() << " bytes";
    EXPECT_EQ(Sha256OfBytes("abc"), cases[1].digest);
}

// The two engines agree on every length around the block and padding boundaries and on a long
// input, whole or given in pieces of any size.
TEST(Sha256, EnginesAgreeWholeAndInPieces)
{
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 200; ++n)
        sizes.push_back(n);
    for (size_t n : {511u, 512u, 513u, 4095u, 65536u, 1000003u})
        sizes.push_back(n);
    for (const size_t size : sizes) {
        const std::string bytes = mixedBytes(size);
        const std::string expected = hashOf(Sha256::Engine::Portable, bytes);
        EXPECT_EQ(hashOf(Sha256::Engine::Instructions, bytes), expected) << size;
        for (const size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
            if (size > 5000 && piece < 63)
                continue;
            for (const Sha256::Engine engine : kEngines) {
                Sha256 hash(engine);
                for (size_t at = 0; at < size; at += piece)
                    hash.add(std::string_view(bytes).substr(at, piece));
                EXPECT_EQ(hash.finishHex(), expected) << size << " bytes in pieces of " << piece;
            }
        }
    }
}

TEST(Sha256, ResetStartsAgain)
{
    Sha256 hash;
    hash.add("something else entirely");
    hash.reset();
    hash.add("abc");
    EXPECT_EQ(hash.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
