#include "core/files/safe_local_path.h"

#include <vector>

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

std::string CleanSegment(std::string_view segment) {
    std::string out(segment);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    if (out.size() <= kMaxFileNameBytes)
        return out;
    size_t dot = out.rfind('.');
    size_t extensionLength = dot == std::string::npos ? 0 : out.size() - dot;
    if (extensionLength > kMaxKeptExtension || dot == 0)
        extensionLength = 0;
    std::string_view name(out);
    std::string_view extension = name.substr(name.size() - extensionLength);
    std::string_view stem = CutAtCharacter(name.substr(0, name.size() - extensionLength),
                                           kMaxFileNameBytes - extensionLength);
    std::string cut(stem);
    cut.append(extension);
    return cut;
}

} // namespace

std::string MakeSafeRelativePath(std::string_view urlPath) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= urlPath.size()) {
        size_t end = start;
        while (end < urlPath.size() && !IsPathSeparator(urlPath[end]))
            ++end;
        std::string_view segment = urlPath.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(CleanSegment(segment));
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : segments) {
        if (!out.empty())
            out.push_back('/');
        out.append(segment);
    }
    return out;
}

} // namespace tollaven
