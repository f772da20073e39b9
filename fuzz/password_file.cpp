// Hostile password files. The input is enciphered with the file key first, so that the text
// reaches the line reader; a first byte of 'R' hands the rest over raw instead, so that
// deciphered garbage is read too. A file that is refused leaves the store empty, but for one cut
// short, which keeps its whole lines before the cut; a file that is read gives a store whose
// every entry writes and reads back the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/auth/password_store.h"
#include "net/auth/stored_password_codec.h"

using tollaven::fuzzing::Require;

namespace {

struct SCollector : tollaven::IPasswordVisitor {
    void VisitPassword(const std::string& key, const std::string& password) override {
        Require(!key.empty() &&
                key.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string::npos);
        Require(tollaven::DecodeStoredPassword(tollaven::EncodeStoredPassword(password)) ==
                password);
        ++count;
    }
    size_t count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> file;
    if (!input.empty() && input.front() == 'R') {
        input.remove_prefix(1);
        file.assign(input.begin(), input.end());
    } else {
        file = tollaven::EncipherPasswordText(input, "");
    }
    tollaven::CPasswordStore store;
    bool undecipherable = false;
    const int32_t read = store.ReadEnciphered(std::move(file), "", &undecipherable);
    SCollector collector;
    store.Enumerate(collector);
    Require(read == 1 || collector.count == 0 || store.WasLastReadCutShort());
    Require(read == 0 || (!undecipherable && !store.WasLastReadCutShort()));
    return 0;
}
