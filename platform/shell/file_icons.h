#pragma once
// File-type icons by index. The index comes from the MIME database alone (so loader threads
// may ask); pixels are drawn on the user-interface thread from the desktop's icon theme when Qt
// reports one, else from our own pictures (file, text, HTML, image, audio, video, archive,
// script, mail, folder, open folder).

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/file_icons.h"

namespace tollaven {

class CResourceLoader;

class CFileIcons : public IFileIcons {
public:
    // Indexes start here; 0 is never given.
    static constexpr int kFirstIconIndex = 1;

    explicit CFileIcons(const CResourceLoader& resources);

    int GetIconIndex(const std::string& path, EFileIconKind kind) override;
    // The icon's pixels at size x size (16 and 32 are drawn for); null for an unknown index.
    // User-interface thread only.
    QPixmap GetIconPixmap(int index, int size) const;
    // Our own picture of the index, as drawn without a theme.
    uint32_t GetFallbackIconId(int index) const;
    // One past the highest index given.
    int GetIconCount() const;

private:
    struct SIcon {
        QString themeName;
        uint32_t fallbackId;
    };

    const CResourceLoader& m_resources;
    mutable std::mutex m_lock;
    std::vector<SIcon> m_icons;       // guarded by m_lock
    std::map<QString, int> m_byTheme; // guarded by m_lock
};

} // namespace tollaven
