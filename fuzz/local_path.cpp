// Local paths of arbitrary text, as stored data and links written for the other platform give
// them: the split into a drive or share root and the rest, the absolute path under a base, and
// the path of a "file:" address. A split's root ends with '\\' and its rest does not start with
// one; the root and the rest are pieces of the path.
#include "core/files/local_path.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

namespace {

// The text with '/' made '\\' and separators at its end dropped.
std::string Canonical(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/')
            c = '\\';
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view path = NextField(input);
    const std::string_view base = input;

    std::string root = "stale";
    std::string rest = "stale";
    if (tollaven::SplitLocalPath(path, root, rest)) {
        Require(root.size() >= 3 && root.back() == '\\');
        // The rest is the path as given behind the root, without the root's own '\\'s; a '/'
        // there stays, as stored paths have always been split.
        Require(rest.empty() || rest.front() != '\\');
        // Both are pieces of the path, whichever separators it used.
        const std::string whole = Canonical(path);
        Require(whole.starts_with(Canonical(root)));
        Require(Canonical(whole).ends_with(Canonical(rest)));
        Require(Canonical(root).size() + Canonical(rest).size() <= whole.size());
    } else {
        Require(root.empty() && rest.empty());
    }

    const std::string absolute = tollaven::MakeAbsolutePath(base, path);
    if (path.starts_with('/'))
        Require(absolute == path);
    const std::string local = tollaven::LocalPathFromFileUrl(path);
    Require(local.find('\\') == std::string::npos);
    Require(tollaven::IsUncPath(path) >= 0 && tollaven::IsUncPath(path) <= 2);
    if (tollaven::IsDriveRoot(path))
        Require(tollaven::StartsWithDriveLetter(path) && tollaven::IsLocalPath(path));
    return 0;
}
