/*
 * Derives 32-byte PBKDF2-HMAC-SHA-256 keys, up to four at a time, with either a portable engine or
 * one built on the x86 SHA instructions. A batch picks its engine once, then startLane() absorbs
 * the password and salt and leaves U1 in a Lane; the engine's iterate() runs the remaining
 * iterations on those lanes, and the accumulated XOR is written out as big-endian bytes. Hash
 * states and message blocks travel as host-order 32-bit words, so bytes are converted only at the
 * edges. The only state shared between calls is constant data and the cached CPU check.
 */
#include "core/net/pbkdf2_sha256.h"

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Only compiles the second engine in; whether it may run is decided at run time by
// sha256InstructionsAvailable().
#define KORVATH_SHA_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

// Own SHA-256 rather than OpenSSL's low-level SHA256_* calls: those are deprecated in OpenSSL 3
// and hide the state layout that the iteration loop keeps in registers between compressions.

namespace korvath {

namespace {

using State = std::array<std::uint32_t, 8>;
using Words = std::array<std::uint32_t, 16>;

// The alignment is required by _mm_load_si128 in compressShaLayout(), which reads four constants
// at a time from kRound + 4 * group, that is at multiples of 16 bytes.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr State kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The padding words of a second block that carries a 32-byte digest after a 64-byte pad:
// the 0x80 marker and a total length of 96 bytes (768 bits).
constexpr std::uint32_t kDigestPadMarker = 0x80000000;
constexpr std::uint32_t kDigestPadLength = 768;

// Assembled by shifts, so the result depends neither on the host's byte order nor on the alignment
// of bytes: 01 02 03 04 gives 0x01020304.
std::uint32_t loadBigEndian(const unsigned char *bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

void storeBigEndian(std::uint32_t word, unsigned char *bytes)
{
    bytes[0] = static_cast<unsigned char>(word >> 24);
    bytes[1] = static_cast<unsigned char>(word >> 16);
    bytes[2] = static_cast<unsigned char>(word >> 8);
    bytes[3] = static_cast<unsigned char>(word);
}

Words wordsOf(const unsigned char *block)
{
    Words words;
    for (int i = 0; i < 16; ++i)
        words[i] = loadBigEndian(block + 4 * i);
    return words;
}

// Builds the whole final block for a 32-byte message that follows one 64-byte pad block. Words 9
// to 14 stay zero from the value initialisation. The digest goes in as words, with no byte swap,
// because a state word already has the value that loadBigEndian() would return for its stored
// bytes.
Words digestBlock(const State &digest)
{
    Words words{};
    std::copy(digest.begin(), digest.end(), words.begin());
    words[8] = kDigestPadMarker;
    words[15] = kDigestPadLength;
    return words;
}

// The running values of one derivation: the HMAC pad states, the latest U and the XOR of all Us.
struct Lane
{
    // inner and outer are the states after the one block of key XOR pad. They are read but never
    // changed by the iterations, which saves two compressions in every HMAC.
    State inner;
    State outer;
    // u is both the result of the last iteration and the message of the next; acc must start equal
    // to U1, since iterate() only XORs in the later values.
    State u;
    State acc;
};

// Independent derivations run side by side: one compression is a long chain of dependent
// instructions, and interleaving a few chains keeps the SHA unit busy.
constexpr int kMaxLanes = 4;

// One engine: a compression of a block given as words, and the PBKDF2 inner loop that runs
// `count` more iterations on each lane.
struct Engine
{
    // Updates state in place with one 64-byte block; padding and length are the caller's task.
    void (*compress)(State &state, const Words &words);
    // Expects lanes as startLane() leaves them and changes only u and acc. A count of 0 leaves
    // both as they are.
    void (*iterate)(Lane *lanes, int laneCount, int count);
};

// --- portable ---

void compressPortable(State &state, const Words &words)
{
    std::uint32_t w[64];
    std::copy(words.begin(), words.end(), w);
#pragma GCC unroll 48
    // Message schedule: each new word depends on the words 16, 15, 7 and 2 places back, so it has
    // to be filled in ascending order.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The variables shift down one place from h to a, so each is read before it is
        // overwritten; only e and a receive new sums.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the starting state back is part of the compression; the working variables alone are
    // not the new hash state. Unsigned overflow gives the needed arithmetic modulo 2^32.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Runs the lanes one after another, two compressions per iteration: the inner state over the
// previous U, then the outer state over that inner digest.
void iteratePortable(Lane *lanes, int laneCount, int count)
{
    for (int l = 0; l < laneCount; ++l) {
        Lane &lane = lanes[l];
        for (int i = 0; i < count; ++i) {
            // Works on a copy, because lane.inner must be intact for the next iteration.
            State innerHash = lane.inner;
            compressPortable(innerHash, digestBlock(lane.u));
            lane.u = lane.outer;
            compressPortable(lane.u, digestBlock(innerHash));
            for (int j = 0; j < 8; ++j)
                lane.acc[j] ^= lane.u[j];
        }
    }
}

constexpr Engine kPortable{&compressPortable, &iteratePortable};

// --- x86 SHA extensions ---

#ifdef KORVATH_SHA_X86

#define KORVATH_SHA_TARGET __attribute__((target("sha,sse4.1")))
// The target attribute allows these instructions without enabling them for the whole file. Code
// marked this way may run only after the CPU check, and the helpers are forced inline so that
// vectors stay in registers instead of crossing a call.
#define KORVATH_SHA_INLINE __attribute__((target("sha,sse4.1"), always_inline)) inline

// The SHA instructions keep the state as two vectors {A,B,E,F} and {C,D,G,H} (high lane first).
KORVATH_SHA_INLINE void toShaLayout(__m128i abcd, __m128i efgh, __m128i &abef, __m128i &cdgh)
{
    // Listed from the lowest lane, the inputs are A B C D and E F G H. The shuffles give B A D C
    // and H G F E, from which the align takes F E B A and the blend H G D C.
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
    abef = _mm_alignr_epi8(badc, hgfe, 8);
    cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);
}

// The exact inverse of toShaLayout(): F E B A and H G D C, lowest lane first, become A B C D and E
// F G H again, ready to serve as message words.
KORVATH_SHA_INLINE void fromShaLayout(__m128i abef, __m128i cdgh, __m128i &abcd, __m128i &efgh)
{
    const __m128i abefLow = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);
    abcd = _mm_blend_epi16(abefLow, ghcd, 0xF0);
    efgh = _mm_alignr_epi8(ghcd, abefLow, 8);
}

// 64 rounds plus the final addition on N independent states in SHA layout, each with its block
// as four vectors of message words (word 0 in the lowest lane), interleaved round by round.
template<int N>
KORVATH_SHA_INLINE void compressShaLayout(__m128i (&abef)[N], __m128i (&cdgh)[N], __m128i (&w)[N][4])
{
    // The starting states are kept for the final addition, since the rounds overwrite abef and
    // cdgh.
    __m128i abefStart[N], cdghStart[N];
    for (int l = 0; l < N; ++l) {
        abefStart[l] = abef[l];
        cdghStart[l] = cdgh[l];
    }
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
        const __m128i constants = _mm_load_si128(reinterpret_cast<const __m128i *>(kRound + 4 * group));
#pragma GCC unroll 4
        for (int l = 0; l < N; ++l) {
            __m128i *m = w[l];
            // The first four groups use the block's own words. Later ones replace the oldest
            // vector of a ring of four: group 4 computes words 16 to 19 into m[0], with the align
            // supplying words 9 to 12 as the terms seven places back.
            if (group >= 4) {
                __m128i next = _mm_sha256msg1_epu32(m[group % 4], m[(group + 1) % 4]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(m[(group + 3) % 4], m[(group + 2) % 4], 4));
                m[group % 4] = _mm_sha256msg2_epu32(next, m[(group + 3) % 4]);
            }
            __m128i msg = _mm_add_epi32(m[group % 4], constants);
            // Each instruction does two rounds and returns the new {A,B,E,F}, while the old one
            // becomes {C,D,G,H} unchanged. The two variables therefore swap roles here and swap
            // back with the second call, so both hold their named halves after four rounds.
            cdgh[l] = _mm_sha256rnds2_epu32(cdgh[l], abef[l], msg);
            // Moves the upper two sums into the low half, the only part that sha256rnds2 reads.
            msg = _mm_shuffle_epi32(msg, 0x0E);
            abef[l] = _mm_sha256rnds2_epu32(abef[l], cdgh[l], msg);
        }
    }
    for (int l = 0; l < N; ++l) {
        abef[l] = _mm_add_epi32(abef[l], abefStart[l]);
        cdgh[l] = _mm_add_epi32(cdgh[l], cdghStart[l]);
    }
}

KORVATH_SHA_INLINE __m128i loadWords(const std::uint32_t *words)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(words));
}

