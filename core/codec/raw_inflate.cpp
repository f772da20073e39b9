/*
 * Turns raw deflate data into plain bytes, piece by piece through CRawInflater or from stream to
 * stream through InflateRawStream. The zlib state in m_stream carries over from call to call, so
 * the input and output may be cut at any point. InflateRawStream reads a new block only when zlib
 * has taken all of the last one, and writes out what each call produced before it makes the next.
 */
#include "core/codec/raw_inflate.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace tollaven {
namespace {

// zlib counts in 32-bit units.
uInt ClampToUInt(size_t value) {
    // A larger count is cut to UINT_MAX; the rest stays in the caller's counts for its next call.
    return static_cast<uInt>(std::min<size_t>(value, UINT_MAX));
}

} // namespace

CRawInflater::CRawInflater() {
    // Negative window bits: raw deflate, no header or trailer of zlib's own.
    m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
}

CRawInflater::~CRawInflater() {
    if (m_ready)
        inflateEnd(&m_stream);
}

void CRawInflater::Reset() {
    if (m_ready)
        inflateReset(&m_stream);
}

EInflateStatus CRawInflater::Inflate(const uint8_t*& input, size_t& inputSize, uint8_t*& output,
                                     size_t& outputRoom) {
    if (!m_ready)
        return EInflateStatus::kError;
    uInt inputGiven = ClampToUInt(inputSize);
    uInt roomGiven = ClampToUInt(outputRoom);
    m_stream.next_in = const_cast<Bytef*>(input);
    m_stream.avail_in = inputGiven;
    m_stream.next_out = output;
    m_stream.avail_out = roomGiven;
    int status = inflate(&m_stream, Z_NO_FLUSH);
    // zlib lowers the avail counts by what it used: 16384 bytes given with 384 left over means
    // 16000 taken.
    size_t taken = inputGiven - m_stream.avail_in;
    size_t produced = roomGiven - m_stream.avail_out;
    input += taken;
    inputSize -= taken;
    output += produced;
    outputRoom -= produced;
    switch (status) {
    case Z_STREAM_END:
        return EInflateStatus::kStreamEnd;
    case Z_OK:
        return EInflateStatus::kProgress;
    case Z_BUF_ERROR:
        // No progress was possible with what was given: not an error by itself.
        return EInflateStatus::kProgress;
    default:
        return EInflateStatus::kError;
    }
}

int InflateRawStream(IByteStream& source, IByteStream& destination, int64_t maxOutput) {
    CRawInflater inflater;
    if (!inflater.IsReady())
        return 0;
    std::vector<uint8_t> inputBlock(kInflateBlockSize);
    std::vector<uint8_t> outputBlock(kInflateBlockSize);
    const uint8_t* input = inputBlock.data();
    size_t inputSize = 0;
    bool sourceEnded = false;
    int64_t written = 0;
    for (;;) {
        // After a read of 0 bytes the source is not read again, but the loop goes on while zlib
        // still has output to give.
        if (inputSize == 0 && !sourceEnded) {
            int32_t count = source.Read(inputBlock.data(), kInflateBlockSize);
            if (count < 0)
                return 0;
            sourceEnded = count == 0;
            input = inputBlock.data();
            inputSize = static_cast<size_t>(count);
        }
        uint8_t* output = outputBlock.data();
        size_t room = outputBlock.size();
        EInflateStatus status = inflater.Inflate(input, inputSize, output, room);
        if (status == EInflateStatus::kError)
            return 0;
        auto produced = static_cast<int32_t>(outputBlock.size() - room);
        if (produced > 0) {
            written += produced;
            // Tested before the write, so the destination never gets more than the limit: with
            // 20000, a first block of 16384 is written, and a second full one, making 32768, ends
            // the call.
            if (maxOutput >= 0 && written > maxOutput)
                return 0;
            if (destination.Write(outputBlock.data(), produced) != produced)
                return 0;
        }
        // The source was read in whole blocks, so its position may now lie past the end of the
        // deflate data.
        if (status == EInflateStatus::kStreamEnd)
            return 1;
        // The input ran out before the deflate data ended: the data is cut short.
        if (sourceEnded && inputSize == 0 && produced == 0)
            return 0;
    }
}

} // namespace tollaven
