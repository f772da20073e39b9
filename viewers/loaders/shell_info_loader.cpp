#include "viewers/loaders/shell_info_loader.h"

#include <string>

#include "core/files/file_system.h"
#include "core/shell/icon_cache.h"
#include "core/shell/item_id_list.h"

namespace tollaven {

CShellInfoLoader::~CShellInfoLoader() {
    // The thread must not reach this class's Work once it is gone.
    StopAndWait();
}

void CShellInfoLoader::Work(const std::vector<CLoadRequestRef>& batch) {
    for (const CLoadRequestRef& request : batch) {
        if (IsStopRequested())
            return;
        if (request->GetIconIndex() >= 1)
            continue;
        int32_t index = -1;
        const std::string path = request->GetLocalPath();
        if (const auto shellItemId = request->GetShellItemId(); shellItemId != nullptr) {
            index = CItemIdList(*shellItemId).GetSysIconIndex();
        } else {
            // A path that is not there yet is known by its name alone.
            index = GetItemIconIndex(request->GetType(), path, !PathExists(path, false));
        }
        // A look-up that fails (the folder of a shell item id deleted from disk) ends with the
        // icon that the link type and name give: left unknown, the request would be served
        // again on every pass, its item told each time that it changed.
        if (index < 1)
            index = GetItemIconIndex(request->GetType(), path, true);
        // The item tells its observers, which may be gone once a Stop has returned.
        UnlessStopped([&] { request->SetIconIndex(index); });
    }
}

} // namespace tollaven
