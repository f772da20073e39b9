// The remote time of a fetch as the walker reads it back from the request (a served date: the
// stored form "%m/%d/%Y %H:%M:%S" a session writes, or any text a server sent).
// Invariants: it reads every text as the general date parser does, to the same value, and the
// stored form of any date it reads reads back to that date, to the second.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/text/date_text.h"
#include "fuzz/fuzz_support.h"
#include "links/remote/remote_link_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    using fuzzing::Require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CDateTime fast;
    CDateTime general;
    const bool read = ReadRemoteTime(text, fast);
    Require(read == ParseDateText(text, general));
    if (!read)
        return 0;
    Require(fast == general);
    CDateTime back;
    Require(ReadRemoteTime(fast.Format("%m/%d/%Y %H:%M:%S"), back));
    Require(std::abs(back.GetDays() - fast.GetDays()) * 86400.0 < 1.0);
    return 0;
}
