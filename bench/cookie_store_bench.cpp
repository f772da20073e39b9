// The cookie store's lookup for one request: 10 000 cookies over 100 sites (ten at "/" and ten
// under each of nine folders, plus one cookie of the site's domain), 100 000 lookups of
// GetCookiesForUrl, beside a std::unordered_map from host to the same Cookie text looked up and
// copied in the same run. Also the resource-info cache: 100 000 addresses stored and looked up,
// with the heap each entry holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/cookies/cookie_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/resource_info_cache.h"

namespace {

using tollaven::CCookieStore;
using tollaven::CDateTime;
using tollaven::CRemoteResource;
using tollaven::CResourceInfoCache;

constexpr int kSites = 100;
constexpr int kCookiesPerSite = 100;
constexpr int kLookups = 100000;
constexpr int kCacheEntries = 100000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string SiteHost(int site) {
    return "www.site" + std::to_string(site) + ".example";
}

// `i` runs from 0 to 98: ten cookies each for "/" and "/p1" to "/p8", and nine for "/p9". The
// domain cookie brings a site to 100 and the store to 10 000.
void FillStore(CCookieStore& store) {
    const CDateTime added = CDateTime::NowLocal();
    for (int site = 0; site < kSites; ++site) {
        for (int i = 0; i < kCookiesPerSite - 1; ++i) {
            const int folder = i / 10;
            const std::string path = folder == 0 ? "/" : "/p" + std::to_string(folder);
            // Even numbers get an expiry date and odd ones none, so each site mixes 50 lasting
            // cookies with 49 that have no date.
            store.ParseSetCookie("c" + std::to_string(i) + "=v" + std::to_string(site) +
                                     "; path=" + path +
                                     (i % 2 == 0 ? "; expires=Thu, 01-Jan-2099 00:00:00 GMT" : ""),
                                 SiteHost(site), added);
        }
        store.ParseSetCookie("wide=1; Domain=site" + std::to_string(site) + ".example",
                             SiteHost(site), added);
    }
}

// Times both sides by hand within one iteration, since the framework's own time covers the two
// loops together. The counters hold the separate results.
void BM_GetCookiesForUrl(benchmark::State& state) {
    CCookieStore store;
    FillStore(store);
    std::vector<std::string> hosts;
    for (int site = 0; site < kSites; ++site)
        hosts.push_back(SiteHost(site));
    // By the usual path matching this address takes the cookies at "/" and those at "/p3", and
    // leaves out the other folders.
    const std::string path = "/p3/page.html?q=1";
    std::unordered_map<std::string, std::string> plain;
    // The map is filled from the store's own answers, so both loops hand out the same text for a
    // host.
    for (const std::string& host : hosts)
        store.GetCookiesForUrl(host, path, false, plain[host]);
    double stored = 0;
    double mapped = 0;
    size_t sent = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; ++i) {
            // A new string for every lookup makes the store pay for its allocation each time, as
            // the map's copy does below.
            std::string text;
            store.GetCookiesForUrl(hosts[static_cast<size_t>(i % kSites)], path, false, text);
            sent = text.size();
            benchmark::DoNotOptimize(text.data());
        }
        stored += SecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; ++i) {
            // Copies the text on purpose; a reference would leave out work that the store has to
            // do. The find cannot miss, because each host was put into the map above.
            std::string text = plain.find(hosts[static_cast<size_t>(i % kSites)])->second;
            benchmark::DoNotOptimize(text.data());
        }
        mapped += SecondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    // Total seconds become nanoseconds per lookup: 0.5 s over 5 iterations of 100 000 lookups
    // gives 1000 ns.
    state.counters["store_ns_per_lookup"] = stored * 1e9 / runs / kLookups;
    state.counters["map_ns_per_lookup"] = mapped * 1e9 / runs / kLookups;
    state.counters["cookie_bytes_sent"] = static_cast<double>(sent);
}

// The resources are made once, outside the timing, while each iteration starts with an empty
// cache. Storing therefore includes the cache's growth from nothing every time.
void BM_ResourceInfoCache(benchmark::State& state) {
    std::vector<CRemoteResource> resources(kCacheEntries);
    const std::string learned = CDateTime::NowLocal().Format("%m/%d/%Y %H:%M:%S");
    for (int i = 0; i < kCacheEntries; ++i) {
        CRemoteResource& resource = resources[static_cast<size_t>(i)];
        // Hosts repeat after 50 and folders after 100, but the page number differs for each `i`,
        // so no two addresses are equal.
        resource.SetUrl("http://host" + std::to_string(i % 50) + ".example/dir" +
                        std::to_string(i % 100) + "/page" + std::to_string(i) + ".html");
        resource.SetInt(tollaven::kPropLinkType, 1);
        resource.SetInt64(tollaven::kPropRemoteSize, i);
        resource.SetText(tollaven::kPropContentType, "text/html");
        resource.SetText(tollaven::kPropInfoTime, learned);
    }
    double storing = 0;
    double looking = 0;
    for (auto _ : state) {
        CResourceInfoCache cache;
        // Taken after the cache and the resources exist, so the difference counts only heap that
        // storing adds and still holds. Each iteration overwrites the counter, which leaves the
        // last one's figure.
        const size_t before = mallinfo2().uordblks;
        auto start = std::chrono::steady_clock::now();
        for (const CRemoteResource& resource : resources)
            cache.Store(resource);
        storing += SecondsSince(start);
        state.counters["bytes_per_entry"] =
            static_cast<double>(mallinfo2().uordblks - before) / kCacheEntries;
        start = std::chrono::steady_clock::now();
        int found = 0;
        for (const CRemoteResource& resource : resources) {
            // Making the request and copying the address are part of the measured lookup time.
            CRemoteResource request;
            request.CopyAddress(resource);
            found += cache.Lookup(request);
        }
        looking += SecondsSince(start);
        // Guards the figure: the results must add up to one for each address, or the time would
        // include misses.
        if (found != kCacheEntries)
            state.SkipWithError("a stored address was not found");
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["store_ns"] = storing * 1e9 / runs / kCacheEntries;
    state.counters["lookup_ns"] = looking * 1e9 / runs / kCacheEntries;
}

} // namespace

// Fixed counts keep the framework from calling the function again with more and more iterations,
// which would repeat the costly setup each time.
BENCHMARK(BM_GetCookiesForUrl)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ResourceInfoCache)->Unit(benchmark::kMillisecond)->Iterations(3);
