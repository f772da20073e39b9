// Builds a form page from hostile HTML, presses buttons and copies the form, as the form page
// does. Checks that no field's rectangle is larger than the caps allow, that fields know their
// places, and that every pair of every query is encoded: nothing a page holds can end a pair,
// start another or cut the query short.
#include "links/forms/html_form.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/ascii.h"

namespace {

using namespace tollaven;
using fuzzing::Require;

// The widest field: a box of SIZE or COLS units of 10; the highest: ROWS or SIZE lines of 24.
constexpr int64_t kMaxWidth = int64_t{kMaxFormControlUnits} * 10;
constexpr int64_t kMaxHeight = int64_t{kMaxFormControlUnits} * 24;
// Buttons pressed per input: each press rebuilds the whole query.
constexpr int kMaxPresses = 16;

void CheckFields(const CHtmlForm& form) {
    for (size_t i = 0; i < form.GetFieldCount(); ++i) {
        const CHtmlFormField& field = *form.GetField(i);
        const CFormRect& rect = field.GetRect();
        Require(field.GetIndex() == static_cast<int32_t>(i));
        Require(rect.left >= 0 && rect.top >= 0);
        Require(rect.right >= rect.left && int64_t{rect.right} - rect.left <= kMaxWidth);
        Require(rect.bottom >= rect.top && int64_t{rect.bottom} - rect.top <= kMaxHeight);
        Require(field.GetControl() == nullptr);
    }
}

void CheckPair(std::string_view pair) {
    const size_t equals = pair.find('=');
    Require(equals != 0 && equals != std::string_view::npos);
    Require(pair.find('=', equals + 1) == std::string_view::npos);
    for (size_t i = 0; i < pair.size(); ++i) {
        const auto c = static_cast<unsigned char>(pair[i]);
        Require(c > 0x20 && c < 0x7F && c != '#' && c != '&');
        if (c == '%')
            Require(i + 2 < pair.size() && IsAsciiHexDigit(pair[i + 1]) &&
                    IsAsciiHexDigit(pair[i + 2]));
    }
}

void CheckQuery(std::string_view query) {
    if (query.empty())
        return;
    Require(query.front() == '?');
    query.remove_prefix(1);
    for (;;) {
        const size_t amp = query.find('&');
        CheckPair(query.substr(0, amp));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    CHtmlForm form;
    form.SetSource(html, "http://example.test/form?a=1");
    CheckFields(form);
    CheckQuery(form.GetQuery());
    Require(form.GetAddressFieldIndex() >= 0 && form.GetQueryFieldIndex() >= 0);
    Require(form.GetField(form.GetQueryFieldIndex())->GetValue() == form.GetQuery());

    int presses = 0;
    for (size_t i = 0; i < form.GetFieldCount() && presses < kMaxPresses; ++i) {
        const CHtmlFormField& field = *form.GetField(i);
        if (field.GetKind() != kFormFieldPushButton && field.GetKind() != kFormFieldImageButton)
            continue;
        form.BuildQuery(field.GetName());
        CheckQuery(form.GetQuery());
        ++presses;
    }

    CHtmlForm copy;
    copy.Copy(form);
    Require(copy.GetFieldCount() == form.GetFieldCount());
    CheckFields(copy);
    copy.BuildQuery({});
    CheckQuery(copy.GetQuery());
    return 0;
}
