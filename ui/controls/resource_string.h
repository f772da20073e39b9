#pragma once
// Texts of the program's string table for the dialogs and controls.

#include <cstdint>
#include <string>

namespace tollaven {

// The string-table entry as UTF-8; empty when the table has none of that id.
std::string LoadResourceString(uint32_t id);

} // namespace tollaven
