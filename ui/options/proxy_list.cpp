/*
 * Converts between the single text kept in the settings and a vector of mappings. ReadProxyList
 * cuts the text at ';' and then at the arrow, and decodes an address only after both cuts, so an
 * encoded character cannot act as a separator. WriteProxyList encodes each address before it adds
 * its own arrow and ';'. Encoding and decoding have to cover the same three characters, or a list
 * would not come back as it was written.
 */
#include "ui/options/proxy_list.h"

#include "core/text/text_split.h"
#include "core/url/url_scheme.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

constexpr std::string_view kArrow = "->";
// The character an escape at `at` stands for, or 0 when it is none of ours.
char DecodedAt(std::string_view text, size_t at) {
    // Both digits must be present: in "a%3" the '%' at index 1 fails, since 1 + 2 >= 3, and stays
    // literal.
    if (at + 2 >= text.size() || text[at] != '%')
        return 0;
    const char high = text[at + 1];
    const char low = static_cast<char>(text[at + 2] | 0x20); // lower-case a hex letter
    if (high == '2' && low == '5')
        return '%';
    if (high == '3' && low == 'b')
        return ';';
    if (high == '3' && low == 'e')
        return '>';
    return 0;
}

} // namespace

bool IsProxiedProtocol(int32_t scheme) {
    return scheme == kSchemeHttp || scheme == kSchemeHttps || scheme == kSchemeFtp;
}

std::string EncodeProxyListAddress(std::string_view address) {
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        if (c == '%')
            out += "%25";
        else if (c == ';')
            out += "%3B";
        else if (c == '>')
            out += "%3E";
        else
            out += c;
    }
    return out;
}

std::string DecodeProxyListAddress(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char decoded = DecodedAt(text, i);
        if (decoded != 0) {
            out += decoded;
            // Passes the two digits; the loop's own step passes the '%'. Decoded output is not
            // scanned again, so "%253B" gives "%3B" and not ';'.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<SProxyMapping> ReadProxyList(std::string_view text) {
    std::vector<SProxyMapping> mappings;
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view piece = TrimWhiteSpace(text.substr(0, end));
        // A last piece without a closing ';' is still read; the text then becomes empty, which
        // ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t arrow = piece.find(kArrow);
        if (arrow == std::string_view::npos)
            continue;
        const EUrlScheme protocol = FindUrlSchemeByName(TrimWhiteSpace(piece.substr(0, arrow)));
        if (!IsProxiedProtocol(protocol))
            continue;
        std::string address =
            DecodeProxyListAddress(TrimWhiteSpace(piece.substr(arrow + kArrow.size())));
        CRemoteResource parsed;
        if (address.empty() || !parsed.SetUrl(address))
            continue;
        mappings.push_back({protocol, std::move(address)});
    }
    return mappings;
}

std::string WriteProxyList(const std::vector<SProxyMapping>& mappings) {
    std::string text;
    for (const SProxyMapping& mapping : mappings) {
        const CUrlSchemeRow* row = GetUrlSchemeRow(mapping.protocol);
        text += row != nullptr ? row->name : std::string_view();
        text += kArrow;
        text += EncodeProxyListAddress(mapping.address);
        text += ';';
    }
    return text;
}

} // namespace tollaven
