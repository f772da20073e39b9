#pragma once
// The text side of FTP: complete replies taken off the control connection's bytes, the data
// address of a PASV reply, the PORT command and the time of an MDTM reply.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/byte_buffer.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// The longest reply taken, line ends included. A server that sends more without ending its
// reply is not speaking FTP; the session fails with kResultProtocolError.
constexpr int32_t kMaxFtpReplyBytes = 65536;

// Results of ParseFtpReply.
enum EFtpReplyScan : int {
    kFtpReplyTooLong = -2,   // no end within kMaxFtpReplyBytes; the buffer is unchanged
    kFtpReplyMalformed = -1, // complete but malformed; consumed all the same
    kFtpReplyIncomplete = 0, // the buffer is unchanged
    kFtpReplyComplete = 1,
};

// Takes the first complete reply off the front of `buffer` (lines end in a line feed; a
// carriage return before it stays in the text). A reply whose first line starts "ddd-" ends
// with the first line that starts with the same "ddd " (RFC 959), so a banner line such as
// "230 users online" inside a greeting does not end it; any other reply ends with its first
// line that starts with three digits and a blank. `text` gets the reply up to the last line's
// line feed (not included), `code` its three-digit code (from the last line when the first has
// none; 0 until known). The reply and its line feed leave the buffer and the read position
// becomes 0. kFtpReplyMalformed when the first line has no code or the last line another one.
int ParseFtpReply(CByteBuffer& buffer, std::string& text, int32_t& code);

// The six numbers of a PASV reply: "... (h1,h2,h3,h4,p1,p2" after anything up to a '(', or
// else the last word of the reply behind its code ("227 =h1,h2,h3,h4,p1,p2"). Each number is
// decimal and 0..255 (a leading zero does not make it octal). False when six such numbers are
// not there.
bool ParsePasvReply(std::string_view text, std::array<int, 6>& numbers);
// The address (h1 in the lowest byte, the in-memory form of a network-order address) and the
// port (p1 * 256 + p2) of a PASV reply; false with both 0 when there are none.
bool ParsePasvAddress(std::string_view text, uint32_t& address, int32_t& port);

// "PORT h1,h2,h3,h4,p1,p2" for an address in the same form; no line end.
std::string FormatPortCommand(uint32_t address, int32_t port);

// The time of an MDTM reply ("213 20030102030405.123"): the code and any fraction dropped, the
// rest must be exactly 14 digits YYYYMMDDHHMMSS naming a valid date. False, with `date` marked
// invalid, otherwise.
bool ParseMdtmReply(std::string_view text, CDateTime& date);

// The size of a SIZE reply ("213 1234\r"): the decimal number behind the code, which must be all
// there is up to the line end (blanks around it aside); -1 when there is none, anything else
// follows it, or it does not fit in 63 bits.
int64_t ParseSizeReply(std::string_view text);

} // namespace tollaven
