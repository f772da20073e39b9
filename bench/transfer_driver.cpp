// A small driver of the transfer engine for whole-program comparisons (bench/transfer_compare.sh):
// it downloads the given addresses through the transfer manager, its tasks, the session pool and
// the HTTP or FTP session, as the program does, and prints the wall and CPU time it took.
//
//   transfer_driver [--connections N] [--no-log] [--proxy URL] --out FOLDER
//                   (--list FILE | ADDRESS...)
//   transfer_driver --bare [--connections N] --out FOLDER (--list FILE | ADDRESS...)
//
// --proxy sends the http addresses through that proxy, chosen by the "Proxy/HTTP" settings as the
// program's Proxy page would set them.
// --bare is the reference: plain keep-alive GETs over one socket per connection, each body
// received into a 1 MiB buffer and written straight to its file; no engine at all.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/driver_support.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/tasks/singleton.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/event.h"

namespace {

using namespace tollaven;
constexpr size_t kBareBufferSize = 1024 * 1024;

struct SOptions {
    int connections = 1;
    bool noLog = false;
    bool bare = false;
    std::string proxy;
    std::string out;
    std::vector<std::string> urls;
};

bool ParseOptions(int argc, char** argv, SOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--connections" && i + 1 < argc) {
            options.connections = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-log") {
            options.noLog = true;
        } else if (arg == "--bare") {
            options.bare = true;
        } else if (arg == "--proxy" && i + 1 < argc) {
            options.proxy = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg == "--list" && i + 1 < argc) {
            std::ifstream list(argv[++i]);
            for (std::string line; std::getline(list, line);) {
                if (!line.empty())
                    options.urls.push_back(line);
            }
        } else {
            options.urls.push_back(arg);
        }
    }
    return !options.out.empty() && !options.urls.empty();
}

std::string LocalPathOf(const std::string& out, const std::string& url) {
    return out + "/" + url.substr(url.rfind('/') + 1);
}

// The program's settings as a fresh installation has them, with the connection limits asked.
void ApplySettings(const SOptions& options) {
    bench::ApplyFreshSettings(options.connections);
    if (!options.proxy.empty()) {
        GetSettingsStore()->SetInt(kSettingProxyHttpEnabled, 1);
        GetSettingsStore()->SetText(kSettingProxyHttp, options.proxy);
    }
}

// Counts the ends of runs and wakes the driver, which then reads the tasks' states itself: a
// listener only records. The count is an atomic, so that workers ending at once do not queue
// for a lock of the driver's, which a program's view (posting a message) would not make them do.
class CDoneListener : public ITaskListener {
public:
    explicit CDoneListener(size_t taskCount) : m_taskCount(taskCount) {}
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    bool OnTaskChanged(ITaskItem*, int32_t code) override {
        // Only ends matter to the driver. It is woken for a batch of them and for the last, or
        // looks on its own after a short while: a wake for every change would make the driver's
        // thread, not the engine, the cost being measured.
        if ((code & kTaskChangedEnd) == 0)
            return true;
        const size_t ends = m_ends.fetch_add(1) + 1;
        if (ends % kWakeBatch == 0 || ends >= m_taskCount)
            m_wake.Set();
        return true;
    }
    // Waits for a batch of ends (or a short while) and gives the number of ends so far.
    size_t WaitForEnds() {
        m_wake.Wait(kLookAfterMs);
        return m_ends.load();
    }

private:
    static constexpr size_t kWakeBatch = 64;
    static constexpr uint32_t kLookAfterMs = 5;

    const size_t m_taskCount;
    std::atomic<size_t> m_ends{0};
    CEvent m_wake{false, false};
};

bool HasEnded(ITaskItem* task) {
    const int32_t state = task->GetState();
    return (state == kTaskFinished || state == kTaskStopped) && !task->HasThread();
}

