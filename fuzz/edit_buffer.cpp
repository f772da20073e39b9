// Random edit scripts on the editor's text buffer beside a plain string (see edit_buffer_script.h).
#include <cstdio>

#include "fuzz/edit_buffer_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = tollaven::edit_script::CEditScript(
                                  std::string_view(reinterpret_cast<const char*>(data), size))
                                  .Run();
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
