#pragma once
// What the whole-engine tests share: tasks that complete and release themselves, the settings
// of a fresh installation, and reading back a downloaded file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_task.h"

namespace tollaven::testing {

constexpr uint32_t kTransferWaitMs = 120000;

struct STaskRelease {
    void operator()(CTransferTask* task) const {
        task->Complete();
        task->Release();
    }
};
using CTaskPtr = std::unique_ptr<CTransferTask, STaskRelease>;

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t count, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::string bytes(count, '\0');
    for (size_t i = 0; i + 8 <= count; i += 8) {
        const uint64_t word = generator();
        std::memcpy(&bytes[i], &word, 8);
    }
    return bytes;
}

// The SHA-256 digest that the standard tool computes, in hexadecimal.
inline std::string Sha256Of(const std::filesystem::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    char digest[65] = {};
    const size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, read);
}

// A new folder under /tmp named after `prefix`, the pool's own sessions, and every setting at
// its default (HTTP/1.1 with keep-alive, every login method on). "" when no folder was made.
inline std::filesystem::path PrepareEngineTest(const std::string& prefix) {
    std::string folder = "/tmp/" + prefix + "_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return {};
    GetSessionPool()->SetSessionFactory(nullptr);
    CSettingsSchema* schema = GetSettingsSchema();
    schema->RegisterDefaults(kSettingsGroupAll);
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
    return folder;
}

} // namespace tollaven::testing
