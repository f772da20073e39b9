// What a download reads of the local file it finds at its path before it decides to resume,
// skip or start over: whether it is there (by its exact name, which may hold '*', '?' or '['),
// its size, whether it is a folder and its modified time, as the session's look at the file
// gives them to the task.
//
// Input: 8 bytes of modified time (seconds since 1970, little-endian, any value), 2 bytes of
// size, one byte of options (bit 0: a folder instead of a file; bit 1: the entry made has a
// name of its own, the second field, beside the name looked for), then the name looked for and
// the name made, separated by a zero byte.
// Invariants: the file is found exactly when an entry of that very name is there; its size is
// the file's, a folder is told as one, and its time text reads back to the file's modified time
// in local time, to the second, as the file system keeps it (or is empty for a time no date
// holds).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "core/text/date_text.h"
#include "core/url/link_type.h"
#include "core/url/url_scheme.h"
#include "fuzz/fuzz_support.h"
#include "net/http/http_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace {

using namespace tollaven;
using fuzzing::Require;

// A name that can be made in the folder itself.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

// Never destroyed: the removal at exit reads it.
const std::string& Folder() {
    static const std::string* folder = [] {
        char pattern[] = "/tmp/tollaven-fuzz-facts-XXXXXX";
        Require(::mkdtemp(pattern) != nullptr);
        // Each input removes what it made, so the folder is empty at the end.
        std::atexit([] { ::rmdir(Folder().c_str()); });
        return new std::string(pattern);
    }();
    return *folder;
}

// The local time of `seconds` by the C library's own zone rules; not valid outside the years
// a date holds.
CDateTime LocalTimeOf(int64_t seconds) {
    const time_t value = static_cast<time_t>(seconds);
    tm parts{};
    if (::localtime_r(&value, &parts) == nullptr)
        return CDateTime();
    return CDateTime::FromParts(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                                parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Makes the entry; false when the file system refuses it (a time it cannot keep).
bool MakeEntry(const std::string& path, bool folder, int64_t size, int64_t seconds) {
    if (folder) {
        if (::mkdir(path.c_str(), 0700) != 0)
            return false;
    } else {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sized)
            return false;
    }
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11)
        return 0;
    uint64_t raw = 0;
    for (int i = 7; i >= 0; --i)
        raw = raw << 8 | data[i];
    const auto seconds = static_cast<int64_t>(raw);
    const int64_t length = data[8] | data[9] << 8;
    const bool folder = (data[10] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 11), size - 11);
    const std::string sought(fuzzing::NextField(rest));
    const std::string made((data[10] & 2) != 0 ? fuzzing::NextField(rest) : sought);
    if (!IsPlainName(sought) || !IsPlainName(made))
        return 0;

    const std::string madePath = Folder() + "/" + made;
    const bool entryMade = MakeEntry(madePath, folder, length, seconds);
    CRemoteResource request;
    request.SetLocalPath(Folder() + "/" + sought);
    {
        std::unique_ptr<CHttpSession, fuzzing::SRelease> session(new CHttpSession(kSchemeHttp));
        const bool found = session->GetFileInfo(request, nullptr) == 0;
        Require(found == (entryMade && made == sought));
        if (found) {
            Require(request.GetInt64Or(kPropLocalSize, -1) == (folder ? 0 : length) || folder);
            Require((request.GetIntValue(kPropLocalKind) == kLinkTypeLocalFolder) == folder);
            const std::string time = request.GetTextValue(kPropLocalTime);
            // The file system keeps what it can of the time asked for (ext4 ends in 2446).
            struct stat kept {};
            Require(::stat(madePath.c_str(), &kept) == 0);
            const CDateTime expected = LocalTimeOf(kept.st_mtim.tv_sec);
            CDateTime read;
            if (expected.IsValid()) {
                Require(ParseDateText(time, read));
                Require(std::abs(read.GetDays() - expected.GetDays()) * 86400.0 < 1.0);
            } else {
                Require(time.empty() || ParseDateText(time, read));
            }
        }
    }
    if (folder)
        ::rmdir(madePath.c_str());
    else
        ::unlink(madePath.c_str());
    return 0;
}
