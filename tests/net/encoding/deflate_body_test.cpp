/*
 * Compresses a text with zlib in both forms a deflate body can take, decodes it with
 * InflateDeflateBody and compares the result. Damaged bodies and bodies over the limit have to
 * give 0.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "net/encoding/deflate_body.h"
#include "tests/net/support/test_streams.h"

namespace tollaven {
namespace {

using testing::CStringSource;

// Collects what the decoder writes. Read and Seek only report failure, as the sink is meant for
// writing alone.
class CStringSink : public IByteStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t length) override {
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
        return length;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    std::string data;
};

// windowBits 15 gives the zlib form, -15 bare deflate data.
std::string Deflate(const std::string& text, int windowBits) {
    // Zeroed, so that zlib finds null allocators and uses its own.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most the output can need, so the single deflate call with Z_FINISH
    // below can complete. It has to follow deflateInit2, whose settings it takes into account.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string LongText() {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + " of a page\n";
    return text;
}

TEST(DeflateBodyTest, DecodesBothFormsReadInPieces) {
    const std::string text = LongText();
    for (int windowBits : {15, -15}) {
        CStringSource source(Deflate(text, windowBits), 777);
        CStringSink sink;
        EXPECT_EQ(InflateDeflateBody(source, sink), 1) << windowBits;
        EXPECT_EQ(sink.data, text) << windowBits;
    }
}

TEST(DeflateBodyTest, RefusesDamagedOrOversizedBodies) {
    const std::string text = LongText();
    std::string wrapped = Deflate(text, 15);
    std::string badChecksum = wrapped;
    // The last byte belongs to the checksum that ends the zlib form, so the compressed data stays
    // whole and only the checksum is wrong.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x5A);
    struct SCase {
        const char* name;
        std::string body;
        int64_t limit;
    };
    // A limit of -1 means none. The last body is intact, so only its limit, one byte below the
    // decoded size, can make it fail.
    const SCase cases[] = {
        {"cut short", wrapped.substr(0, wrapped.size() / 2), -1},
        {"bad checksum", badChecksum, -1},
        {"empty", "", -1},
        {"not deflate", "<html>plain</html>", -1},
        {"over the limit", wrapped, static_cast<int64_t>(text.size()) - 1},
    };
    for (const SCase& c : cases) {
        CStringSource source(c.body);
        CStringSink sink;
        EXPECT_EQ(InflateDeflateBody(source, sink, c.limit), 0) << c.name;
    }
    // A body that decodes to exactly the limit is still accepted.
    CStringSource exact(wrapped);
    CStringSink sink;
    EXPECT_EQ(InflateDeflateBody(exact, sink, static_cast<int64_t>(text.size())), 1);
}

} // namespace
} // namespace tollaven
