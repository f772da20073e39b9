// The registry as the settings read it, over stored files of arbitrary text:
// - the typed reads (string, 32-bit number, 64-bit number, bytes) of every value of a file give
//   exactly what the stored value holds, and nothing for a value of another type or size;
// - a hive with a change not yet saved reads its file again after another process replaced it:
//   the change survives the re-read and the save, whatever the new file holds.
//
// Input: one byte of options (bits 0-1 the type of the change), then, separated by zero bytes,
// the first file, the change's key path, its value name, its value bytes and the second file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/registry_key.h"
#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_hive.h"
#include "platform/registry/registry_text.h"

namespace {

using namespace tollaven;
using fuzzing::NextField;
using fuzzing::Require;

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// Keys and values looked at per input, so that a file of many values stays quick.
constexpr int kMaxChecked = 64;

// A folder in memory for the whole run, removed with what it holds when the run ends.
struct STemporaryFolder {
    std::string path;
    ~STemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& Folder() {
    static const STemporaryFolder folder{[] {
        char pattern[] = "/dev/shm/tollaven-fuzz-registry-XXXXXX";
        char* made = ::mkdtemp(pattern);
        if (made == nullptr) {
            char fallback[] = "/tmp/tollaven-fuzz-registry-XXXXXX";
            made = ::mkdtemp(fallback);
            Require(made != nullptr);
            return std::string(made);
        }
        return std::string(made);
    }()};
    return folder.path;
}

// Writes the file whole under a new name and renames it in, as another process saves it.
void ReplaceFile(const std::string& path, std::string_view text) {
    const std::string temporary = path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(text.data(), 1, text.size(), file) == text.size() || text.empty());
    Require(std::fclose(file) == 0);
    Require(std::rename(temporary.c_str(), path.c_str()) == 0);
}

uint32_t Little32(const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void CheckTypedReads(RegistryKey key, const std::string& name, const CRegistryValue& stored) {
    std::string text = "stale";
    const bool isString = stored.type == kRegString;
    Require(RegReadString(key, name, text) == isString);
    if (isString && !stored.data.empty()) {
        const auto* begin = reinterpret_cast<const char*>(stored.data.data());
        Require(text == std::string(begin, ::strnlen(begin, stored.data.size())));
    }
    uint32_t dword = 0;
    const bool isDword = stored.type == kRegDword && stored.data.size() == 4;
    Require(RegReadDword(key, name, dword) == isDword);
    if (isDword)
        Require(dword == Little32(stored.data));
    int64_t number = 0;
    Require(RegReadInt64(key, name, number) ==
            (stored.type == kRegBinary && stored.data.size() == 8));
    for (uint32_t room : {0u, 3u, 64u}) {
        std::vector<uint8_t> buffer(room);
        uint32_t size = room;
        const bool fits = stored.type == kRegBinary && stored.data.size() <= room;
        Require(RegReadBinary(key, name, buffer.data(), size) == fits);
        if (fits)
            Require(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size) == stored.data);
    }
}

// Every value of the file's first keys, read through the per-user registry.
void CheckFile(std::string_view text) {
    static int round = 0;
    const std::string path = Folder() + "/typed" + std::to_string(++round % 2) + ".reg";
    ReplaceFile(path, text);
    SetCurrentUserRegistryFile(path);
    CRegistryTree tree;
    ParseRegistryText(text, kRoot, tree, nullptr);
    std::vector<std::pair<std::string, const CRegistryTreeKey*>> keys{{"", &tree.GetRoot()}};
    int checked = 0;
    for (size_t i = 0; i < keys.size() && checked < kMaxChecked; ++i) {
        // A copy: the list grows below.
        const auto [keyPath, treeKey] = keys[i];
        for (const auto& [name, subkey] : treeKey->GetSubkeys())
            keys.emplace_back(keyPath.empty() ? name : keyPath + "\\" + name, subkey.get());
        if (keyPath.empty())
            continue;
        CRegistryKey key;
        Require(key.Open(keyPath, true, GetCurrentUserRoot()) == CRegistryKey::kOpened);
        for (const auto& [name, value] : treeKey->GetValues()) {
            // A '/' or '\\' in a name addresses a subkey through the typed calls.
            if (name.find_first_of("/\\") != std::string::npos)
                continue;
            CheckTypedReads(key.GetHandle(), name, value);
            if (++checked >= kMaxChecked)
                break;
        }
    }
}

CRegistryValue MakeValue(uint8_t options, std::string_view bytes) {
    switch (options & 3) {
    case 0:
        return CRegistryValue::FromString(bytes.substr(0, bytes.find('\0')));
    case 1: {
        uint32_t number = 0;
        std::memcpy(&number, bytes.data(), std::min(bytes.size(), sizeof(number)));
        return CRegistryValue::FromDword(number);
    }
    default:
        return CRegistryValue::FromBytes(kRegBinary, bytes.data(), bytes.size());
    }
}

// A change made before another process replaced the file survives the re-read and the save.
void CheckPendingChange(std::string_view first, std::string_view keyText, std::string_view name,
                        const CRegistryValue& value, std::string_view second) {
    const std::string path = Folder() + "/shared.reg";
    ReplaceFile(path, first);
    RegistryPath keyPath;
    if (!SplitRegistryPath(keyText, keyPath) || keyPath.empty())
        return;
    CRegistryHive hive(path, false);
    if (hive.SetValue(keyPath, name, value) != kRegOk)
        return;
    ReplaceFile(path, second);
    hive.Refresh();
    CRegistryValue read;
    Require(hive.QueryValue(keyPath, name, read) == kRegOk && read == value);
    Require(hive.Flush() == kRegOk);
    CRegistryHive again(path, true);
    Require(again.QueryValue(keyPath, name, read) == kRegOk && read == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view first = NextField(input);
    const std::string_view keyText = NextField(input);
    const std::string_view name = NextField(input);
    const std::string_view bytes = NextField(input);
    const std::string_view second = input;
    CheckFile(first);
    CheckPendingChange(first, keyText, name, MakeValue(options, bytes), second);
    return 0;
}
