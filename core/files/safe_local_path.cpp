#include "core/files/safe_local_path.h"

#include "core/files/local_path.h"

namespace tollaven {
namespace {

// Longer "extensions" are just part of a long name and are cut with it.
constexpr size_t kMaxKeptExtension = 32;

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && IsUtf8Continuation(text[end]))
        --end;
    // Bytes that are not UTF-8 at all are cut where the limit falls.
    return text.substr(0, end == 0 ? limit : end);
}

// Appends the segment with its control characters made '_', cut to kMaxFileNameBytes (keeping
// a short extension) when it is longer.
void AppendCleanSegment(std::string& out, std::string_view segment) {
    const size_t start = out.size();
    out.append(segment);
    for (size_t i = start; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte < 0x20 || byte == 0x7F)
            out[i] = '_';
    }
    if (segment.size() <= kMaxFileNameBytes)
        return;
    const std::string name = out.substr(start);
    size_t dot = name.rfind('.');
    size_t extensionLength = dot == std::string::npos ? 0 : name.size() - dot;
    if (extensionLength > kMaxKeptExtension || dot == 0)
        extensionLength = 0;
    const std::string_view whole(name);
    const std::string_view extension = whole.substr(whole.size() - extensionLength);
    const std::string_view stem = CutAtCharacter(whole.substr(0, whole.size() - extensionLength),
                                                 kMaxFileNameBytes - extensionLength);
    out.resize(start);
    out.append(stem);
    out.append(extension);
}

} // namespace

std::string MakeSafeRelativePath(std::string_view urlPath) {
    // Built in place: a clean segment holds no separator, so ".." drops what follows the last
    // one.
    std::string out;
    out.reserve(urlPath.size());
    size_t start = 0;
    while (start <= urlPath.size()) {
        size_t end = start;
        while (end < urlPath.size() && !IsPathSeparator(urlPath[end]))
            ++end;
        std::string_view segment = urlPath.substr(start, end - start);
        if (segment == "..") {
            const size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (!segment.empty() && segment != ".") {
            if (!out.empty())
                out.push_back('/');
            AppendCleanSegment(out, segment);
        }
        start = end + 1;
    }
    return out;
}

} // namespace tollaven
