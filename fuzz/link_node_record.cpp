// Link node records from arbitrary bytes: a refused record leaves the node as it was, an
// accepted one makes no more nodes than the input can hold, and what is written back reads
// back to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "platform/kernel/archive.h"

using tollaven::fuzzing::Require;

namespace {

// The smallest record the reader accepts.
constexpr size_t kMinRecordBytes = 89;

std::string Write(tollaven::CLinkItem* item) {
    std::string bytes;
    tollaven::CArchiveWriter writer(bytes);
    item->Serialize(&writer, nullptr);
    return bytes;
}

// Reads `bytes` into a new node of `site`; null after a refusal.
tollaven::CLinkItem* Read(tollaven::CSiteItem* site, std::string_view bytes) {
    auto* item = new tollaven::CLinkItem(site, false);
    tollaven::CArchiveReader reader(bytes);
    try {
        item->Serialize(nullptr, &reader);
    } catch (const tollaven::CArchiveException&) {
        Require(item->GetChildCount() == 0 && item->GetStatus() == 0 && item->GetName().empty());
        item->Release();
        return nullptr;
    }
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* site = new tollaven::CSiteItem();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (tollaven::CLinkItem* item = Read(site, input)) {
        const size_t nodes = static_cast<size_t>(item->GetDescendantCount()) + 1;
        Require(nodes <= size / kMinRecordBytes);
        const std::string written = Write(item);
        tollaven::CLinkItem* again = Read(site, written);
        Require(again != nullptr);
        Require(Write(again) == written);
        again->Release();
        item->Release();
    }
    site->Release();
    return 0;
}
