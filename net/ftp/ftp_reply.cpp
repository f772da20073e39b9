/*
 * Turns control-connection bytes into replies, and reply text into addresses, sizes and dates.
 * ParseFtpReply cuts one reply at a time off the front of the caller's buffer, so whatever follows
 * it waits there for the next call. The other parsers work on the text of one reply and keep no
 * state between calls. Failure is told by the return value, and outputs may have been changed by
 * then.
 */
#include "net/ftp/ftp_reply.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr size_t npos = std::string_view::npos;

bool StartsWithCode(std::string_view line) {
    return line.size() >= 3 && IsAsciiDigit(line[0]) && IsAsciiDigit(line[1]) &&
           IsAsciiDigit(line[2]);
}

int ReadCode(std::string_view line) {
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Where the last line of the reply starts and the line feed that ends it lies.
struct CReplyEnd {
    size_t lastLine = 0;
    size_t lineFeed = npos; // npos while the reply is not complete
};

CReplyEnd FindReplyEnd(std::string_view bytes) {
    // Reading index 3 needs four bytes, which ParseFtpReply makes sure of before it calls.
    const bool multiLine = StartsWithCode(bytes) && bytes[3] == '-';
    size_t lineStart = 0;
    while (bytes.size() - lineStart >= 4) {
        size_t lineFeed = bytes.find('\n', lineStart);
        if (lineFeed == npos)
            return {};
        std::string_view line = bytes.substr(lineStart);
        // line runs on to the end of the bytes, not to its line feed. A match still lies within
        // one line, because three digits and a blank cannot contain a line feed.
        bool last = multiLine ? line.compare(0, 3, bytes.substr(0, 3)) == 0 && line[3] == ' '
                              : StartsWithCode(line) && line[3] == ' ';
        if (last)
            return {lineStart, lineFeed};
        lineStart = lineFeed + 1;
    }
    return {};
}

// One decimal octet after optional white space, as the address numbers of PASV are written.
std::optional<int> ReadOctet(std::string_view text, size_t& at) {
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    size_t start = at;
    int value = 0;
    while (at < text.size() && IsAsciiDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so value never passes 2559 and cannot overflow; "010" reads as
        // 10.
        if (value > 255)
            return std::nullopt;
        ++at;
    }
    if (at == start)
        return std::nullopt;
    return value;
}

// "n,n,n,n,n,n" from the start of `text`; what follows the sixth number does not matter.
bool ReadSixOctets(std::string_view text, std::array<int, 6>& numbers) {
    size_t at = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            // White space is accepted behind a comma but not in front of it: "10, 0" passes and
            // "10 ,0" fails.
            if (at >= text.size() || text[at] != ',')
                return false;
            ++at;
        }
        std::optional<int> octet = ReadOctet(text, at);
        if (!octet)
            return false;
        numbers[i] = *octet;
    }
    return true;
}

