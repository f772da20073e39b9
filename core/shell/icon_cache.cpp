#include "core/shell/icon_cache.h"

#include <sys/stat.h>

#include <string>
#include <unordered_map>

#include "core/url/link_type.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/file_icons.h"

namespace tollaven {
namespace {

// An extension no file type claims, so its icon is the one for files of unknown type.
constexpr char kUnknownExtension[] = "un8k190";

struct SIconCache {
    CCriticalSection lock;
    IFileIcons* source = nullptr;                    // guarded by lock
    std::unordered_map<std::string, int> extensions; // guarded by lock
    int folderIndex = -1;                            // guarded by lock
};

// Made on first use and never destroyed: loader threads may ask while statics go at exit.
SIconCache& Cache() {
    static auto* cache = new SIconCache;
    return *cache;
}

// The text after the last '.' behind the last separator; empty when there is none.
std::string_view ExtensionOf(std::string_view name) {
    const size_t separator = name.find_last_of("/\\");
    const std::string_view last =
        separator == std::string_view::npos ? name : name.substr(separator + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

int NameIconIndex(std::string_view name, bool useAttributes) {
    return GetFileIconIndex(name, true, false, useAttributes);
}

} // namespace

void SetFileIconSource(IFileIcons* source) {
    SIconCache& cache = Cache();
    CScopedLock lock(cache.lock);
    cache.source = source;
    cache.extensions.clear();
    cache.folderIndex = -1;
}

int GetFileIconIndex(std::string_view name, bool, bool open, bool useAttributes) {
    SIconCache& cache = Cache();
    CScopedLock lock(cache.lock);
    if (cache.source == nullptr || name.empty()) {
        return -1;
    }
    const std::string path(name);
    EFileIconKind kind = EFileIconKind::kFile;
    if (!useAttributes) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return -1;
        }
        if (S_ISDIR(info.st_mode)) {
            kind = open ? EFileIconKind::kOpenFolder : EFileIconKind::kFolder;
        }
    }
    return cache.source->GetIconIndex(path, kind);
}

int GetFolderIconIndex() {
    SIconCache& cache = Cache();
    CScopedLock lock(cache.lock);
    if (cache.folderIndex < 0 && cache.source != nullptr) {
        cache.folderIndex = cache.source->GetIconIndex("/", EFileIconKind::kFolder);
    }
    return cache.folderIndex;
}

int GetExtensionIconIndex(std::string_view extension) {
    while (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    if (extension.empty()) {
        return GetDefaultFileIconIndex();
    }
    std::string key = ToAsciiLower(extension);
    SIconCache& cache = Cache();
    CScopedLock lock(cache.lock);
    auto found = cache.extensions.find(key);
    if (found != cache.extensions.end()) {
        return found->second;
    }
    const int index = GetFileIconIndex("sample." + key, true, false, true);
    // A source that is not there yet is no answer to keep.
    if (cache.source != nullptr) {
        cache.extensions.emplace(std::move(key), index);
    }
    return index;
}

int GetDefaultFileIconIndex() {
    return GetExtensionIconIndex(kUnknownExtension);
}

int GetItemIconIndex(int linkType, std::string_view name, bool useAttributes) {
    switch (linkType) {
    case kLinkTypeFtpList:
        return GetFolderIconIndex();
    case kLinkTypeHtml:
        return GetExtensionIconIndex("htm");
    case kLinkTypeScript:
        return GetExtensionIconIndex("js");
    case kLinkTypeMailto:
        return GetExtensionIconIndex("msg");
    case kLinkTypeUnknown:
    case kLinkTypeUrlList:
    case kLinkTypeHttpRedirect:
    case kLinkTypeForm:
    case kLinkTypeGenericUrl:
    case kLinkTypeAnchor:
        return GetDefaultFileIconIndex();
    case kLinkTypeImage:
    case kLinkTypeAudio:
    case kLinkTypeVideo:
    case kLinkTypeArchive:
        return name.empty() ? GetDefaultFileIconIndex() : GetExtensionIconIndex(ExtensionOf(name));
    case kLinkTypeLocalFolder: {
        if (name.empty()) {
            return GetFolderIconIndex();
        }
        // By name a folder looks like a file of unknown type; only a folder whose name says
        // otherwise keeps that icon.
        const int index = NameIconIndex(name, true);
        return index < 0 || index == GetDefaultFileIconIndex() ? GetFolderIconIndex() : index;
    }
    default:
        break;
    }
    if (name.empty()) {
        return GetDefaultFileIconIndex();
    }
    if (linkType == kLinkTypeFtpLink) {
        useAttributes = true;
    }
    int index = NameIconIndex(name, useAttributes);
    if (index < 0 && !useAttributes) {
        index = NameIconIndex(name, true);
    }
    return index < 0 ? GetDefaultFileIconIndex() : index;
}

} // namespace tollaven
