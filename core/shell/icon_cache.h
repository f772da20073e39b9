#pragma once
// File-type icon indexes for link kinds and names, cached so that the views and the icon loader
// thread can ask for thousands of rows without asking the desktop each time. The indexes come
// from the window layer's file-icon source, which the application installs; without one every
// lookup answers -1.
//
// One lock guards the cache and every question to the source, so that each extension is asked
// once. Lock order: a view's lock, then this one, then the source's own; nothing here takes a
// view's lock.

#include <string_view>

namespace tollaven {

class IFileIcons;

// Installs the source (null: none) and forgets every cached index.
void SetFileIconSource(IFileIcons* source);

// The icon of a name. With `useAttributes` the name alone decides (the path need not exist);
// without it the path is looked at: a folder gives the folder icon (the open one with `open`),
// a file its own, a missing path -1. Both sizes of a list draw the same index, so `small` does
// not change the answer.
int GetFileIconIndex(std::string_view name, bool small, bool open, bool useAttributes);
// The folder icon, asked once.
int GetFolderIconIndex();
// The icon of files with the extension: leading dots dropped, letters folded to lower case;
// each asked once, a -1 answer too. An empty extension gives the default file icon.
int GetExtensionIconIndex(std::string_view extension);
// The icon of files of an unknown type.
int GetDefaultFileIconIndex();
// The icon of a link tree node by its ELinkType and name (a path or address, may be empty).
int GetItemIconIndex(int linkType, std::string_view name, bool useAttributes);

} // namespace tollaven
