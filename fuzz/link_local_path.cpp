// Local files of link nodes from arbitrary addresses and job options: every file a remote
// primary reserves lies strictly inside the job's folders, made of plain names a file system
// takes, and no two primaries get the same file.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/safe_local_path.h"
#include "core/settings/app_settings.h"
#include "core/settings/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"

using tollaven::fuzzing::Require;

namespace {

// The download folder, the cache folder and the absolute destinations set below all start with
// this prefix, so one check covers them.
constexpr std::string_view kRoot = "/nonexistent-tollaven-fuzz";

// The next field of the input, up to a zero byte.
std::string_view NextField(std::string_view& input) {
    const size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    // Without a zero byte the field is all that remains and the view ends up empty. "a\0b" gives
    // "a" and leaves "b"; two zero bytes in a row give an empty field.
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

void RequireSafelyInsideRoot(const std::string& path) {
    // The slash test turns down a sibling folder whose name merely begins with the root's, and the
    // size test turns down the root itself.
    Require(path.size() > kRoot.size() + 1 && path.starts_with(kRoot) && path[kRoot.size()] == '/');
    // Checks the path part by part: "dest/a.html" gives "dest", then "a.html". A doubled or
    // trailing slash gives an empty part, which fails.
    std::string_view rest = std::string_view(path).substr(kRoot.size() + 1);
    while (true) {
        const size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        Require(!part.empty() && part != "." && part != "..");
        Require(part.size() <= tollaven::kMaxFileNameBytes);
        Require(part.find('\0') == std::string_view::npos);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size < 2)
        return 0;
    const std::string root(kRoot);
    GetSettingsStore()->SetText(kSettingDownloadFolder, root + "/downloads");
    GetSettingsStore()->SetText(kSettingCacheFolder, root + "/cache");
    const int32_t kinds[] = {kDownloadKindNone, kDownloadKindFile, kDownloadKindPage,
                             kDownloadKindSite};
    const std::string destinations[] = {root + "/dest", root + "/dest/file.bin", "", "relative"};
    auto* site = new CSiteItem();
    site->SetInt(kSiteDownloadKind, kinds[data[0] % 4]);
    // Bits 0-1 of the first byte choose the kind and bits 2-3 the destination: 6 gives
    // kDownloadKindPage and "/dest/file.bin" under the root.
    site->SetText(kSiteDestination, destinations[(data[0] >> 2) % 4]);
    site->SetInt(kSitePreservePath, data[1] & 1);
    site->SetInt(kSitePreserveHost, (data[1] >> 1) & 1);
    const int32_t level = (data[1] >> 2) & 1;

    CLinkIndex* index = CLinkIndex::Create();
    std::vector<CLinkItem*> items;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    // An empty field still makes an item, with an empty address; input after the 32nd item is
    // ignored.
    while (!input.empty() && items.size() < 32) {
        auto* item = new CLinkItem(site, false);
        item->SetUrl(NextField(input));
        item->SetLevel(level, level);
        item->SetStatus(kLinkStatusWaiting);
        item->RegisterInIndex(index);
        items.push_back(item);
    }
    // Paths are compared only once every item is registered, so items sharing an address are all
    // in the index by then.
    std::set<std::string> reserved;
    for (CLinkItem* item : items) {
        if (item->GetProtocol() == kLinkProtocolLocal || item->GetIndexNode() == nullptr)
            continue;
        const std::string path = item->GetLocalPath();
        if (item->GetStatus() == kLinkStatusBroken) {
            // A broken item may report a path only if it is not a primary.
            Require(path.empty() || !item->IsPrimary());
            continue;
        }
        if (path.empty())
            continue; // a job whose cache folder cannot name this address
        RequireSafelyInsideRoot(path);
        if (item->IsPrimary())
            Require(reserved.insert(path).second);
        else
            Require(path == item->GetPrimary()->GetLocalPath());
    }
    // The items go first, while the index and site they were set up with are still held here.
    for (CLinkItem* item : items)
        item->Release();
    index->Release();
    site->Release();
    return 0;
}
