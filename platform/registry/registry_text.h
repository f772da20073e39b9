#pragma once
// The stored form of a registry hive: the text that the registry editor exports as "REGEDIT4".
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\KARSENT Software\Tollaven\Settings\Connections]
//   "Max Connects"=dword:0000000a
//   "Proxy"="text with \\ and \" escaped"
//   "Blob"=hex:01,02,ff
//   @="the key's default value"
//
// Strings that a quoted line cannot carry (line breaks, zero bytes) and values of other types
// are written as hex(N):... so that nothing is lost. Long hex lists continue on the next line
// after ",\".
//
// The reader takes what it can: a line it cannot read is skipped and counted, and a last line
// without its line end is taken only when its form shows that it is whole (a key line or a
// quoted string), since a number or byte list that was cut off would read as a wrong value.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

namespace tollaven {

struct CRegistryTextReport {
    // False when the text is not empty and does not start with the "REGEDIT4" line.
    bool isRegistryText = true;
    int keys = 0;
    int values = 0;
    int skippedLines = 0;
    // The text ended inside a line or a continued value, which was dropped.
    bool cutOff = false;
};

// Reads the keys under `rootName` ("HKEY_CURRENT_USER") into `tree`; keys of other roots and
// deletion lines ("[-...]", "name"=-) are skipped. False, with nothing read, when the text is
// not registry text.
bool ParseRegistryText(std::string_view text, std::string_view rootName, CRegistryTree& tree,
                       CRegistryTextReport* report);

// The whole tree as registry text under `rootName`, with "\r\n" line ends: in enumeration
// order, every key that has values or no subkeys, each followed by a blank line (a key that
// only holds subkeys is implied by them).
std::string FormatRegistryText(const CRegistryTree& tree, std::string_view rootName);

} // namespace tollaven