KORVATH_SHA_INLINE void storeWords(__m128i vector, std::uint32_t *words)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(words), vector);
}

// Single-block form for startLane() and Sha256Stream; it converts to the SHA layout and back on
// each call, which iterateShaLanes() does for the constant pad states only once.
KORVATH_SHA_TARGET void compressSha(State &state, const Words &words)
{
    __m128i abef[1], cdgh[1];
    toShaLayout(loadWords(state.data()), loadWords(state.data() + 4), abef[0], cdgh[0]);
    __m128i w[1][4] = {{loadWords(words.data()), loadWords(words.data() + 4), loadWords(words.data() + 8),
                        loadWords(words.data() + 12)}};
    compressShaLayout<1>(abef, cdgh, w);
    __m128i abcd, efgh;
    fromShaLayout(abef[0], cdgh[0], abcd, efgh);
    storeWords(abcd, state.data());
    storeWords(efgh, state.data() + 4);
}

// Everything stays in registers: the hash of one step is the message of the next, word for word.
template<int N>
KORVATH_SHA_TARGET void iterateShaLanes(Lane *lanes, int count)
{
    __m128i innerAbef[N], innerCdgh[N], outerAbef[N], outerCdgh[N], u0[N], u1[N], acc0[N], acc1[N];
    for (int l = 0; l < N; ++l) {
        toShaLayout(loadWords(lanes[l].inner.data()), loadWords(lanes[l].inner.data() + 4), innerAbef[l],
                    innerCdgh[l]);
        toShaLayout(loadWords(lanes[l].outer.data()), loadWords(lanes[l].outer.data() + 4), outerAbef[l],
                    outerCdgh[l]);
        u0[l] = loadWords(lanes[l].u.data());
        u1[l] = loadWords(lanes[l].u.data() + 4);
        acc0[l] = loadWords(lanes[l].acc.data());
        acc1[l] = loadWords(lanes[l].acc.data() + 4);
    }
    // _mm_set_epi32 takes the highest lane first, so the marker lands in word 8 and the length in
    // word 15, matching digestBlock().
    const __m128i pad0 = _mm_set_epi32(0, 0, 0, static_cast<int>(kDigestPadMarker));
    const __m128i pad1 = _mm_set_epi32(static_cast<int>(kDigestPadLength), 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        __m128i abef[N], cdgh[N], w[N][4];
        for (int l = 0; l < N; ++l) {
            // The pad states are copied afresh for each iteration because compressShaLayout()
            // overwrites its arguments.
            abef[l] = innerAbef[l];
            cdgh[l] = innerCdgh[l];
            w[l][0] = u0[l];
            w[l][1] = u1[l];
            w[l][2] = pad0;
            w[l][3] = pad1;
        }
        compressShaLayout<N>(abef, cdgh, w);
        for (int l = 0; l < N; ++l) {
            // The inner digest becomes the first eight message words of the outer hash. The
            // padding vectors must be set again, as the message schedule has overwritten all four
            // vectors of w.
            fromShaLayout(abef[l], cdgh[l], w[l][0], w[l][1]);
            w[l][2] = pad0;
            w[l][3] = pad1;
            abef[l] = outerAbef[l];
            cdgh[l] = outerCdgh[l];
        }
        compressShaLayout<N>(abef, cdgh, w);
        for (int l = 0; l < N; ++l) {
            fromShaLayout(abef[l], cdgh[l], u0[l], u1[l]);
            acc0[l] = _mm_xor_si128(acc0[l], u0[l]);
            acc1[l] = _mm_xor_si128(acc1[l], u1[l]);
        }
    }
    // Only u and acc go back to memory; the pad states were not changed.
    for (int l = 0; l < N; ++l) {
        storeWords(u0[l], lanes[l].u.data());
        storeWords(u1[l], lanes[l].u.data() + 4);
        storeWords(acc0[l], lanes[l].acc.data());
        storeWords(acc1[l], lanes[l].acc.data() + 4);
    }
}

