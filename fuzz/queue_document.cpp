// Queue files from arbitrary bytes, opened through the document as the program opens them: a
// refused file leaves an empty project; an accepted one makes no more nodes than the input can
// hold, none of them carries a flag that only a running program sets, and what is saved from it
// loads again and, with as many nodes, is saved to the same bytes (so every local file kept is
// kept again).
#include <cstdint>
#include <string>

#include "app/downloader_doc.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "links/queue/walk_project_file.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/archive.h"

using tollaven::fuzzing::Require;

namespace {

// The smallest node record the reader accepts.
constexpr size_t kMinRecordBytes = 89;

// Loads `bytes` into the document without starting a walk.
tollaven::EQueueFileLoad Load(tollaven::CDownloaderDoc& document, std::string_view bytes) {
    document.GetProject()->HoldWake(true);
    tollaven::CArchiveReader reader(bytes);
    return document.Serialize(reader);
}

bool CarriesTransientFlags(tollaven::CWalkProject& project) {
    tollaven::CDataItemArray items;
    project.GetItems(&items, nullptr);
    bool carries = false;
    for (tollaven::CBaseDataItem* item : items) {
        carries = carries || (item->GetFlags() & tollaven::kLinkItemTransientFlags) != 0;
        item->Release();
    }
    return carries;
}

std::string Save(tollaven::CDownloaderDoc& document) {
    std::string bytes;
    tollaven::CArchiveWriter writer(bytes);
    document.Serialize(writer);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Registration looks local files up; none of these paths exists.
    tollaven::GetSettingsStore()->SetText(tollaven::kSettingDownloadFolder,
                                          "/nonexistent-tollaven-fuzz/downloads");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tollaven::CDownloaderDoc document;
    tollaven::CWalkProject* project = document.GetProject();
    const tollaven::EQueueFileLoad result = Load(document, input);
    const int32_t nodes = project->GetItems(nullptr, nullptr);
    if (result != tollaven::EQueueFileLoad::kLoaded &&
        result != tollaven::EQueueFileLoad::kExtraBytes) {
        Require(nodes == 0 && project->GetStartItemCount() == 0 && project->GetWaitingCount() == 0);
        Require(project->GetLinkStats()->GetCounts() == tollaven::CLinkCounts{});
        return 0;
    }
    Require(static_cast<size_t>(nodes) <= size / kMinRecordBytes);
    Require(!CarriesTransientFlags(*project));
    const std::string saved = Save(document);
    tollaven::CDownloaderDoc again;
    Require(Load(again, saved) == tollaven::EQueueFileLoad::kLoaded);
    // Registration may make a node a local folder, or give a folder's child the type of its
    // primary; the folder's files are then left out of the file, as the writer leaves them.
    const int32_t nodesAgain = again.GetProject()->GetItems(nullptr, nullptr);
    Require(nodesAgain <= nodes);
    if (nodesAgain == nodes)
        Require(Save(again) == saved);
    return 0;
}
