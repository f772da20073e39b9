#pragma once
// The result code of a system error number, so that file failures reach the logs, the views and
// the retry lists as the same numbers whatever layer they came from.

#include "core/base/result_code.h"

namespace tollaven {

// 0 gives 0; ENOENT and ENOTDIR 106 (not found), EBADF 103, EACCES, EPERM, EROFS and EISDIR 104
// (the file cannot be written or opened so), EEXIST 107, EMFILE and ENFILE 105, ENOSPC and
// EDQUOT 109 (no room); every other number 102.
EResultCode ErrnoToResultCode(int error);

} // namespace tollaven
