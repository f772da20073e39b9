// Parses hostile attribute lists and checks that FindAttribute finds, for every name the list
// parser reports, the first attribute of that whole name with the same value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_split.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::Require;

namespace {

// Three sinks write into one shared event vector, so names, values and lone names end up in a
// single list in parse order. A value gets no record of its own but completes the last one, so the
// parser must hand over a name before its value. That list is then the reference for each
// FindAttribute lookup in the same text, with and without regard to case.
struct CEvent {
    std::string name;
    std::string value;
    bool hasValue = false;
};

// Records names, values and lone names in the order the parser meets them.
class CEventSink : public tollaven::IStringSink {
public:
    CEventSink(std::vector<CEvent>& events, int role) : m_events(events), m_role(role) {}
    // Does nothing: clearing for one sink would also drop what the other two recorded.
    void Clear() override {}
    bool Add(std::string_view text) override {
        if (m_role == 0)
            m_events.push_back({std::string(text), {}, true});
        else if (m_role == 1)
            m_events.back().value = text;
        else
            m_events.push_back({std::string(text), {}, false});
        return true;
    }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return static_cast<int>(m_events.size()); }

private:
    std::vector<CEvent>& m_events;
    // 0 for names that have a value, 1 for values, anything else for lone names.
    int m_role;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<CEvent> events;
    CEventSink names(events, 0);
    CEventSink values(events, 1);
    CEventSink lone(events, 2);
    int count = tollaven::ParseAttributeList(text, &names, &values, &lone);
    int pairs = 0;
    // Lone names are not counted: two pairs and one lone name must give 2.
    for (const CEvent& event : events)
        pairs += event.hasValue ? 1 : 0;
    Require(count == pairs);

    for (bool ignoreCase : {false, true}) {
        for (const CEvent& wanted : events) {
            tollaven::CAttributeMatch match;
            bool found = tollaven::FindAttribute(text, wanted.name, match, ignoreCase);
            if (tollaven::TrimWhiteSpace(wanted.name).empty()) {
                Require(!found);
                continue;
            }
            Require(found);
            // Duplicates resolve to the earliest record, not to the wanted one: with a=1 A=2,
            // looking up A expects 2 when case counts and 1 when it is ignored.
            const CEvent* first = nullptr;
            for (const CEvent& event : events) {
                bool same = ignoreCase ? tollaven::EqualsNoCase(event.name, wanted.name)
                                       : event.name == wanted.name;
                if (same) {
                    first = &event;
                    break;
                }
            }
            Require(first != nullptr && match.name == first->name &&
                    match.hasValue == first->hasValue && match.value == first->value);
        }
    }
    return 0;
}
