#pragma once

#include <QString>

// Decodes a Jet 4 text value as the file stores it: UTF-16LE, or, after the marker bytes
// 0xFF 0xFE, Jet's compressed form, whose runs switch at each 0x00 between one byte per
// character (the low byte of a code unit below 256) and plain UTF-16LE code units. Surrogate
// pairs come through as they are, so characters beyond the Basic Multilingual Plane survive. The empty text is a
// non-null QString.
QString decodeJetText(const unsigned char* bytes, qsizetype size);
