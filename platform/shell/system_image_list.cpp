/*
 * Keeps the shared small and large icon lists and counts who uses them. The first
 * CSystemImageLists makes both and the last one frees them; in between, each list fetches pixmaps
 * from FileIcons as they are asked for. Neither the count nor the pixmap caches are locked.
 */
#include "platform/shell/system_image_list.h"

#include <QPainter>
#include <memory>

#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

constexpr int kSmallSide = 16;
constexpr int kLargeSide = 32;

struct SImageLists {
    int users = 0;
    std::unique_ptr<CSystemImageList> small;
    std::unique_ptr<CSystemImageList> large;
};

SImageLists& Lists() {
    static SImageLists lists;
    return lists;
}

} // namespace

CFileIcons& FileIcons() {
    // Never destroyed: loader threads may ask while statics go at exit.
    static auto* icons = new CFileIcons(CResourceLoader::Program());
    return *icons;
}

QPixmap CSystemImageList::GetPixmap(int index) const {
    // Checked against the source, not the cache: icons may have been added since the cache last
    // grew, while an unknown index must not make it grow.
    if (index < 0 || index >= m_icons.GetIconCount()) {
        return {};
    }
    if (static_cast<size_t>(index) >= m_pixmaps.size()) {
        m_pixmaps.resize(static_cast<size_t>(index) + 1);
    }
    QPixmap& pixmap = m_pixmaps[static_cast<size_t>(index)];
    // A null pixmap marks one not drawn yet, so a failed drawing is tried again on the next call.
    if (pixmap.isNull()) {
        pixmap = m_icons.GetIconPixmap(index, m_side);
    }
    return pixmap;
}

bool CSystemImageList::Draw(QPainter& painter, int index, const QPoint& topLeft) const {
    const QPixmap pixmap = GetPixmap(index);
    if (pixmap.isNull()) {
        return false;
    }
    painter.drawPixmap(topLeft, pixmap);
    return true;
}

CSystemImageLists::CSystemImageLists() {
    SImageLists& lists = Lists();
    if (lists.users++ == 0) {
        lists.small = std::make_unique<CSystemImageList>(FileIcons(), kSmallSide);
        lists.large = std::make_unique<CSystemImageList>(FileIcons(), kLargeSide);
    }
}

CSystemImageLists::~CSystemImageLists() {
    SImageLists& lists = Lists();
    if (--lists.users == 0) {
        lists.small.reset();
        lists.large.reset();
    }
}

// The pointer dies with the last CSystemImageLists, so callers must hold one while they use it.
const CSystemImageList* GetSystemImageList(EIconSize size) {
    const SImageLists& lists = Lists();
    return size == EIconSize::kSmall ? lists.small.get() : lists.large.get();
}

} // namespace tollaven
