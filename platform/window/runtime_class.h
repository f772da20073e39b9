#pragma once
// Windows made by class name, for owners that choose a view class at run time: each class
// registers a factory under its name once, and CreateObject makes one by that name.
// User-interface thread only.

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace tollaven {

using WidgetFactory = std::function<QWidget*(QWidget* parent)>;

// False, and the first factory kept, when the name is taken.
bool RegisterRuntimeClass(std::string name, WidgetFactory factory);
// A new window of the named class, or null for a name never registered.
QWidget* CreateObject(std::string_view name, QWidget* parent = nullptr);

} // namespace tollaven
