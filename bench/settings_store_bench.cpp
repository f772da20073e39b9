// Settings reads as the workers make them: 1 and 8 threads mixing GetInt and GetText (three ints
// to one text) on one store under its lock. The reference runs the same mix on a map of each
// thread's own without a lock: what the reads would cost with no lock and no sharing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"

namespace {

using tollaven::CPropertyMap;
using tollaven::CSettingsSchema;

struct CSettingIds {
    std::vector<uint16_t> ints;
    std::vector<uint16_t> texts;
};

const CSettingsSchema& Schema() {
    static const CSettingsSchema schema = [] {
        CSettingsSchema built;
        built.RegisterDefaults(tollaven::kSettingsGroupAll);
        return built;
    }();
    return schema;
}

const CSettingIds& Ids() {
    static const CSettingIds ids = [] {
        CSettingIds built;
        for (int i = 0; i < Schema().GetEntryCount(); ++i) {
            const auto& entry = Schema().GetEntry(i);
            if (entry.defaultValue.GetType() == tollaven::kPropText)
                built.texts.push_back(entry.id);
            else
                built.ints.push_back(entry.id);
        }
        return built;
    }();
    return ids;
}

void Fill(CPropertyMap& map) {
    for (int i = 0; i < Schema().GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(Schema().GetEntry(i), map);
    map.SetText(0x6000, "proxy.example.org:3128");
}

tollaven::CSettingsStore& SharedStore() {
    static tollaven::CSettingsStore store;
    static const bool filled = (Fill(store), true);
    (void)filled;
    return store;
}

void RunMix(benchmark::State& state, const CPropertyMap& map) {
    const CSettingIds& ids = Ids();
    size_t next = static_cast<size_t>(state.thread_index()) * 7;
    int32_t number = 0;
    std::string text;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            map.GetInt(ids.ints[next % ids.ints.size()], number);
            benchmark::DoNotOptimize(number);
            ++next;
        }
        map.GetText(ids.texts[next % ids.texts.size()], text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}

void SettingsStoreSharedReads(benchmark::State& state) {
    RunMix(state, SharedStore());
}

void SettingsStoreReferenceOwnMap(benchmark::State& state) {
    CPropertyMap own;
    Fill(own);
    RunMix(state, own);
}

} // namespace

BENCHMARK(SettingsStoreSharedReads)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SettingsStoreReferenceOwnMap)->Threads(1)->Threads(8)->UseRealTime();
