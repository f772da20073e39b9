#include "net/http/http_metadata.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/files/file_stream.h"
#include "core/text/date_text.h"
#include "core/text/text_split.h"
#include "core/url/file_kind.h"
#include "core/url/url_resolve.h"
#include "net/http/http_head_fields.h"
#include "net/http/http_reply_head.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/date_time.h"

namespace tollaven {
namespace {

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

// Calls `take` with each item of a comma list, trimmed, while it returns true (an empty item
// behind the last comma is no item); false when `take` stopped it.
template <typename Take>
bool ForEachListItem(std::string_view list, Take take) {
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string_view item =
            list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (comma == std::string_view::npos && item.empty())
            return true;
        if (!take(TrimWhiteSpace(item)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
    return true;
}

bool IsControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsCleanValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), IsControl);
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
    return FormatFixedTime(time.UtcToLocal());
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

// The value of a field as GetHeaderText gives it: a view into the head when the value is clean,
// as nearly every value is, and into `storage` otherwise.
std::string_view ViewHeaderText(const CHeadFields& fields, std::string_view name,
                                std::string& storage) {
    std::string_view raw;
    if (!fields.FindValue(name, raw))
        return {};
    const std::string_view trimmed = TrimWhiteSpace(raw);
    if (IsCleanValue(trimmed))
        return trimmed;
    storage = CleanHeaderValue(raw);
    return storage;
}

// What a 2xx answer's head says of the resource, read before the request's lock is taken: that
// lock is shared by every task, and parsing under it would keep the other transfers waiting.
// The texts are views into the head or into the storage here, so the facts stay where they are
// read.
struct SHeadFacts {
    SHeadFacts() = default;
    SHeadFacts(const SHeadFacts&) = delete;
    SHeadFacts& operator=(const SHeadFacts&) = delete;

    std::string_view contentType;
    std::string_view coding;
    std::string contentLocation;
    bool hasContentLocation = false;
    std::string_view entityTag;
    std::string remoteTime;
    int32_t linkType = 0;
    bool rangeReadable = true;
    std::array<std::string, 3> storage;
};

void ReadHeadFacts(int32_t status, const CRemoteResource& request, const CHeadFields& fields,
                   SHeadFacts& read, SResponseBodyFacts& facts) {
    read.contentType = ViewHeaderText(fields, kHeaderContentType, read.storage[0]);
    read.coding = ViewHeaderText(fields, kHeaderContentEncoding, read.storage[1]);
    const std::string location = GetHeaderText(fields, kHeaderContentLocation);
    read.hasContentLocation = !location.empty();
    if (read.hasContentLocation)
        read.contentLocation = ResolveUrl(request.GetUrl(true, true, false), location, false);
    read.entityTag = StripWeakPrefix(ViewHeaderText(fields, kHeaderETag, read.storage[2]));

    facts = SResponseBodyFacts();
    const int64_t length = GetContentLength(fields);
    facts.lengthInvalid = length == kInvalidContentLength;
    if (length >= 0)
        facts.bodyLength = length;
    if (status == 206) {
        read.rangeReadable = ReadByteRange(GetHeaderText(fields, kHeaderContentRange),
                                           read.contentType, read.coding, facts);
    } else if (read.coding.empty() || EqualsNoCase(read.contentType, kTarType)) {
        facts.total = facts.bodyLength;
    }

    const std::string path = request.GetRequestPath();
    read.linkType = GetFileKind(read.contentType, path);
    if (read.contentType.empty() && !path.empty() && path.back() == '/')
        read.linkType = kLinkTypeHtml;
    std::string modified;
    read.remoteTime = ReadLastModified(ViewHeaderText(fields, kHeaderLastModified, modified));
}

int32_t Evaluate(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                 const CHeadFields& fields, SResponseBodyFacts& facts) {
    const std::string infoTime = FormatFixedTimeNow();
    const bool success = status / 100 == 2;
    SHeadFacts read;
    if (success)
        ReadHeadFacts(status, request, fields, read, facts);
    {
        // Every change in one hold of the lock, so that nobody sees half an answer.
        CRequestLock::CLockScope lock(request);
        request.SetText(kPropInfoTime, infoTime);
        for (uint16_t id : kEvaluatedProperties)
            request.Remove(id);
        if (!success)
            return kResultOk;
        request.SetText(kPropContentType, read.contentType);
        request.SetText(kPropContentEncoding, read.coding);
        if (read.hasContentLocation)
            request.SetText(kPropContentLocation, read.contentLocation);
        request.SetText(kPropEntityTag, read.entityTag);
        if (!read.rangeReadable)
            return kResultProtocolError;
        // An encoded body's length says nothing of the resource's size.
        request.SetInt64(kPropRemoteSize, facts.total);
        request.SetInt(kPropSizeKnown, facts.total != -1 ? 1 : 0);
        request.SetInt(kPropLinkType, read.linkType);
        if (!read.remoteTime.empty())
            request.SetText(kPropRemoteTime, read.remoteTime);
    }

    std::string headFile;
    request.GetText(kPropHeadFile, headFile);
    if (!headFile.empty())
        WriteHeadFile(headFile, head);
    return kResultOk;
}

} // namespace

std::string CleanHeaderValue(std::string_view raw) {
    // Nearly every value is clean already, but for the line end or blanks around it, which
    // trimming removes as the replacement by blanks would.
    const std::string_view trimmed = TrimWhiteSpace(raw);
    if (IsCleanValue(trimmed))
        return std::string(trimmed);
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
    return GetHeaderText(CHeadFields(head), name);
}

std::string GetHeaderText(const CHeadFields& fields, std::string_view name) {
    std::string_view raw;
    if (!fields.FindValue(name, raw))
        return {};
    return CleanHeaderValue(raw);
}

int64_t GetContentLength(const CByteBuffer& head) {
    return GetContentLength(CHeadFields(head));
}

int64_t GetContentLength(const CHeadFields& fields) {
    int64_t length = -1;
    bool invalid = false;
    fields.ForEachValue(kHeaderContentLength, [&](std::string_view value) {
        bool numbered = false;
        const bool read = ForEachListItem(value, [&](std::string_view item) {
            // A list may hold empty items; only digits frame a body, and from_chars alone
            // would take a minus sign.
            if (item.empty())
                return true;
            int64_t number = -1;
            const char* end = item.data() + item.size();
            const auto [stop, error] = std::from_chars(item.data(), end, number);
            if (!IsAsciiDigit(item.front()) || stop != end || error != std::errc() ||
                (length != -1 && number != length))
                return false;
            length = number;
            numbered = true;
            return true;
        });
        invalid = !read || !numbered;
        return !invalid;
    });
    return invalid ? kInvalidContentLength : length;
}

// A body framed in chunks and taken as plain bytes would land in the file with its framing.
bool IsChunkedBody(const CByteBuffer& head) {
    return IsChunkedBody(CHeadFields(head));
}

bool IsChunkedBody(const CHeadFields& fields) {
    const std::string codings = GetHeaderText(fields, kHeaderTransferEncoding);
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
    return Evaluate(status, request, head, CHeadFields(head), facts);
}

int32_t EvaluateResponseHeaders(int32_t status, CRemoteResource& request, const CByteBuffer& head,
                                const CHeadFields& fields, SResponseBodyFacts& facts) {
    return Evaluate(status, request, head, fields, facts);
}

int32_t EvaluateResponseHeadersOnly(int32_t status, CRemoteResource& request,
                                    const CByteBuffer& head) {
    SResponseBodyFacts facts;
    return Evaluate(status, request, head, CHeadFields(head), facts);
}

} // namespace tollaven
