// Reads an input as a binary archive. The first byte gives the length of a script (up to 31
// steps) that follows it; each step names a read, and the steps repeat over the rest of the
// input until a read fails or the input ends. Every value read is written back and read
// again, so the reader and writer must agree, and a failed read must leave the position alone.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/archive.h"

using tollaven::CArchiveException;
using tollaven::CArchiveReader;
using tollaven::CArchiveWriter;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckStringRoundTrip(const std::string& text) {
    std::vector<uint8_t> bytes;
    CArchiveWriter(bytes).WriteString(text);
    CArchiveReader again(bytes);
    Check(again.ReadString() == text && again.IsAtEnd());
}

void CheckIntegerRoundTrip(uint64_t value) {
    std::string bytes;
    CArchiveWriter(bytes).WriteUInt64(value);
    Check(CArchiveReader(bytes).ReadUInt64() == value);
}

void ReadList(CArchiveReader& reader, uint8_t step) {
    // Items of one kind each; the count must be checked against the least size of that kind.
    static constexpr size_t kMinBytes[4] = {1, 2, 4, 8};
    const int kind = (step >> 4) & 3;
    const size_t before = reader.Remaining();
    const size_t count = reader.ReadCount(kMinBytes[kind], (step & 0x40) != 0 ? 16 : SIZE_MAX);
    Check(count <= before / kMinBytes[kind]);
    std::vector<std::string> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        switch (kind) {
        case 0:
            items.push_back(reader.ReadString());
            break;
        case 1:
            items.push_back(std::to_string(reader.ReadUInt16()));
            break;
        case 2:
            items.push_back(std::to_string(reader.ReadInt32()));
            break;
        default:
            items.push_back(std::to_string(reader.ReadDouble()));
            break;
        }
    }
}

void RunStep(CArchiveReader& reader, uint8_t step) {
    switch (step & 0x0F) {
    case 0:
        CheckIntegerRoundTrip(reader.ReadUInt8());
        break;
    case 1:
        CheckIntegerRoundTrip(static_cast<uint64_t>(reader.ReadInt16()));
        break;
    case 2:
        CheckIntegerRoundTrip(reader.ReadUInt16());
        break;
    case 3:
        CheckIntegerRoundTrip(static_cast<uint64_t>(reader.ReadInt32()));
        break;
    case 4:
        CheckIntegerRoundTrip(reader.ReadUInt32());
        break;
    case 5:
        CheckIntegerRoundTrip(static_cast<uint64_t>(reader.ReadInt64()));
        break;
    case 6:
        CheckIntegerRoundTrip(reader.ReadUInt64());
        break;
    case 7:
        CheckIntegerRoundTrip(std::bit_cast<uint64_t>(reader.ReadDouble()));
        break;
    case 8:
    case 9:
    case 10:
        CheckStringRoundTrip(reader.ReadString());
        break;
    case 11:
        Check(reader.ReadBytes(step >> 4).size() == static_cast<size_t>(step >> 4));
        break;
    default:
        ReadList(reader, step);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t scriptLength = std::min<size_t>(data[0] & 0x1F, size - 1);
    const uint8_t* script = data + 1;
    if (scriptLength == 0)
        return 0;
    CArchiveReader reader(script + scriptLength, size - 1 - scriptLength);
    // Every step but a zero-byte read takes at least one byte or throws; the bound covers the
    // rest.
    for (size_t i = 0; i < 4 * size + 16; ++i) {
        const size_t position = reader.Position();
        try {
            RunStep(reader, script[i % scriptLength]);
        } catch (const CArchiveException& error) {
            Check(reader.Position() == position || (script[i % scriptLength] & 0x0F) >= 12);
            Check(error.what()[0] != '\0');
            break;
        }
        Check(reader.Position() + reader.Remaining() == size - 1 - scriptLength);
    }
    return 0;
}
