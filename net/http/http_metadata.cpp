#include "net/http/http_metadata.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/files/file_stream.h"
#include "core/text/date_text.h"
#include "core/text/text_split.h"
#include "core/url/file_kind.h"
#include "core/url/url_resolve.h"
#include "net/http/http_reply_head.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/date_time.h"

namespace tollaven {
namespace {

constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";
constexpr std::string_view kTarType = "application/x-tar";

// Names the request's lock, which the property map keeps to its own kind, so that the whole
// evaluation can hold it.
struct CRequestLock : CRemoteResource {
    using CPropertyMap::CLockScope;
};

constexpr uint16_t kEvaluatedProperties[] = {
    kPropContentType, kPropContentEncoding, kPropContentLocation, kPropEntityTag,
    kPropRemoteSize,  kPropSizeKnown,       kPropLinkType,        kPropRemoteTime,
};

bool IsControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A server's time, stored as the local time of that date (daylight saving of that date, not
// of today). Empty when the text is no date.
std::string ReadLastModified(std::string_view value) {
    size_t comma = value.find(',');
    if (comma != std::string_view::npos)
        value.remove_prefix(comma + 1);
    CDateTime time;
    if (!ParseDateText(TrimWhiteSpace(value), time))
        return {};
    return time.UtcToLocal().Format(kTimeFormat);
}

std::string_view StripWeakPrefix(std::string_view tag) {
    if (StartsWithNoCase(tag, "W/"))
        tag.remove_prefix(2);
    return tag;
}

void WriteHeadFile(const std::string& path, const CByteBuffer& head) {
    CFileStream file;
    if (!file.Open(path, kFileStreamWrite, 0))
        return;
    file.Write(head.GetData(), head.GetLength());
    file.Close();
}

// Steps for a 206 answer: the range must be readable, match the body length and be unencoded
// (a tar archive that a server marks as gzip is still a plain range of the file).
bool ReadByteRange(std::string_view contentRange, std::string_view contentType,
                   std::string_view coding, SResponseBodyFacts& facts) {
    int64_t first = -1;
    int64_t last = -1;
    int64_t total = -1;
    if (!ParseByteRanges(contentRange, first, last, total) || first < 0 || last < first)
        return false;
    facts.rangeStart = first;
    facts.rangeEnd = last;
    facts.total = total;
    // Compared without adding 1 to `last`, which a hostile range may set to the largest number.
    if (facts.bodyLength - 1 != last - first)
        return false;
    return coding.empty() || EqualsNoCase(contentType, kTarType);
}

int32_t Evaluate(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                 SResponseBodyFacts& facts) {
    CRequestLock::CLockScope lock(request);
    request.SetText(kPropInfoTime, CDateTime::NowLocal().Format(kTimeFormat));
    for (uint16_t id : kEvaluatedProperties)
        request.Remove(id);
    if (status / 100 != 2)
        return kResultOk;

    const std::string contentType = GetHeaderText(head, kHeaderContentType);
    const std::string coding = GetHeaderText(head, kHeaderContentEncoding);
    const std::string location = GetHeaderText(head, kHeaderContentLocation);
    request.SetText(kPropContentType, contentType);
    request.SetText(kPropContentEncoding, coding);
    if (!location.empty())
        request.SetText(kPropContentLocation,
                        ResolveUrl(request.GetUrl(true, true, false), location, false));
    request.SetText(kPropEntityTag, StripWeakPrefix(GetHeaderText(head, kHeaderETag)));

    facts = SResponseBodyFacts();
    const int64_t length = GetContentLength(head);
    facts.lengthInvalid = length == kInvalidContentLength;
    if (length >= 0)
        facts.bodyLength = length;
    if (status == 206) {
        if (!ReadByteRange(GetHeaderText(head, kHeaderContentRange), contentType, coding, facts))
            return kResultProtocolError;
    } else if (coding.empty() || EqualsNoCase(contentType, kTarType)) {
        facts.total = facts.bodyLength;
    }
    // An encoded body's length says nothing of the resource's size.
    request.SetInt64(kPropRemoteSize, facts.total);
    request.SetInt(kPropSizeKnown, facts.total != -1 ? 1 : 0);

    const std::string path = request.GetRequestPath();
    int32_t kind = GetFileKind(contentType, path);
    if (contentType.empty() && !path.empty() && path.back() == '/')
        kind = kLinkTypeHtml;
    request.SetInt(kPropLinkType, kind);

    const std::string modified = ReadLastModified(GetHeaderText(head, kHeaderLastModified));
    if (!modified.empty())
        request.SetText(kPropRemoteTime, modified);

    std::string headFile;
    request.GetText(kPropHeadFile, headFile);
    if (!headFile.empty())
        WriteHeadFile(headFile, head);
    return kResultOk;
}

} // namespace

std::string CleanHeaderValue(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    bool afterControl = false;
    for (char c : raw) {
        if (IsControl(c)) {
            // A fold (line break and the indent behind it) reads as one blank.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            text.push_back(' ');
            afterControl = true;
        } else if (!(afterControl && c == ' ')) {
            text.push_back(c);
            afterControl = false;
        }
    }
    return std::string(TrimWhiteSpace(text));
}

std::string GetHeaderText(const CByteBuffer& head, std::string_view name) {
    std::string raw;
    if (!GetHeaderValue(head, name, raw))
        return {};
    return CleanHeaderValue(raw);
}

int64_t GetContentLength(const CByteBuffer& head) {
    std::vector<std::string> values;
    GetHeaderValues(head, kHeaderContentLength, values);
    int64_t length = -1;
    std::vector<std::string> items;
    for (const std::string& value : values) {
        SplitText(value, items, ',', true);
        bool numbered = false;
        for (const std::string& item : items) {
            // A list may hold empty items; only digits frame a body, and from_chars alone
            // would take a minus sign.
            if (item.empty())
                continue;
            int64_t number = -1;
            const char* end = item.data() + item.size();
            const auto [stop, error] = std::from_chars(item.data(), end, number);
            if (!IsAsciiDigit(item.front()) || stop != end || error != std::errc() ||
                (length != -1 && number != length))
                return kInvalidContentLength;
            length = number;
            numbered = true;
        }
        if (!numbered)
            return kInvalidContentLength;
    }
    return length;
}

// A body framed in chunks and taken as plain bytes would land in the file with its framing.
bool IsChunkedBody(const CByteBuffer& head) {
    const std::string codings = GetHeaderText(head, kHeaderTransferEncoding);
    const size_t comma = codings.rfind(',');
    std::string_view last(codings);
    if (comma != std::string::npos)
        last.remove_prefix(comma + 1);
    return EqualsNoCase(TrimWhiteSpace(last), "chunked");
}

int32_t GetHttpErrorResult(int32_t status) {
    switch (status / 100) {
    case 4:
        return kResultHttp4xx;
    case 5:
        return kResultHttp5xx;
    default:
        return kResultHttpError;
    }
}

int32_t EvaluateResponseHeaders(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                                SResponseBodyFacts& facts) {
    return Evaluate(status, request, head, facts);
}

int32_t EvaluateResponseHeadersOnly(int32_t status, CRemoteResource& request,
                                    const CByteBuffer& head) {
    SResponseBodyFacts facts;
    return Evaluate(status, request, head, facts);
}

} // namespace tollaven
