/*
 * Reads string-table entries through the program's resource loader and converts them to UTF-8.
 */
#include "ui/controls/resource_string.h"

#include "platform/window/resource_loader.h"

namespace tollaven {

std::string LoadResourceString(uint32_t id) {
    return CResourceLoader::Program().LoadString(id).toStdString();
}

} // namespace tollaven
