// The local file of a remote link node: where it goes, under which name, and its reservation in
// the project's index. Names come from servers and pages, so every one is made safe and the
// result is checked to lie strictly inside its folder.
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/local_path.h"
#include "core/files/safe_local_path.h"
#include "core/settings/app_settings.h"
#include "core/settings/settings_store.h"
#include "core/url/url_parts.h"
#include "core/url/url_scheme.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "links/tree/link_project.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// The characters no file name of the other platform may hold; trees stay copyable there.
constexpr std::string_view kForeignNameCharacters = "<>*?\"|:";

// "/a/./b//../c" -> "/a/c": the absolute path without empty, "." and ".." parts (".." never
// climbs above the root). Empty for a path that is not absolute.
std::string NormalizeAbsolute(std::string_view path) {
    if (!path.starts_with('/'))
        return {};
    if (IsNormalAbsolutePath(path))
        return std::string(path);
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out.empty() ? "/" : out;
}

// Both paths normal (IsNormalAbsolutePath).
bool IsNormalPathInside(std::string_view folder, std::string_view path) {
    if (folder == "/")
        return path.size() > 1;
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

bool IsStrictlyInside(std::string_view folder, std::string_view path) {
    if (IsNormalAbsolutePath(folder) && IsNormalAbsolutePath(path))
        return IsNormalPathInside(folder, path);
    const std::string base = NormalizeAbsolute(folder);
    const std::string full = NormalizeAbsolute(path);
    if (base.empty() || full.empty())
        return false;
    const std::string prefix = base == "/" ? base : base + "/";
    return full.size() > prefix.size() && full.starts_with(prefix);
}

// Whether the job's destination is a folder. A walk names thousands of nodes of one job in a
// burst (a page's links, a URL mask's addresses), all against the same destination: the answer
// of a look-up made on this thread within the last few milliseconds serves them, so that each
// node costs one look at the disk (its own file) rather than two.
bool DestinationIsExistingFolder(const std::string& destination) {
    constexpr int64_t kReuseMs = 20;
    thread_local std::string lastPath;
    thread_local bool lastAnswer = false;
    thread_local int64_t lastAt = 0;
    const int64_t now = GetMillisecondsSinceStart();
    if (lastAt != 0 && now - lastAt < kReuseMs && destination == lastPath)
        return lastAnswer;
    lastAnswer = FolderExists(destination);
    lastPath = destination;
    lastAt = now;
    return lastAnswer;
}

// The download kinds whose files go under the job's destination; the others keep theirs in
// the cache folder.
bool IsDestinationKind(int32_t kind) {
    return kind == kDownloadKindFile || kind == kDownloadKindPage || kind == kDownloadKindSite;
}

} // namespace

CLocalFileNamer::CLocalFileNamer(const CSiteItem* site) : m_site(site) {
    if (site == nullptr)
        return;
    m_kind = site->GetIntOption(kSiteDownloadKind);
    m_preservePath = site->GetIntOption(kSitePreservePath) != 0;
    m_preserveHost = site->GetIntOption(kSitePreserveHost) != 0;
    if (!IsDestinationKind(m_kind)) {
        m_cache = GetPropertyText(*GetSettingsStore(), kSettingCacheFolder);
        return;
    }
    // No file may land relative to the working folder: an empty or relative destination
    // falls back to the download folder.
    std::string destination = site->GetTextOption(kSiteDestination);
    if (!destination.starts_with('/')) {
        destination = GetPropertyText(*GetSettingsStore(), kSettingDownloadFolder);
        m_destinationIsFolder = true;
    }
    m_destination = NormalizeAbsolute(destination);
}

std::string CLocalFileNamer::MakeName(std::string_view url, int32_t level, int32_t& error) const {
    error = 0;
    if (m_site == nullptr)
        return {};
    if (!IsDestinationKind(m_kind)) {
        // Other jobs keep their files in the cache, named as the request names them.
        CRemoteResource request;
        if (!m_cache.starts_with('/') || !request.SetUrl(url))
            return {};
        std::string path = request.GetLocalFileName(m_cache, kLocalNameFlat, 1);
        if (!path.empty() && !IsStrictlyInside(m_cache, path)) {
            error = kResultInvalidParameter;
            return {};
        }
        return path;
    }
    if (m_destination.empty()) {
        error = kResultInvalidParameter;
        return {};
    }
    const std::string_view folder = GetFolder();
    // The start node of a file or page download is the destination itself.
    if (folder != m_destination && level == 0)
        return IsStrictlyInside(folder, m_destination) ? m_destination : std::string();
    std::string path = MakeAbsolutePath(folder, MakeRelativeName(url));
    // The folder is normal, as the destination was made; a path no file system call takes would
    // fail only when the file is written.
    const bool inside = IsNormalAbsolutePath(path) ? IsNormalPathInside(folder, path)
                                                   : IsStrictlyInside(folder, path);
    if (!inside || path.size() >= PATH_MAX) {
        error = kResultInvalidParameter;
        return {};
    }
    return path;
}

