#include "platform/window/runtime_class.h"

#include <map>

namespace tollaven {

namespace {

// Filled by static registrations before main, so made on first use.
std::map<std::string, WidgetFactory, std::less<>>& Factories() {
    static auto* factories = new std::map<std::string, WidgetFactory, std::less<>>;
    return *factories;
}

} // namespace

bool RegisterRuntimeClass(std::string name, WidgetFactory factory) {
    return Factories().emplace(std::move(name), std::move(factory)).second;
}

QWidget* CreateObject(std::string_view name, QWidget* parent) {
    const auto found = Factories().find(name);
    return found != Factories().end() ? found->second(parent) : nullptr;
}

} // namespace tollaven
