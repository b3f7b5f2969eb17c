/*
 * Computes SHA-256 incrementally. add() gathers input into 64-byte blocks and passes whole blocks
 * to compress(), which runs either the portable compression function or one built on the x86 SHA
 * instructions, as chosen when the hasher is constructed. Both compressors update the same
 * eight-word state in place and in the same order. finish() feeds the standard padding through
 * add() and reads the state out big-endian. The instruction path is compiled only for x86-64 with
 * GCC or Clang; elsewhere it forwards to the portable code and detection reports false.
 */
#include "core/base/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only where cpuid.h and the target attribute are available; it selects the instruction path
// below.
#define TINTARA_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace tintara {

namespace {

// The standard's 64 round constants. The 16-byte alignment lets the instruction path read four at
// a time with the aligned _mm_load_si128.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The standard's initial hash value, copied into state_ by reset().
constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Valid only for n in 1..31, since a shift by 32 is undefined; every call here uses a count from 2
// to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads four bytes as one big-endian word, whatever the host's byte order.
std::uint32_t bigEndianWord(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The compression function as the standard writes it, one 64-byte block after another.
void compressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        // The message schedule: 16 words come from the block and 48 more are derived from earlier
        // words.
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t)
            w[t] = bigEndianWord(data + 4 * t);
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        // The working variables start from the state and are added back into it word by word,
        // modulo 2^32, after the 64 rounds.
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 =
                h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef TINTARA_SHA256_X86

// The same function with the SHA instructions. They keep the working variables in two registers
// as (A, B, E, F) and (C, D, G, H), highest lane first, run two rounds per instruction, and make
// the message schedule four words at a time: words t..t+3 from the groups four, three, two and one
// before them (msg1 adds sigma0 of the words 15 back to those 16 back, the align takes the words
// 7 back, msg2 adds sigma1 of the words 2 back).
__attribute__((target("sha,sse4.1,ssse3"))) void compressInstructions(std::uint32_t* state, const std::uint8_t* data,
                                                                     std::size_t blocks)
{
    // A shuffle mask that reverses the bytes within each 32-bit lane, so the big-endian message
    // words load as native integers.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The state is stored a..h, lowest lane first; the shuffles below regroup it into the two
    // registers the instructions take.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    dcba = _mm_shuffle_epi32(dcba, 0xB1);                  // C D A B
    hgfe = _mm_shuffle_epi32(hgfe, 0x1B);                  // E F G H
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);         // A B E F
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);      // C D G H
    for (; blocks > 0; --blocks, data += 64) {
        // Kept so they can be added back after the block's rounds, as the portable code adds a..h
        // to the state.
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[16];
        // Each pass makes four schedule words and runs four rounds, so 16 passes cover the block's
        // 64 rounds.
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                // The first four groups are the block itself, byte-swapped.
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                __m128i t = _mm_sha256msg1_epu32(w[g - 4], w[g - 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[g - 1], w[g - 2], 4));
                w[g] = _mm_sha256msg2_epu32(t, w[g - 1]);
            }
            __m128i message = _mm_add_epi32(w[g], _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Each call runs two rounds and returns the new ABEF. After two rounds the old A, B,
            // E, F are the new C, D, G, H, so the result goes into cdgh and the old abef serves as
            // the next call's CDGH. After the second call the names match their contents again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // The instruction reads only the lower two words, so this group's last two sums are
            // moved down for the second call.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the regrouping so the state is left in the a..h order that the portable code and
    // finish() read.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);    // F E B A
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);    // D C H G
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));    // D C B A
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8)); // H G F E
}

// CPUID leaf 1 reports SSSE3 and SSE4.1 in ecx, and leaf 7 subleaf 0 reports SHA in ebx. A query
// fails on a processor without that leaf, and a failure counts as no instructions.
bool processorHasInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = (ecx & (1u << 9)) != 0, sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

#else

// Without the x86 path the instruction engine is the portable one, so every engine still yields
// the correct digest.
void compressInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    compressPortable(state, data, blocks);
}

bool processorHasInstructions() { return false; }

#endif

} // namespace

bool Sha256::InstructionsAvailable()
{
    // Queried once per process; C++11 and later make the static's initialization thread-safe.
    static const bool available = processorHasInstructions();
    return available;
}

// Only Portable is singled out, so Engine::Instructions also falls back to the portable code on a
// processor lacking the instructions.
Sha256::Sha256(Engine engine)
    : instructions_(engine != Engine::Portable && InstructionsAvailable())
{
    reset();
}

void Sha256::reset()
{
    state_ = kInitial;
    pendingBytes_ = 0;
    totalBytes_ = 0;
}

void Sha256::compress(const std::uint8_t* blocks, std::size_t count)
{
    if (instructions_)
        compressInstructions(state_.data(), blocks, count);
    else
        compressPortable(state_.data(), blocks, count);
}

// Example: with 60 bytes pending, adding 10 takes 4 to complete that block and compress it, then
// keeps the other 6 as the new pending bytes. Whole blocks of the input are compressed straight
// from it, without copying.
void Sha256::add(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t size = bytes.size();
    // Counted up front, so the length covers every byte added, including those still pending.
    totalBytes_ += size;
    if (pendingBytes_ > 0) {
        const std::size_t take = std::min(size, pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, data, take);
        pendingBytes_ += take;
        data += take;
        size -= take;
        // Reaching here short of a block means take was the whole input, so nothing is left to
        // process.
        if (pendingBytes_ < pending_.size())
            return;
        compress(pending_.data(), 1);
        pendingBytes_ = 0;
    }
    if (size >= 64) {
        compress(data, size / 64);
        data += size / 64 * 64;
        size %= 64;
    }
    if (size > 0)
        std::memcpy(pending_.data(), data, size);
    // Also correct when size is 0: a block just compressed leaves nothing pending.
    pendingBytes_ = size;
}

std::array<std::uint8_t, 32> Sha256::finish()
{
    // A one bit, zeros up to 8 bytes short of a block's end, and the length in bits.
    const std::uint64_t bits = totalBytes_ * 8;
    // Sized for the worst case of 56 bytes pending, which needs 64 padding bytes plus 8 length
    // bytes, 72 in all.
    std::uint8_t tail[72] = {0x80};
    // zeros counts the 0x80 byte too. With 3 bytes pending it is 53, so 61 bytes complete one
    // block; with 60 pending it is 60, so 68 bytes complete two.
    const std::size_t zeros = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    // The length goes in as a big-endian 64-bit count, most significant byte first.
    for (int i = 0; i < 8; ++i)
        tail[zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // add() counts this tail into totalBytes_ as well, which is why bits was taken first.
    add(std::string_view(reinterpret_cast<const char*>(tail), zeros + 8));
    std::array<std::uint8_t, 32> digest{};
    // Each state word written big-endian gives four bytes of the 32-byte digest.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    return digest;
}

std::string Sha256::finishHex()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint8_t byte : finish()) {
        // High nibble first.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string Sha256OfBytes(std::string_view bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.finishHex();
}

} // namespace tintara