bool CLocalFileNamer::HoldsStoredPath(std::string_view path) const {
    if (m_site == nullptr || !IsNormalAbsolutePath(path))
        return false;
    const std::string_view folder = GetFolder();
    if (!folder.empty() && IsStrictlyInside(folder, path))
        return true;
    // Files a job kept in the cache stay its own (a job's kind may have changed since).
    const std::string cache = IsDestinationKind(m_kind)
                                  ? GetPropertyText(*GetSettingsStore(), kSettingCacheFolder)
                                  : m_cache;
    return cache.starts_with('/') && IsStrictlyInside(cache, path);
}

std::string_view CLocalFileNamer::GetFolder() const {
    if (!IsDestinationKind(m_kind))
        return m_cache;
    std::string_view folder = m_destination;
    if (m_kind != kDownloadKindSite && !m_destinationIsFolder && !IsDestinationAFolder()) {
        const size_t slash = m_destination.rfind('/');
        folder = slash == 0 ? std::string_view("/") : folder.substr(0, slash);
    }
    return folder;
}

bool CLocalFileNamer::IsDestinationAFolder() const {
    // Asked once for a run of names, which is taken as one moment, as their files are.
    if (m_destinationState == EDestinationState::kUnknown)
        m_destinationState = DestinationIsExistingFolder(m_destination)
                                 ? EDestinationState::kFolder
                                 : EDestinationState::kNotFolder;
    return m_destinationState == EDestinationState::kFolder;
}

// The relative name of an address under the job's folder: its path with dot segments, control
// characters and over-long names made safe, reduced to the file name unless the whole path is
// kept, behind the host as a folder of its own when asked.
std::string CLocalFileNamer::MakeRelativeName(std::string_view url) const {
    const std::string address = GetDefaultLocalName(url);
    const size_t pathStart = FindUrlPath(address);
    std::string name = MakeSafeRelativePath(pathStart == std::string::npos
                                                ? std::string_view()
                                                : std::string_view(address).substr(pathStart));
    if (!m_preservePath) {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
    }
    // A path of nothing but dot segments names the site's root folder.
    if (name.empty())
        name = IsFtpFamily(GetUrlScheme(url, false)) ? "[default]" : "[default].html";
    if (m_preserveHost) {
        const std::string host = MakeSafeRelativePath(GetUrlHost(url));
        if (!host.empty() && host.find('/') == std::string::npos)
            name = host + "/" + name;
    }
    for (char& c : name) {
        if (kForeignNameCharacters.find(c) != std::string_view::npos)
            c = '_';
    }
    return name;
}

std::string MakeLocalFileName(const CSiteItem* site, std::string_view url, int32_t level,
                              int32_t& error) {
    return CLocalFileNamer(site).MakeName(url, level, error);
}

// The first candidate of the node's local file; `error` is set when none can be made.
std::string CLinkItem::MakeLocalName(int32_t& error) {
    return MakeLocalFileName(m_siteItem, m_url, m_level, error);
}

void CLinkItem::AssignLocalPath(CLinkIndex* index) {
    CScopedLock lock(GetDataItemLock());
    if (index == nullptr || !m_localPath.empty() || m_pathNode != nullptr)
        return;
    CNotifyPause pause(*this);
    int32_t error = 0;
    const SPreparedLocalFile* prepared =
        CPreparedLocalFiles::FindForThisThread(this, m_url, m_level);
    std::string first;
    if (prepared != nullptr) {
        first.assign(prepared->path);
        error = prepared->error;
    } else {
        first = MakeLocalName(error);
    }
    if (first.empty()) {
        if (error != 0)
            SetBroken(error);
        return;
    }
    std::string reserved;
    m_pathNode = index->ReservePath(first, this, reserved);
    if (m_pathNode == nullptr) {
        SetBroken(kResultNoFreeLocalName);
        return;
    }
    m_localPath = std::move(reserved);
    SetViewState(-1);
    TouchStamp();
}

bool CLinkItem::ReserveLocalPath(std::string_view path) {
    CScopedLock lock(GetDataItemLock());
    CLinkIndex* index = m_project != nullptr ? m_project->GetLinkIndex() : nullptr;
    if (index != nullptr) {
        const CLinkIndex* holder = index->FindPathNode(path);
        if (holder != nullptr && holder->GetPrimary() != nullptr && holder != m_pathNode)
            return false;
        if (holder == nullptr || holder != m_pathNode) {
            ReleaseIndexNode(m_pathNode);
            std::string reserved;
            m_pathNode = index->ReservePath(path, this, reserved);
            // A free node of exactly this path is taken as it is; anything else means the
            // name went to another node meanwhile.
            if (m_pathNode != nullptr && reserved != path) {
                ReleaseIndexNode(m_pathNode);
                return false;
            }
            if (m_pathNode == nullptr)
                return false;
        }
    }
    m_localPath = path;
    SetViewState(-1);
    TouchStamp();
    return true;
}

} // namespace tollaven
