#pragma once
// Reading an HTTP response head: taking it off the received bytes, its status line, its field
// values and the "Content-Range" form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/byte_buffer.h"

namespace tollaven {

// The longest response head taken, blank line included. A server that sends more without a
// blank line is not speaking HTTP; the session fails with kResultProtocolError.
constexpr int32_t kMaxResponseHeadBytes = 65536;
// SplitResponseHead: no blank line within kMaxResponseHeadBytes (or no memory for the head).
constexpr int kHeadTooLong = -2;

// Whether the bytes at the buffer's read position equal `text`, ASCII letters compared without
// regard to case; false when fewer bytes remain. An empty text matches.
bool MatchAtNoCase(const CByteBuffer& buffer, std::string_view text);

// Takes the head (status line and fields up to and including the first "\r\n\r\n") off the
// front of `received` into `head`, followed by a zero byte that the head's length counts. The
// body bytes behind it move to the front and the read position becomes 0. A 206 answer whose
// head has no Content-Range but whose next line starts with "Content-Range:" gets that line
// (up to the next blank line) joined into the head, for servers that send it after the blank
// line. Returns 1 when a head was taken; 0 while the blank line (or the joined line) has not
// arrived, with `received` unchanged; kHeadTooLong when the head passes the limit, with
// `received` unchanged. `head` is emptied in every case. Without `joinLateRange` the head is
// taken as it stands: for a caller that knows no range line is coming.
int SplitResponseHead(CByteBuffer& received, CByteBuffer& head, bool joinLateRange = true);
// Whether SplitResponseHead waits only because a 206 head without its range may still be
// followed by the "Content-Range:" line: nothing, or only the start of that name, follows it.
bool IsLateRangeAwaited(const CByteBuffer& received);

// "HTTP/1.1 200 OK\r\n": the version ("1.1") and the status text ("200 OK"). The head must
// start with "HTTP/", and the first line hold a blank followed by three digits. Both outputs
// are emptied first; false when the line has not that form.
bool ParseHttpStatusLine(const CByteBuffer& head, std::string& version, std::string& status);

// Appends the value of every field of the head named `name` (given with its colon,
// "Set-Cookie:", any letter case) in order, trimmed of white space at both ends. A folded field
// (continued on lines that start with a blank or tab) keeps its inner line breaks. Only fields
// at a line start before the end of the head's blank line count. Returns the number appended;
// 0 when the head has no blank line.
int GetHeaderValues(const CByteBuffer& head, std::string_view name,
                    std::vector<std::string>& values);
// The first such value; false, with `value` unchanged, when the field is absent.
bool GetHeaderValue(const CByteBuffer& head, std::string_view name, std::string& value);

// "bytes first-last/total" (at least 10 characters, "bytes " in any letter case): the three
// numbers, each -1 when its text is no number ("*"). False when the value has not that form.
bool ParseByteRanges(std::string_view value, int64_t& first, int64_t& last, int64_t& total);

} // namespace tollaven
