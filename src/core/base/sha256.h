#pragma once
// SHA-256 (FIPS 180-4) of bytes given in pieces, with the processor's SHA instructions where it
// has them: the record of a run hashes every picture it reads, and a hash as slow as the
// picture's decoding would cost a batch a fifth of its time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tintara {

class Sha256 {
public:
    // How the blocks are compressed. Fastest takes the processor's SHA instructions where it has
    // them and the portable code otherwise; the others are for tests that compare the two.
    enum class Engine { Fastest, Portable, Instructions };

    explicit Sha256(Engine engine = Engine::Fastest);

    // Whether this processor has the SHA instructions (and the SSE4.1 they are used with).
    static bool InstructionsAvailable();

    void add(std::string_view bytes);
    // The digest of everything added; the hasher is then spent until reset().
    std::array<std::uint8_t, 32> finish();
    // finish() as 64 lower-case hex digits, as sha256sum prints it.
    std::string finishHex();
    void reset();

private:
    void compress(const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
    bool instructions_ = false;
};

// The SHA-256 of bytes, as 64 lower-case hex digits.
std::string Sha256OfBytes(std::string_view bytes);

} // namespace tintara
