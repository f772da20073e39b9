// What the walk makes of a fetched file: the sniffing that decides it is a page (or an XML
// document) though it came as text or another type, and the reader it goes to (page, FTP
// listing, Internet shortcut, help project or link list), as the walk's parse threads run them.
//
// Input: one byte of the job's options (fuzz/link_fuzz_support.h), one byte that picks the
// node's type (low nibble) and the extension of its address (high nibble), then the file.
// Invariants: a file is read as a page, a listing or a link file or not at all; only a sniffed
// type turns into a page, and only on a head that shows one; every node its links make passes
// the collector's checks.
#include "links/walk/walk_content.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/link_type.h"
#include "fuzz/link_fuzz_support.h"

namespace {

using namespace tollaven;
using fuzzing::Require;

constexpr int32_t kTypes[] = {kLinkTypeUnknown, kLinkTypeText,    kLinkTypeHtml,   kLinkTypeUrlList,
                              kLinkTypeFile,    kLinkTypeImage,   kLinkTypeAudio,  kLinkTypeVideo,
                              kLinkTypeArchive, kLinkTypeFtpList, kLinkTypeFtpLink};
constexpr const char* kExtensions[] = {".url", ".hhp", ".txt", ".html", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t type = kTypes[(data[1] & 15) % std::size(kTypes)];
    const std::string address =
        std::string("http://example.test/dir/links") + kExtensions[(data[1] >> 4) % 5];
    fuzzing::CLinkFuzzPage page(address, data[0]);
    page.Page()->SetType(type);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    bool retype = false;
    const int32_t readType = SniffReadType(type, text.substr(0, kContentSniffBytes), retype);
    Require(readType == 0 || readType == kLinkTypeHtml || readType == kLinkTypeFtpList ||
            readType == kLinkTypeUrlList);
    Require(readType == 0 || readType == type ||
            (IsSniffedType(type) && readType == kLinkTypeHtml));
    Require(!retype || readType == kLinkTypeHtml);
    if (readType == 0)
        return 0;
    CLinkCollector collector(nullptr, page.Page(), nullptr);
    ReadContentLinks(text, readType, address, *page.Page(), collector, nullptr);
    page.CheckResults(collector);
    return 0;
}