void iterateSha(Lane *lanes, int laneCount, int count)
{
    // Ties the switch to kMaxLanes: with a larger limit, default would silently process only four
    // lanes.
    static_assert(kMaxLanes == 4);
    // Turns the run-time lane count into a template argument, so that the lane loops have a fixed
    // length. The batch passes 1 to 4, which leaves 4 for default.
    switch (laneCount) {
    case 1:
        return iterateShaLanes<1>(lanes, count);
    case 2:
        return iterateShaLanes<2>(lanes, count);
    case 3:
        return iterateShaLanes<3>(lanes, count);
    default:
        return iterateShaLanes<4>(lanes, count);
    }
}

constexpr Engine kSha{&compressSha, &iterateSha};

bool detectShaInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Evaluated before the next query, which overwrites ecx. SSSE3 is needed for _mm_alignr_epi8
    // and SSE4.1 for _mm_blend_epi16.
    const bool vectors = (ecx & bit_SSSE3) && (ecx & bit_SSE4_1);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return vectors && (ebx & bit_SHA);
}

#endif // KORVATH_SHA_X86

// Fastest falls back to the portable engine when the CPU lacks the instructions. Both engines are
// constants with static lifetime, so the reference may be kept.
const Engine &engineFor(detail::Sha256Engine choice)
{
#ifdef KORVATH_SHA_X86
    if (choice == detail::Sha256Engine::Fastest && detail::sha256InstructionsAvailable())
        return kSha;
#else
    Q_UNUSED(choice);
#endif
    return kPortable;
}

