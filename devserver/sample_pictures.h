#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace korvath::devserver {

// Pictures for the sample content, drawn from the picture's path so the same path always
// gives the same picture and nothing binary needs to be kept in the repository.
QByteArray samplePicture(const QString &path, int width);

// A team or competition crest as a PNG with a transparent ground, drawn from its path the
// same way.
QByteArray sampleCrest(const QString &path, int size);

// A flat grey JPEG, almost all header: a frame of `size` with `components` components (1, 3
// or 4; the first sampled `lumaSampling` times as densely as the others both ways),
// progressive or sequential, and one scan, of every component or (not `interleaved`) of the
// first only, holding `scanBytes` zero bytes (flat blocks), or with a negative count exactly
// the bits of its blocks. With few scan bytes it is a few hundred bytes that make a decoder
// allocate as for the whole frame (and warn that the data ends early).
QByteArray sampleFlatJpeg(QSize size, int components, bool progressive, int scanBytes = 16, int lumaSampling = 1,
                          bool interleaved = true);

// A PNG of zero samples (black, or the palette's first colour of two) of any depth and colour
// type, interlaced or not, with a transparency chunk when asked: built straight from its
// chunks, so a picture of millions of pixels costs a compression of zeros, not an encoding.
QByteArray sampleFlatPng(QSize size, int depth, int colour, bool interlaced = false, bool transparency = false);

} // namespace korvath::devserver
