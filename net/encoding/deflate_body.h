#pragma once
// Decoding a body sent with the content coding "deflate". The standard form is zlib's
// (RFC 1950: a two-byte header, the deflate data, an Adler-32 checksum), but some servers send
// bare deflate data; the header tells the two apart.

#include <cstdint>

#include "core/base/byte_stream.h"

namespace tollaven {

// Decodes from the source's current position to its end. 1 when the deflate data ended cleanly
// (and, for the zlib form, its checksum matched), 0 on corrupt or cut-short data, a read error,
// a short write, or output beyond `maxOutput` bytes (-1: no limit); the destination keeps what
// was written before a failure.
int InflateDeflateBody(IByteStream& source, IByteStream& destination, int64_t maxOutput = -1);

} // namespace tollaven
