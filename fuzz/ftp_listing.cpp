// FTP folder listings of arbitrary content, read from every starting layout: the first byte picks
// the receiver's layout (its value modulo 9), the rest is the listing. Every entry must name a
// piece of one line of the input (a copy only where the size-first layout, which may be settling
// the layout with that line, removes '*'), never "." or "..", never with a '/' or '\' that would
// take it out of the listed folder, with a kind of 0 to 3 and a flag of 0 or 1; the first 20
// bytes also go through the DOS date reader.
#include "net/ftp/ftp_listing.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

namespace {

bool Inside(std::string_view piece, std::string_view text) {
    return piece.data() >= text.data() && piece.data() + piece.size() <= text.data() + text.size();
}

class CCheckingReceiver : public tollaven::IFtpListingReceiver {
public:
    explicit CCheckingReceiver(std::string_view text) : m_text(text) {}

    void AddEntry(std::string_view name, std::string_view attributes, uint64_t, int32_t flag,
                  const tollaven::CDateTime&, int32_t kind, std::string_view trailing) override {
        Require(!name.empty() && name != "." && name != "..");
        Require(name.find_first_of(std::string_view("/\\\r\n\0", 5)) == std::string_view::npos);
        Require(name.size() <= tollaven::kMaxFtpListingLineLength);
        if (Inside(name, m_text))
            Require(name.find('\n') == std::string_view::npos);
        else
            Require((GetListingFormat() == tollaven::kFtpListingSizeFirst ||
                     GetListingFormat() == tollaven::kFtpListingUnknown) &&
                    name.find('*') == std::string_view::npos);
        for (std::string_view piece : {attributes, trailing})
            Require(piece.empty() ||
                    (Inside(piece, m_text) && piece.find('\n') == std::string_view::npos));
        Require(kind >= tollaven::kFtpEntryUnknown && kind <= tollaven::kFtpEntryLink);
        Require(flag == 0 || flag == 1);
    }

private:
    std::string_view m_text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CCheckingReceiver receiver(text);
    receiver.SetListingFormat(data[0] % 9);
    const int32_t before = receiver.GetListingFormat();
    tollaven::ParseFtpListing(receiver, text, nullptr,
                              tollaven::CDateTime::FromParts(2026, 1, 10, 12, 0, 0));
    Require(before == 0 || receiver.GetListingFormat() == before);
    Require(receiver.GetListingFormat() >= 0 && receiver.GetListingFormat() <= 8);
    tollaven::CDateTime time;
    if (tollaven::ParseDosDateTime(text.substr(0, 20), time))
        Require(time.IsValid());
    return 0;
}
