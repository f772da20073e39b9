/*
 * Carries a list's widths, shown flags and display order between the settings and its layout.
 * Reading only fills a copy that starts from the layout's present values; the layout changes when
 * that copy is applied, so a caller can look at widthsRead in between. An id of 0 skips its part
 * in reading, applying and writing alike.
 */
#include "ui/controls/column_layout_settings.h"

#include "core/settings/window_layout_text.h"

namespace tollaven {

SStoredColumnLayout ReadColumnLayout(const CPropertyMap& map, const SColumnLayoutIds& ids,
                                     const CListColumnLayout& current) {
    SStoredColumnLayout stored;
    const size_t count = static_cast<size_t>(current.Count());
    // Sized first, because the getters write into a span and cannot grow the vectors.
    stored.widths.resize(count);
    stored.visibility.resize(count);
    stored.order.resize(count);
    current.GetWidths(stored.widths);
    current.GetVisibility(stored.visibility);
    current.GetOrder(stored.order);
    if (ids.widths != 0) {
        stored.widthsRead = ReadIntListSetting(map, ids.widths, stored.widths);
    }
    if (ids.visibility != 0) {
        ReadIntListSetting(map, ids.visibility, stored.visibility);
    }
    if (ids.order != 0) {
        ReadIntListSetting(map, ids.order, stored.order);
    }
    return stored;
}

void ApplyColumnLayout(CListColumnLayout& layout, const SStoredColumnLayout& stored,
                       const SColumnLayoutIds& ids) {
    if (ids.widths != 0) {
        layout.SetWidths(stored.widths);
    }
    if (ids.visibility != 0) {
        layout.SetVisibility(stored.visibility);
    }
    if (ids.order != 0) {
        layout.SetOrder(stored.order);
    }
}

void WriteColumnLayout(CPropertyMap& map, const SColumnLayoutIds& ids,
                       const CListColumnLayout& layout) {
    // One buffer serves the three lists in turn: each is fetched and written to the map before the
    // next overwrites it.
    std::vector<int32_t> values(static_cast<size_t>(layout.Count()));
    const auto write = [&](uint16_t id, auto get) {
        if (id != 0) {
            (layout.*get)(std::span<int32_t>(values));
            WriteIntListSetting(map, id, values);
        }
    };
    write(ids.widths, &CListColumnLayout::GetWidths);
    write(ids.visibility, &CListColumnLayout::GetVisibility);
    write(ids.order, &CListColumnLayout::GetOrder);
}

} // namespace tollaven
