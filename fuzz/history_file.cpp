// A history file from arbitrary bytes, loaded from the disk. A file without its end tag is
// refused but keeps the entries read before the cut; every entry is trimmed and not empty, and
// the list saved again is a whole file that loads back to the same entries.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_system.h"
#include "core/text/string_sinks.h"
#include "core/text/text_split.h"
#include "fuzz/fuzz_support.h"
#include "links/history/history_list.h"

using tollaven::CHistoryList;
using tollaven::CStringArraySink;
using tollaven::fuzzing::Require;

namespace {

std::vector<std::string> Entries(const CHistoryList& list) {
    std::vector<std::string> entries;
    CStringArraySink sink(entries);
    list.Enumerate(sink);
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        tollaven::GetTempFolder() + "/tollaven-history-fuzz-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CHistoryList list;
    list.LoadFromPath(path, tollaven::kAddressHistoryAttribute);
    const std::vector<std::string> entries = Entries(list);
    for (const std::string& entry : entries)
        Require(!entry.empty() && tollaven::TrimWhiteSpace(entry) == entry);
    Require(list.SaveToPath(path, tollaven::kAddressHistoryAttribute));
    CHistoryList again;
    Require(again.LoadFromPath(path, tollaven::kAddressHistoryAttribute));
    ::unlink(path.c_str());
    Require(Entries(again) == entries);
    return 0;
}
