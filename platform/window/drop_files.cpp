/*
 * Packs local file paths into a MIME object as file URLs; the caller owns the result, and null
 * rather than an empty object means nothing to drag.
 */
#include "platform/window/drop_files.h"

#include <QList>
#include <QUrl>

namespace tollaven {

std::unique_ptr<QMimeData> CreateDropFilesBlock(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return nullptr;
    }
    QList<QUrl> urls;
    urls.reserve(static_cast<qsizetype>(paths.size()));
    for (const std::string& path : paths) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace tollaven
