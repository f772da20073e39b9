// FTP control bytes of arbitrary content, taken off as replies all at once and in pieces of the
// size the first byte names: both must give the same replies, an incomplete scan must leave the
// buffer as it was, and every reply goes through the PASV and MDTM readers.
#include "net/ftp/ftp_reply.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/byte_buffer_append.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Append;
using tollaven::fuzzing::Require;
using tollaven::fuzzing::Text;

namespace {

using tollaven::CByteBuffer;

void ReadReply(std::string_view text) {
    uint32_t address = 1;
    int32_t port = 1;
    if (tollaven::ParsePasvAddress(text, address, port)) {
        Require(port >= 0 && port <= 65535);
        std::string command = tollaven::FormatPortCommand(address, port);
        uint32_t again = 0;
        int32_t againPort = 0;
        Require(tollaven::ParsePasvAddress("227 (" + command.substr(5) + ")", again, againPort));
        Require(again == address && againPort == port);
    } else {
        Require(address == 0 && port == 0);
    }
    tollaven::CDateTime date;
    bool valid = tollaven::ParseMdtmReply(text, date);
    Require(valid == date.IsValid());
}

struct CTaken {
    std::vector<std::string> replies;
    int last = 0;
};

CTaken TakeReplies(std::string_view stream, size_t piece) {
    CTaken taken;
    CByteBuffer buffer;
    for (size_t at = 0; at < stream.size(); at += piece) {
        Append(buffer, stream.substr(at, piece));
        while (true) {
            std::string before = Text(buffer);
            std::string text;
            int32_t code = 0;
            taken.last = tollaven::ParseFtpReply(buffer, text, code);
            if (taken.last != 1 && taken.last != -1) {
                Require(Text(buffer) == before);
                break;
            }
            Require(code >= 0 && code <= 999);
            Require(text.size() < static_cast<size_t>(tollaven::kMaxFtpReplyBytes));
            Require(before.compare(0, text.size(), text) == 0);
            ReadReply(text);
            taken.replies.push_back(std::to_string(code) + ":" + text);
        }
    }
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    size_t piece = data[0] == 0 ? 1 : data[0];
    std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    CTaken whole = TakeReplies(stream, stream.size() + 1);
    CTaken pieces = TakeReplies(stream, piece);
    Require(whole.replies == pieces.replies);
    Require(whole.last == pieces.last || stream.empty());
    ReadReply(stream);
    return 0;
}
