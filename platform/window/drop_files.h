#pragma once
// The files a drag from the link list or the tree carries.

#include <QMimeData>
#include <memory>
#include <string>
#include <vector>

namespace tollaven {

// The local files as URLs (text/uri-list), in order; null for an empty list.
std::unique_ptr<QMimeData> CreateDropFilesBlock(const std::vector<std::string>& paths);

} // namespace tollaven
