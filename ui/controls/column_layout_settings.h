#pragma once
// A list's column layout as the panes keep it in settings: three int lists (widths, shown
// flags, display order) under setting ids the owner chooses. Stored text is anybody's, so what
// it holds goes through the layout's repair: the orders end as a permutation and column 0
// stays shown, whatever was read.

#include <cstdint>
#include <vector>

#include "core/settings/property_map.h"
#include "ui/controls/list_column_layout.h"

namespace tollaven {

// Setting ids of the three lists; 0 leaves that part alone.
struct SColumnLayoutIds {
    uint16_t widths = 0;
    uint16_t visibility = 0;
    uint16_t order = 0;
};

// The three lists, one value per column, starting from the layout's own values: entries the
// stored text does not reach keep them.
struct SStoredColumnLayout {
    std::vector<int32_t> widths;
    std::vector<int32_t> visibility;
    std::vector<int32_t> order;
    bool widthsRead = false;
};

SStoredColumnLayout ReadColumnLayout(const CPropertyMap& map, const SColumnLayoutIds& ids,
                                     const CListColumnLayout& current);
// Applies what was read (the parts whose id is not 0) through the layout's setters.
void ApplyColumnLayout(CListColumnLayout& layout, const SStoredColumnLayout& stored,
                       const SColumnLayoutIds& ids);
void WriteColumnLayout(CPropertyMap& map, const SColumnLayoutIds& ids,
                       const CListColumnLayout& layout);

} // namespace tollaven
