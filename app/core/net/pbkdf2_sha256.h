#pragma once

#include <QByteArrayView>

#include <array>
#include <span>

namespace korvath {

using Sha256Digest = std::array<unsigned char, 32>;

// PBKDF2 (PKCS #5) with HMAC-SHA-256, limited to the first output block: the 32-byte key.
// The HMAC pad states are prepared once and each iteration is two bare SHA-256 compressions
// that stay in registers, instead of a trip through a generic HMAC object per iteration.
// Safe to call from any number of threads at once. iterations must be at least 1.
Sha256Digest pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations);

// Derives one key per password with the same salt and iterations into keys (at least as many).
// With the SHA instructions a few derivations run interleaved, each costing a fraction of a lone
// one, so a batch of four is much faster than four calls.
void pbkdf2Sha256Batch(std::span<const QByteArrayView> passwords, QByteArrayView salt, int iterations,
                       std::span<Sha256Digest> keys);

namespace detail {

enum class Sha256Engine {
    Fastest,  // the CPU's SHA instructions when present, else portable code
    Portable, // plain C++ only
};

Sha256Digest pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, Sha256Engine engine);
void pbkdf2Sha256Batch(std::span<const QByteArrayView> passwords, QByteArrayView salt, int iterations,
                       std::span<Sha256Digest> keys, Sha256Engine engine);

// Whether this CPU has the x86 SHA extensions that Sha256Engine::Fastest uses.
bool sha256InstructionsAvailable();

} // namespace detail

} // namespace korvath