int RunEngine(const SOptions& options) {
    ApplySettings(options);
    CTransferManager* manager = GetTransferManager();
    manager->Start();
    CDoneListener listener(options.urls.size());
    std::vector<CTransferTask*> tasks;
    tasks.reserve(options.urls.size());
    for (const std::string& url : options.urls) {
        CRemoteResource request;
        if (!request.SetUrl(url)) {
            std::fprintf(stderr, "not an address: %s\n", url.c_str());
            return 2;
        }
        request.SetLocalPath(LocalPathOf(options.out, url));
        request.SetTaskKind(kTaskKindDownload, 0);
        if (options.noLog)
            request.SetInt(kPropLogId, -1);
        auto* task = new CTransferTask();
        task->SetRequest(request);
        task->AddListener(&listener);
        manager->AddTask(task);
        task->Queue();
        tasks.push_back(task);
    }
    manager->Wake();
    // Every task tells of at least one end; once as many came, the states say whether all
    // runs are over.
    for (size_t next = 0; next < tasks.size();) {
        if (listener.WaitForEnds() < tasks.size())
            continue;
        while (next < tasks.size() && HasEnded(tasks[next]))
            ++next;
    }
    int failed = 0;
    for (CTransferTask* task : tasks) {
        if (task->GetResult() != 0 && ++failed <= 5)
            std::fprintf(stderr, "failed (%d): %s\n", task->GetResult(),
                         task->GetUrl(true, false, false).c_str());
        task->RemoveListener(&listener);
        task->Complete();
        task->Release();
    }
    manager->Stop();
    return failed == 0 ? 0 : 1;
}

// The bare reference: one thread and one keep-alive socket per connection.
struct SBareTarget {
    std::string host;
    std::string port;
    std::string path;
    std::string local;
};

bool SplitHttpUrl(const std::string& url, SBareTarget& target) {
    const std::string prefix = "http://";
    if (url.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t slash = url.find('/', prefix.size());
    const std::string authority = url.substr(prefix.size(), slash - prefix.size());
    const size_t colon = authority.find(':');
    target.host = authority.substr(0, colon);
    target.port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    target.path = slash == std::string::npos ? "/" : url.substr(slash);
    return true;
}

int ConnectTo(const SBareTarget& target) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found) != 0)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    return fd;
}

// One GET on the connection; the body goes to the target's file. False on any failure.
bool BareGet(int fd, const SBareTarget& target, std::vector<char>& buffer, size_t& buffered) {
    const std::string head = "GET " + target.path + " HTTP/1.1\r\nHost: " + target.host +
                             "\r\nConnection: keep-alive\r\n\r\n";
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size()))
        return false;
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const std::string_view seen(buffer.data(), buffered);
        headEnd = seen.find("\r\n\r\n");
        if (headEnd != std::string::npos)
            break;
        const ssize_t count = recv(fd, buffer.data() + buffered, buffer.size() - buffered, 0);
        if (count <= 0)
            return false;
        buffered += static_cast<size_t>(count);
    }
    const std::string replyHead(buffer.data(), headEnd);
    const size_t lengthAt = replyHead.find("Content-Length: ");
    if (lengthAt == std::string::npos)
        return false;
    int64_t left = std::atoll(replyHead.c_str() + lengthAt + 16);
    const int file = open(target.local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    size_t start = headEnd + 4;
    bool ok = true;
    while (left > 0 && ok) {
        if (start >= buffered) {
            start = 0;
            const ssize_t count = recv(fd, buffer.data(), buffer.size(), 0);
            if (count <= 0) {
                ok = false;
                break;
            }
            buffered = static_cast<size_t>(count);
        }
        const size_t take = std::min(static_cast<size_t>(left), buffered - start);
        ok = write(file, buffer.data() + start, take) == static_cast<ssize_t>(take);
        start += take;
        left -= static_cast<int64_t>(take);
    }
    close(file);
    // Whatever follows the body belongs to the next answer.
    std::memmove(buffer.data(), buffer.data() + start, buffered - start);
    buffered -= start;
    return ok;
}

int RunBare(const SOptions& options) {
    std::vector<SBareTarget> targets;
    for (const std::string& url : options.urls) {
        SBareTarget target;
        if (!SplitHttpUrl(url, target))
            return 2;
        target.local = LocalPathOf(options.out, url);
        targets.push_back(target);
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < options.connections; ++i) {
        threads.emplace_back([&] {
            std::vector<char> buffer(kBareBufferSize);
            size_t buffered = 0;
            int fd = -1;
            for (size_t index = next++; index < targets.size(); index = next++) {
                if (fd < 0)
                    fd = ConnectTo(targets[index]);
                if (fd < 0 || !BareGet(fd, targets[index], buffer, buffered))
                    failed.fetch_add(1);
            }
            if (fd >= 0)
                close(fd);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return failed.load() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    SOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--bare] [--connections N] [--no-log] --out FOLDER "
                     "(--list FILE | ADDRESS...)\n",
                     argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = options.bare ? RunBare(options) : RunEngine(options);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("files %zu wall %.3f s cpu %.3f s%s\n", options.urls.size(), wall,
                bench::CpuSeconds(), result == 0 ? "" : " FAILED");
    if (!options.bare)
        GetAtExitList().DestroyAll();
    return result;
}
