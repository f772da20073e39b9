#pragma once
// A listing receiver that keeps every entry it is given, and one line of text per entry so that
// tests compare whole entries at a glance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/ftp/ftp_listing_receiver.h"

namespace tollaven::testing {

struct CListedEntry {
    std::string name;
    std::string attributes;
    uint64_t size = 0;
    int32_t flag = 0;
    CDateTime time;
    int32_t kind = 0;
    std::string trailing;
};

// "kind|name|attributes|size|flag|YYYY-MM-DD HH:MM:SS|trailing", "invalid" for a time that is
// not valid.
inline std::string DescribeEntry(const CListedEntry& entry) {
    const std::string time =
        entry.time.IsValid() ? entry.time.Format("%Y-%m-%d %H:%M:%S") : "invalid";
    return std::to_string(entry.kind) + "|" + entry.name + "|" + entry.attributes + "|" +
           std::to_string(entry.size) + "|" + std::to_string(entry.flag) + "|" + time + "|" +
           entry.trailing;
}

class CRecordingListingReceiver : public IFtpListingReceiver {
public:
    void AddEntry(std::string_view name, std::string_view attributes, uint64_t size, int32_t flag,
                  const CDateTime& time, int32_t kind, std::string_view trailing) override {
        m_entries.push_back({std::string(name), std::string(attributes), size, flag, time, kind,
                             std::string(trailing)});
    }

    const std::vector<CListedEntry>& GetEntries() const { return m_entries; }

    std::vector<std::string> DescribeEntries() const {
        std::vector<std::string> lines;
        for (const CListedEntry& entry : m_entries)
            lines.push_back(DescribeEntry(entry));
        return lines;
    }

private:
    std::vector<CListedEntry> m_entries;
};

} // namespace tollaven::testing