// The last word of the reply behind its code, without the punctuation around it.
std::string_view FindFallbackNumbers(std::string_view text) {
    // "227 =10,0,0,1,19,137" loses its code here and the equals sign in the digit loop. A blank at
    // the very start is left for that loop too.
    text.remove_prefix(std::min<size_t>(4, text.size()));
    size_t end = text.find_last_not_of("\r\n\t]}).,; ");
    text = end == npos ? std::string_view() : text.substr(0, end + 1);
    size_t blank = text.rfind(' ');
    if (blank != npos && blank != 0)
        text.remove_prefix(blank + 1);
    while (!text.empty() && !IsAsciiDigit(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && !IsAsciiDigit(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

int ParseFtpReply(CByteBuffer& buffer, std::string& text, int32_t& code) {
    std::string_view bytes(reinterpret_cast<const char*>(buffer.GetData()),
                           static_cast<size_t>(buffer.GetLength()));
    if (bytes.size() < 4)
        return kFtpReplyIncomplete;
    code = StartsWithCode(bytes) ? ReadCode(bytes) : 0;
    // Only the first kMaxFtpReplyBytes are looked at, so the answer for a given start of the
    // buffer never changes when more bytes arrive.
    CReplyEnd end = FindReplyEnd(bytes.substr(0, kMaxFtpReplyBytes));
    if (end.lineFeed == npos)
        return bytes.size() >= kMaxFtpReplyBytes ? kFtpReplyTooLong : kFtpReplyIncomplete;

    std::string_view last = bytes.substr(end.lastLine);
    // When "hello" is followed by "220 ready", the second line ends the reply, the result is
    // malformed and code is taken from that line.
    bool wellFormed = StartsWithCode(bytes) && last.compare(0, 3, bytes.substr(0, 3)) == 0;
    if (code == 0)
        code = ReadCode(last);
    // The copy has to come before the move below, because bytes and last are views into the buffer
    // being overwritten.
    text.assign(bytes.substr(0, end.lineFeed));

    size_t consumed = end.lineFeed + 1;
    size_t left = bytes.size() - consumed;
    if (left > 0)
        std::memmove(buffer.GetData(), buffer.GetData() + consumed, left);
    buffer.SetLength(static_cast<int32_t>(left));
    buffer.SetReadPosition(0);
    return wellFormed ? kFtpReplyComplete : kFtpReplyMalformed;
}

bool ParsePasvReply(std::string_view text, std::array<int, 6>& numbers) {
    // "anything up to a '(' " first: at least one character must come before it.
    size_t open = text.find('(');
    // A bracket without the six numbers, as in "227 Passive (ok) 10,0,0,1,19,137", is not final:
    // the last word is tried next and overwrites what was filled in.
    if (open != npos && open > 0 && ReadSixOctets(text.substr(open + 1), numbers))
        return true;
    return ReadSixOctets(FindFallbackNumbers(text), numbers);
}

bool ParsePasvAddress(std::string_view text, uint32_t& address, int32_t& port) {
    address = 0;
    port = 0;
    std::array<int, 6> numbers{};
    if (!ParsePasvReply(text, numbers))
        return false;
    // 192,168,1,2 becomes 0x0201A8C0, and 19,137 becomes port 19 * 256 + 137 = 5001.
    address = static_cast<uint32_t>(numbers[0]) | static_cast<uint32_t>(numbers[1]) << 8 |
              static_cast<uint32_t>(numbers[2]) << 16 | static_cast<uint32_t>(numbers[3]) << 24;
    port = numbers[4] * 256 + numbers[5];
    return true;
}

// Undoes the packing of ParsePasvAddress: port 5001 comes out as 19,137.
std::string FormatPortCommand(uint32_t address, int32_t port) {
    return FormatString("PORT %d,%d,%d,%d,%d,%d", static_cast<int>(address & 0xFF),
                        static_cast<int>((address >> 8) & 0xFF),
                        static_cast<int>((address >> 16) & 0xFF),
                        static_cast<int>((address >> 24) & 0xFF), (port >> 8) & 0xFF, port & 0xFF);
}

bool ParseMdtmReply(std::string_view text, CDateTime& date) {
    // Set first, so that the early return below leaves date invalid.
    date = CDateTime(0.0, EDateTimeStatus::kInvalid);
    size_t blank = text.find(' ');
    if (blank != npos && blank != 0)
        text.remove_prefix(blank + 1);
    size_t dot = text.find('.');
    if (dot != npos && dot != 0)
        text = text.substr(0, dot);
    text = TrimWhiteSpace(text);
    // number() subtracts '0' and indexes without checking, so length and digits must be settled
    // here. In "20030102030405" the month is number(4, 2), which gives 1.
    if (text.size() != 14 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return false;
    auto number = [&](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    date = CDateTime::FromParts(number(0, 4), number(4, 2), number(6, 2), number(8, 2),
                                number(10, 2), number(12, 2));
    return date.IsValid();
}

// A size of 0 is a real answer, so failure has to be -1. Any three-digit code passes, which leaves
// judging the code to the caller.
int64_t ParseSizeReply(std::string_view text) {
    if (!StartsWithCode(text))
        return -1;
    text = TrimWhiteSpace(text.substr(3));
    // Nineteen digits may already pass the largest 64-bit value; eighteen never do.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return -1;
    int64_t size = 0;
    for (char digit : text)
        size = size * 10 + (digit - '0');
    return size;
}

} // namespace tollaven
