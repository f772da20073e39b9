// The node a redirect to another server becomes: the target a server names in Location, as the
// transfer read it, resolved against the redirected node's address, on a job of any download
// kind.
//
// Input: one byte of the job's options (fuzz/link_fuzz_support.h), the node's address up to a
// zero byte, then the redirect's target.
// Invariants: the new node passes the collector's checks of a link of the page: it waits to be
// fetched only at an address the walk can fetch, and its file lies inside the job's folders.
#include "links/walk/redirect_target.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/link_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size < 1)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string address(fuzzing::NextField(input));
    fuzzing::CLinkFuzzPage page(address.empty() ? "http://example.test/dir/page.html" : address,
                                data[0]);
    CRemoteLinkItem* child = MakeRedirectTarget(*page.Page(), std::string(input), nullptr);
    page.CheckNode(*child);
    child->Release();
    return 0;
}
