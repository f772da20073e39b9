/*
 * Serves bytes from an in-memory string and takes in gzip output, so that a test controls how
 * input arrives and sees what comes out. The source keeps one position that reads and seeks share,
 * and it refuses writes. The sinks refuse reads and seeks and differ in what they keep: one the
 * bytes and member details, the other just a byte total. Failures are switched on from the test
 * and show up as -1 or false.
 */
#pragma once
// Byte streams over strings for tests: a source that can be told to fail, and a gzip sink that
// records members and bytes.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "net/encoding/gzip_reader.h"
#include "tests/support/source_folder.h"

namespace tollaven::testing {

class CStringSource : public IByteStream {
public:
    explicit CStringSource(std::string data, int32_t maxChunk = INT32_MAX)
        : m_data(std::move(data)), m_maxChunk(maxChunk) {}
    int32_t Read(void* buffer, int32_t length) override {
        if (m_failAt >= 0 && m_position >= static_cast<size_t>(m_failAt))
            return -1;
        // The smallest limit wins: with 10 bytes left, a chunk limit of 3 and a request for 8,
        // three bytes are returned. A negative length counts as 0, and at the end of the data the
        // result is 0, not -1.
        size_t count = std::min({static_cast<size_t>(std::max(length, 0)),
                                 m_data.size() - m_position, static_cast<size_t>(m_maxChunk)});
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t offset, int origin) override {
        int64_t base = origin == kSeekFromStart ? 0
                       : origin == kSeekFromEnd ? static_cast<int64_t>(m_data.size())
                                                : static_cast<int64_t>(m_position);
        int64_t target = base + offset;
        // The end itself is a valid target. A refused seek leaves the position alone, which keeps
        // the subtraction in Read from wrapping.
        if (target < 0 || target > static_cast<int64_t>(m_data.size()))
            return -1;
        m_position = static_cast<size_t>(target);
        return target;
    }
    // Reads fail once the position reaches `offset`.
    void FailReadsAt(int64_t offset) { m_failAt = offset; }

private:
    std::string m_data;
    size_t m_position = 0;
    int32_t m_maxChunk;
    // Negative means reads never fail. The check is made before a read, so one that starts below
    // the offset may run past it.
    int64_t m_failAt = -1;
};

class CRecordingGzipSink : public IGzipSink {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t length) override {
        if (failWrites)
            return -1;
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    // A member is recorded even when it is then refused.
    bool BeginMember(std::string_view name, const CDateTime& modified, int64_t) override {
        names.emplace_back(name);
        times.push_back(modified);
        return acceptMembers;
    }

    // Bytes of all members run together, with no mark between them.
    std::string data;
    std::vector<std::string> names;
    std::vector<CDateTime> times;
    bool acceptMembers = true;
    bool failWrites = false;
};

// Counts what is written and keeps nothing, for fuzz targets whose output may be large.
class CCountingGzipSink : public IGzipSink {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t length) override {
        written += length;
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    bool BeginMember(std::string_view, const CDateTime&, int64_t) override { return true; }

    int64_t written = 0;
};

// A file that cannot be opened gives an empty string.
inline std::string ReadTestFile(const std::string& relativePath) {
    std::ifstream in(SourcePath(relativePath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace tollaven::testing
