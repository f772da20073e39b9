/*
 * Fills the record of one file in a replace question, moving its strings into place; unlisted
 * fields keep their defaults.
 */
#include "net/session/user_request.h"

#include <utility>

namespace tollaven {

CRequestDetail::CRequestDetail(std::string path, int32_t value, int64_t size,
                               std::string modifiedTime, int32_t linkKind)
    : m_path(std::move(path)), m_modifiedTime(std::move(modifiedTime)), m_value(value),
      m_size(size), m_linkKind(linkKind) {}

} // namespace tollaven
