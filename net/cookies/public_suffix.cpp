#include "net/cookies/public_suffix.h"

#include <libpsl.h>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// The list is read once and kept for the process's life: the system's copy, which the
// distribution keeps current, else the one built into the library.
const psl_ctx_t* SuffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return list;
}

} // namespace

bool IsAddressHost(std::string_view host) {
    for (char c : host) {
        if (!IsAsciiDigit(c) && c != '.')
            return false;
    }
    return true;
}

bool IsPublicSuffix(std::string_view domain) {
    const psl_ctx_t* list = SuffixList();
    if (list == nullptr || domain.empty() || IsAddressHost(domain))
        return false;
    return psl_is_public_suffix(list, std::string(domain).c_str()) != 0;
}

std::string GetRegistrableDomain(std::string_view domain) {
    const psl_ctx_t* list = SuffixList();
    if (list == nullptr || domain.empty() || IsAddressHost(domain))
        return std::string(domain);
    const std::string text(domain);
    const char* registrable = psl_registrable_domain(list, text.c_str());
    // psl_registrable_domain answers with a part of the text it was given.
    return registrable != nullptr ? std::string(registrable) : text;
}

} // namespace tollaven
