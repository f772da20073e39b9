#pragma once
// Icons of file types as small integer indexes: lists keep an index per item and draw it later.
// Code without windows (loader threads) asks through this interface; the desktop layer
// implements it and draws the pixels on the user-interface thread.

#include <string>

namespace tollaven {

enum class EFileIconKind { kFile, kFolder, kOpenFolder };

class IFileIcons {
public:
    virtual ~IFileIcons() = default;
    // The index of the icon for the path: a file by its name (and its content too when it
    // exists), or a folder. Equal icons give equal indexes, which start at 1: views keep 0 as
    // the mark of an icon being looked up. Safe from any thread.
    virtual int GetIconIndex(const std::string& path, EFileIconKind kind) = 0;
};

} // namespace tollaven
