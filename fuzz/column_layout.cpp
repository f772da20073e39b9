// Reads hostile stored column layouts (widths, shown flags, order) through the settings reader
// into a list's columns: the orders always end as a permutation, column 0 always shows, and
// every width is one the reader allows.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/controls/column_layout_settings.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // 1 to 32 columns, some hidden by default, then three zero-separated texts.
    const int count = data[0] % 32 + 1;
    std::vector<tollaven::CListColumn> table(count);
    for (int i = 0; i < count; ++i)
        table[i].m_defaultVisible = table[i].m_visible = (data[0] >> (i % 8) & 1) != 0;
    tollaven::CListColumnLayout layout;
    layout.Assign(table);

    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    tollaven::CPropertyMap map;
    map.SetText(1, NextField(input));
    map.SetText(2, NextField(input));
    map.SetText(3, NextField(input));
    const tollaven::SColumnLayoutIds ids{1, 2, 3};
    tollaven::ApplyColumnLayout(layout, tollaven::ReadColumnLayout(map, ids, layout), ids);

    Require(layout.Count() == count && layout.Column(0).m_visible);
    std::vector<bool> seen(count, false);
    for (int i = 0; i < count; ++i) {
        const tollaven::CListColumn& column = layout.Column(i);
        Require(column.m_order >= 0 && column.m_order < count && !seen[column.m_order]);
        seen[column.m_order] = true;
        Require(column.m_width >= 0 && column.m_width <= 1000);
    }
    // What is written back reads back the same.
    tollaven::CPropertyMap written;
    tollaven::WriteColumnLayout(written, ids, layout);
    tollaven::CListColumnLayout again;
    again.Assign(table);
    tollaven::ApplyColumnLayout(again, tollaven::ReadColumnLayout(written, ids, again), ids);
    for (int i = 0; i < count; ++i) {
        Require(again.Column(i).m_order == layout.Column(i).m_order);
        Require(again.Column(i).m_visible == layout.Column(i).m_visible);
        Require(again.Column(i).m_width == layout.Column(i).m_width);
    }
    return 0;
}
