#pragma once
// The file-type icons as two shared image lists, small (16 pixels) and large (32 pixels),
// whose indexes are those of the file-icon source (the icon cache asks it). The lists exist
// while a CSystemImageLists object lives; views hold one for as long as they draw icons.
// User-interface thread only, except FileIcons, which loader threads may ask.

#include <QPixmap>
#include <vector>

#include "platform/shell/file_icons.h"

class QPainter;
class QPoint;

namespace tollaven {

// The process-wide file-icon source, over the program's own pictures; made on first use. The
// application installs it as the icon cache's source.
CFileIcons& FileIcons();

enum class EIconSize { kSmall, kLarge };

class CSystemImageList {
public:
    CSystemImageList(CFileIcons& icons, int side) : m_icons(icons), m_side(side) {}

    int GetSide() const { return m_side; }
    // The icon at the list's size, drawn once and kept; null for an index the source never gave.
    QPixmap GetPixmap(int index) const;
    // Draws the icon with its top left at the point; false for an unknown index.
    bool Draw(QPainter& painter, int index, const QPoint& topLeft) const;

private:
    CFileIcons& m_icons;
    int m_side;
    mutable std::vector<QPixmap> m_pixmaps;
};

// A user of the lists: the first one makes them, the last one frees them.
class CSystemImageLists {
public:
    CSystemImageLists();
    ~CSystemImageLists();
    CSystemImageLists(const CSystemImageLists&) = delete;
    CSystemImageLists& operator=(const CSystemImageLists&) = delete;
};

// The list of that size; null while nobody uses the lists.
const CSystemImageList* GetSystemImageList(EIconSize size);

} // namespace tollaven
