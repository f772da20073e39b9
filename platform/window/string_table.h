#pragma once
// The string table: texts by id from the string resources (JSON objects of "id": "text").
// A command's string is "prompt\ntip": the status-bar prompt, then the tool tip.

#include <QString>
#include <cstdint>
#include <map>

#include "res/resource_set.h"

namespace tollaven {

class CStringTable {
public:
    // Reads every string resource of the set; a resource that is not a JSON object of
    // numbered texts is skipped.
    explicit CStringTable(const CResourceSet& resources);

    bool Has(uint32_t id) const { return m_texts.contains(id); }
    // Empty for an unknown id.
    QString Load(uint32_t id) const;
    // The part before the first '\n' (all of it when there is none).
    QString LoadPrompt(uint32_t id) const;
    // The part after the first '\n', empty when there is none.
    QString LoadTip(uint32_t id) const;

private:
    std::map<uint32_t, QString> m_texts;
};

} // namespace tollaven
