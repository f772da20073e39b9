#pragma once
// Reading the attributes of a tag into a map: the tag tree looks attributes up through it, and
// the link extractor reads the attribute sets of FORM, LAYER, APPLET and META elements with it.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/base/string_sink.h"

namespace tollaven {

// Attribute names to decoded values.
using CAttributeMap = std::map<std::string, std::string, std::less<>>;

// Takes the texts added to it alternately as a name and a value (the order in which
// ParseAttributeList hands them to one sink) and stores each pair in the map: the name
// upper-cased unless `caseSensitive`, the value entity-decoded. A later pair of the same name
// replaces an earlier one.
class CNameValueSink : public IStringSink {
public:
    CNameValueSink(CAttributeMap& target, bool caseSensitive);

    // Empties the map.
    void Clear() override;
    bool Add(std::string_view text) override;
    // The sink only fills its map; it hands nothing back.
    bool GetNext(std::string& text) override;
    int GetCount() override;

private:
    CAttributeMap& m_target;
    bool m_caseSensitive;
    bool m_haveName = false;
    std::string m_pendingName;
};

} // namespace tollaven
