// Include and exclude lists of arbitrary mask texts, split at arbitrary delimiters, and names
// matched against them. Every mask kept is non-empty, trimmed and free of the delimiters; the
// lists written out and read back hold the same masks; a name passes exactly when the rule of
// the two lists says so, mask by mask.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_mask_list.h"
#include "core/text/text_split.h"
#include "core/text/wildcard.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

namespace {

void CheckMasks(const std::vector<std::string>& masks, std::string_view delimiters) {
    for (const std::string& mask : masks) {
        Require(!mask.empty() && mask != "*.*");
        Require(tollaven::TrimWhiteSpace(mask) == mask);
        Require(mask.find_first_of(delimiters) == std::string::npos);
    }
}

bool MatchesAny(const std::vector<std::string>& masks, std::string_view name, bool caseSensitive) {
    for (const std::string& mask : masks) {
        if (tollaven::MatchWildcard(name, mask, caseSensitive))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const char delimiter = static_cast<char>(data[1]);
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view include = NextField(input);
    const std::string_view exclude = NextField(input);
    const std::string_view delimiters = NextField(input);
    const std::string_view name = input;
    const bool caseSensitive = (options & 1) != 0;

    tollaven::CFileMaskList list(include, exclude, delimiter);
    CheckMasks(list.GetIncludeMasks(), std::string_view(&delimiter, 1));
    CheckMasks(list.GetExcludeMasks(), std::string_view(&delimiter, 1));
    if (!delimiters.empty()) {
        list.SetIncludeText(include, delimiters);
        list.SetExcludeText(exclude, delimiters);
        CheckMasks(list.GetIncludeMasks(), delimiters);
        CheckMasks(list.GetExcludeMasks(), delimiters);
    }
    list.SetIncludeEnabled((options & 2) == 0);
    list.SetExcludeEnabled((options & 4) == 0);

    // Written with a delimiter that no mask holds, the lists read back the same.
    if (delimiter != '\0' && !tollaven::TrimWhiteSpace(std::string_view(&delimiter, 1)).empty()) {
        tollaven::CFileMaskList again;
        again.SetIncludeText(list.GetIncludeText(delimiter), std::string_view(&delimiter, 1));
        again.SetExcludeText(list.GetExcludeText(delimiter), std::string_view(&delimiter, 1));
        if (delimiters.empty() || delimiters.find(delimiter) != std::string_view::npos) {
            Require(again.GetIncludeMasks() == list.GetIncludeMasks());
            Require(again.GetExcludeMasks() == list.GetExcludeMasks());
        }
    }

    const std::string_view trimmed = tollaven::TrimWhiteSpace(name);
    const bool included = !list.IsIncludeEnabled() || list.GetIncludeMasks().empty() ||
                          MatchesAny(list.GetIncludeMasks(), trimmed, caseSensitive);
    const bool excluded =
        list.IsExcludeEnabled() && MatchesAny(list.GetExcludeMasks(), trimmed, caseSensitive);
    Require(list.Match(name, caseSensitive) == (included && !excluded));
    return 0;
}
