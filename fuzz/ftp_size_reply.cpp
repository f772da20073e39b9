// SIZE and MDTM replies of any content: a size is -1 or the digits that were there, and a time
// is valid exactly when the reader says so.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "net/ftp/ftp_reply.h"
#include "platform/kernel/date_time.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const int64_t bytes = tollaven::ParseSizeReply(reply);
    Require(bytes >= -1);
    if (bytes >= 0)
        Require(reply.find(std::to_string(bytes)) != std::string_view::npos || bytes == 0);
    tollaven::CDateTime date;
    const bool valid = tollaven::ParseMdtmReply(reply, date);
    Require(valid == date.IsValid());
    if (valid)
        Require(!date.UtcToLocal().Format("%m/%d/%Y %H:%M:%S").empty());
    return 0;
}
