#pragma once
// The per-user registry: typed values (32-bit numbers, strings, bytes) under a tree of keys,
// reached through open key handles.
//
// HKEY_CURRENT_USER is a hive kept in a registry text file (by default
// $XDG_CONFIG_HOME/KARSENT Software/Tollaven/registry.reg, see CRegistryHive for how several
// running copies share it). HKEY_LOCAL_MACHINE is an empty read-only hive: there is no machine
// registry on Linux.
//
// Changes are held in memory and saved when a key opened directly under a root is closed
// (RegistryCloseKey) or flushed, so a batch of writes through one such key costs one save; a
// change made through a root handle itself is saved at once.
// Opening a key directly under a root first takes in what other processes saved meanwhile.
//
// Key paths separate names with '\\'; names compare without regard to ASCII letter case.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry_hive.h"

namespace tollaven {

class CRegistryHandle;
using RegistryKey = CRegistryHandle*;
inline constexpr RegistryKey kNoRegistryKey = nullptr;

// Access rights of an open key.
enum ERegistryAccess : uint32_t {
    kRegKeyRead = 1,         // query values, enumerate and describe subkeys
    kRegKeySetValue = 2,     // set values
    kRegKeyCreateSubKey = 4, // create subkeys
    kRegKeyWrite = kRegKeySetValue | kRegKeyCreateSubKey,
    kRegKeyAllAccess = kRegKeyRead | kRegKeyWrite,
};

// The roots. They are never closed (closing one does nothing).
RegistryKey GetCurrentUserRoot();
RegistryKey GetLocalMachineRoot();

// Opens an existing key under `parent` (an empty path gives a new handle to `parent`'s key).
int32_t RegistryOpenKey(RegistryKey parent, std::string_view path, uint32_t access,
                        RegistryKey& key);
// Opens the key, making it and every missing key above it first; `created` (may be null)
// tells whether it was made.
int32_t RegistryCreateKey(RegistryKey parent, std::string_view path, uint32_t access,
                          RegistryKey& key, bool* created);
// Frees the handle. For a key opened directly under a root this saves the hive's pending
// changes and answers the save's result (the handle is freed either way).
int32_t RegistryCloseKey(RegistryKey key);
int32_t RegistryFlushKey(RegistryKey key);

int32_t RegistryQueryValue(RegistryKey key, std::string_view name, CRegistryValue& value);
int32_t RegistrySetValue(RegistryKey key, std::string_view name, uint32_t type, const void* data,
                         uint32_t size);
int32_t RegistryEnumKey(RegistryKey key, uint32_t index, std::string& name);
int32_t RegistryQueryInfoKey(RegistryKey key, CRegistryKeyInfo& info);
// Deletes a subkey that has no subkeys of its own.
int32_t RegistryDeleteKey(RegistryKey key, std::string_view path);

// $XDG_CONFIG_HOME/KARSENT Software/Tollaven/registry.reg; empty when there is no home folder
// (the hive is then kept in memory only).
std::string GetDefaultRegistryFilePath();
// Moves HKEY_CURRENT_USER to another file (an empty text: back to the default file, looked up
// again), saving the old hive's pending changes first. Keys opened before keep their old hive.
// For tests and for running with a separate configuration.
void SetCurrentUserRegistryFile(std::string path);
std::string GetCurrentUserRegistryFile();

} // namespace tollaven