// Streaming SHA-256 over bytes, for the key and the first HMAC message whose lengths vary.
class Sha256Stream
{
public:
    // bytesSoFar counts what state has already absorbed and must be a multiple of 64, because the
    // stream starts with an empty block buffer.
    Sha256Stream(const Engine &engine, const State &state, std::uint64_t bytesSoFar)
        : m_engine(engine), m_state(state), m_length(bytesSoFar)
    {
    }

    void update(QByteArrayView bytes)
    {
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            push(data[i]);
    }

    State finish()
    {
        // Taken before any padding, since push() counts padding bytes too. With a 16-byte salt the
        // first HMAC message gives 64 + 16 + 4 = 84 bytes, or 672 bits.
        const std::uint64_t bits = m_length * 8;
        push(0x80);
        // Leaves exactly eight bytes for the length. If the marker ends beyond position 56, the
        // zeros run through the end of the block, push() compresses it, and filling goes on in a
        // fresh one.
        while (m_fill != 56)
            push(0);
        for (int shift = 56; shift >= 0; shift -= 8)
            push(static_cast<unsigned char>(bits >> shift));
        // The padding has ended on a block boundary, so the state is the digest. The stream must
        // not be used again after this.
        return m_state;
    }

private:
    void push(unsigned char byte)
    {
        m_block[m_fill++] = byte;
        ++m_length;
        if (m_fill == 64) {
            m_engine.compress(m_state, wordsOf(m_block));
            m_fill = 0;
        }
    }

    const Engine &m_engine;
    State m_state;
    std::uint64_t m_length;
    unsigned char m_block[64] = {};
    int m_fill = 0;
};

