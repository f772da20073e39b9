#pragma once
// What an HTTP answer says about the resource, written into the request's properties: type,
// coding, location, size, modification time, entity tag, link type and when it was learned. The
// same evaluation gives the body reader the body length and, for a 206 answer, the byte range.
//
// The header field names through which the session reads every answer are here too, each with
// its colon, so that every reader names a field the same way.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class CByteBuffer;
class CHeadFields;
class CRemoteResource;

constexpr std::string_view kHeaderContentLength = "Content-Length:";
constexpr std::string_view kHeaderContentType = "Content-Type:";
constexpr std::string_view kHeaderContentEncoding = "Content-Encoding:";
constexpr std::string_view kHeaderContentLocation = "Content-Location:";
constexpr std::string_view kHeaderTransferEncoding = "Transfer-Encoding:";
constexpr std::string_view kHeaderLocation = "Location:";
constexpr std::string_view kHeaderContentRange = "Content-Range:";
constexpr std::string_view kHeaderConnection = "Connection:";
constexpr std::string_view kHeaderProxyConnection = "Proxy-Connection:";
constexpr std::string_view kHeaderLastModified = "Last-Modified:";
constexpr std::string_view kHeaderSetCookie = "Set-Cookie:";
constexpr std::string_view kHeaderKeepAlive = "Keep-Alive:";
constexpr std::string_view kHeaderETag = "ETag:";
constexpr std::string_view kHeaderWwwAuthenticate = "WWW-Authenticate:";

// A field value with every run of control characters (the line break and indent of a folded
// field, a NUL) turned into one blank, and white space trimmed at both ends, so that nothing a
// server sends can split a log line, a label or a later request.
std::string CleanHeaderValue(std::string_view value);
// The first value of the field `name` in the head, cleaned; "" when the field is absent.
std::string GetHeaderText(const CByteBuffer& head, std::string_view name);
std::string GetHeaderText(const CHeadFields& fields, std::string_view name);
// Whether the body is framed in chunks: "chunked" is the last coding of "Transfer-Encoding:"
// (RFC 9112), any letter case.
bool IsChunkedBody(const CByteBuffer& head);
bool IsChunkedBody(const CHeadFields& fields);
// The result of an answer that failed with `status`: 4xx, 5xx, or any other HTTP error.
int32_t GetHttpErrorResult(int32_t status);

// GetContentLength: the head has a "Content-Length:" that frames no body.
constexpr int64_t kInvalidContentLength = -2;
// The body length that "Content-Length:" announces: -1 when the field is absent, else digits
// alone that fit 63 bits; every field and every item of a comma list must give the same number.
// Anything else (a sign, an empty value, an overflow, lengths that disagree) gives
// kInvalidContentLength: the end of such a body cannot be known.
int64_t GetContentLength(const CByteBuffer& head);
int64_t GetContentLength(const CHeadFields& fields);

// The outputs of an evaluation. A field that the answer does not give keeps the value below.
struct SResponseBodyFacts {
    int64_t bodyLength = -1;    // "Content-Length:", -1 when absent or no number
    int64_t rangeStart = 0;     // 206 only: the first byte of the range
    int64_t rangeEnd = -1;      // 206 only: the last byte of the range
    int64_t total = -1;         // the size of the whole resource, -1 when it cannot be told
    bool lengthInvalid = false; // "Content-Length:" is there but frames no body
};

// Under the request's lock, so the user interface never sees half of an answer: property 610
// becomes the local time now; 600, 601, 602, 603, 604, 605, 608 and 609 are removed, and for a
// 2xx answer set again from its head (the type, the coding, the content location resolved
// against the request's address, the size, the modification time as local time, the link type,
// whether the size is known and the entity tag without "W/"). A request with property 57 gets
// the raw head written into that file. Returns 0, or kResultProtocolError for a 206 answer
// without a usable "Content-Range:", whose length disagrees with the range, or that is encoded
// (but for "application/x-tar"); the size, time and link type then stay removed and no head
// file is written.
int32_t EvaluateResponseHeaders(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                                SResponseBodyFacts& facts);
// The same with the head's fields already indexed.
int32_t EvaluateResponseHeaders(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                                const CHeadFields& fields, SResponseBodyFacts& facts);
// The same when the caller has no use for the body facts (a HEAD request).
int32_t EvaluateResponseHeadersOnly(int32_t status, CRemoteResource& request,
                                    const CByteBuffer& head);

} // namespace tollaven
