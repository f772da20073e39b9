// Reads hostile registry files as the per-user registry does. Whatever is read must survive a
// save unchanged: the written text reads back to the same tree and writes the same text again.
// No key nests deeper than the limit, and however a file nests its keys, the text written is no
// more than a few times the size of the text read (a byte of text may become "xx," of hex).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry_text.h"

using tollaven::fuzzing::Require;

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

void CheckDepth(const tollaven::CRegistryTreeKey& key, size_t depth) {
    Require(depth <= tollaven::kMaxRegistryKeyDepth);
    for (const auto& [name, subkey] : key.GetSubkeys()) {
        Require(!name.empty() && name.size() <= tollaven::kMaxRegistryKeyNameLength);
        CheckDepth(*subkey, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tollaven::CRegistryTree tree;
    tollaven::CRegistryTextReport report;
    if (!tollaven::ParseRegistryText(text, kRoot, tree, &report)) {
        Require(!report.isRegistryText && tree.IsEmpty());
        return 0;
    }
    CheckDepth(tree.GetRoot(), 0);
    const std::string written = tollaven::FormatRegistryText(tree, kRoot);
    Require(written.size() <= 4 * size + 64);
    tollaven::CRegistryTree again;
    tollaven::CRegistryTextReport againReport;
    Require(tollaven::ParseRegistryText(written, kRoot, again, &againReport));
    Require(againReport.skippedLines == 0 && !againReport.cutOff);
    Require(tollaven::FormatRegistryText(again, kRoot) == written);
    return 0;
}