// Prepares one derivation up to U1 = HMAC(password, salt || INT(1)); the key is one block, so
// the block index is 1.
Lane startLane(const Engine &engine, QByteArrayView password, QByteArrayView salt)
{
    // HMAC key: a password longer than the block is replaced by its digest.
    unsigned char key[64] = {};
    // Exactly 64 bytes still count as a key that fits; a shorter one is filled up with the zeros
    // from the initialisation.
    if (password.size() > 64) {
        Sha256Stream stream(engine, kInitial, 0);
        stream.update(password);
        const State digest = stream.finish();
        for (int i = 0; i < 8; ++i)
            storeBigEndian(digest[i], key + 4 * i);
    } else if (!password.isEmpty()) {
        std::memcpy(key, password.data(), static_cast<size_t>(password.size()));
    }

    Lane lane;
    unsigned char pad[64];
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x36;
    lane.inner = kInitial;
    engine.compress(lane.inner, wordsOf(pad));
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x5c;
    lane.outer = kInitial;
    engine.compress(lane.outer, wordsOf(pad));
    std::memset(key, 0, sizeof key);
    std::memset(pad, 0, sizeof pad);

    // The inner state has already taken in the 64-byte pad block, which has to count towards the
    // message length.
    Sha256Stream first(engine, lane.inner, 64);
    first.update(salt);
    static constexpr char blockIndex[4] = {0, 0, 0, 1};
    first.update(QByteArrayView(blockIndex, 4));
    const State firstInner = first.finish();
    lane.u = lane.outer;
    engine.compress(lane.u, digestBlock(firstInner));
    // U1 is the first term of the XOR, so with one iteration it is already the key.
    lane.acc = lane.u;
    return lane;
}

} // namespace

Sha256Digest pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations)
{
    return detail::pbkdf2Sha256(password, salt, iterations, detail::Sha256Engine::Fastest);
}

void pbkdf2Sha256Batch(std::span<const QByteArrayView> passwords, QByteArrayView salt, int iterations,
                       std::span<Sha256Digest> keys)
{
    detail::pbkdf2Sha256Batch(passwords, salt, iterations, keys, detail::Sha256Engine::Fastest);
}

namespace detail {

bool sha256InstructionsAvailable()
{
#ifdef KORVATH_SHA_X86
    // Initialised once, even when several threads arrive together; later calls only read the
    // result.
    static const bool available = detectShaInstructions();
    return available;
#else
    return false;
#endif
}

Sha256Digest pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, Sha256Engine choice)
{
    Sha256Digest key;
    // Treats the single password and key as spans of one element, so lone and batched derivations
    // share one path.
    pbkdf2Sha256Batch(std::span(&password, 1), salt, iterations, std::span(&key, 1), choice);
    return key;
}

void pbkdf2Sha256Batch(std::span<const QByteArrayView> passwords, QByteArrayView salt, int iterations,
                       std::span<Sha256Digest> keys, Sha256Engine choice)
{
    Q_ASSERT(iterations >= 1);
    Q_ASSERT(keys.size() >= passwords.size());
    const Engine &engine = engineFor(choice);
    // Takes the passwords in groups of up to four: ten of them run as 4, 4 and 2. An empty span
    // does nothing.
    for (std::size_t first = 0; first < passwords.size(); first += kMaxLanes) {
        const int count = static_cast<int>(std::min<std::size_t>(kMaxLanes, passwords.size() - first));
        Lane lanes[kMaxLanes];
        for (int l = 0; l < count; ++l)
            lanes[l] = startLane(engine, passwords[first + l], salt);
        // startLane() has done the first iteration. The clamp keeps the count from going negative
        // when assertions are compiled out, so 0 iterations gives the same key as 1.
        engine.iterate(lanes, count, std::max(iterations, 1) - 1);
        for (int l = 0; l < count; ++l) {
            for (int i = 0; i < 8; ++i)
                storeBigEndian(lanes[l].acc[i], keys[first + l].data() + 4 * i);
        }
    }
}

} // namespace detail

} // namespace korvath
