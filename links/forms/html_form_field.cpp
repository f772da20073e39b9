/*
 * Makes and copies the fields of a form page and turns a field's current state into name and value
 * pairs at the end of the caller's query. The kind decides which part of that state counts: the
 * value, the selected options, the checked flag or the pressed button's name.
 */
#include "links/forms/html_form_field.h"

#include <atomic>

#include "net/http/http_request_head.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Fields are made on the walker thread and copied on the user-interface thread.
std::atomic<int32_t> g_nextSerial{0};

// fetch_add returns the old count, so the first serial is 1. Relaxed order is enough, as the
// number publishes no other data.
int32_t TakeSerial() {
    return g_nextSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CHtmlFormField::CHtmlFormField() : m_serial(TakeSerial()) {}

// A member added to the class must be added to this list by hand, or copies start with its
// default.
CHtmlFormField::CHtmlFormField(const CHtmlFormField& other)
    : m_rect(other.m_rect), m_kind(other.m_kind), m_serial(TakeSerial()),
      m_initialText(other.m_initialText), m_defaultValue(other.m_defaultValue),
      m_value(other.m_value), m_checked(other.m_checked), m_multiple(other.m_multiple),
      m_groupStart(other.m_groupStart), m_kindText(other.m_kindText), m_name(other.m_name),
      m_options(other.m_options), m_index(other.m_index) {}

CHtmlFormField::~CHtmlFormField() = default;

bool CHtmlFormField::SelectOption(size_t index, bool selected) {
    if (index >= m_options.size())
        return false;
    m_options[index].selected = selected;
    return true;
}

bool CHtmlFormField::AddToQuery(std::string& query, std::string_view pressedButton) const {
    const size_t before = query.size();
    switch (m_kind) {
    case kFormFieldTextBox:
    case kFormFieldStaticText:
    case kFormFieldMultiLineText:
    case kFormFieldPlainText:
    case kFormFieldPasswordBox:
        AppendFormUrlEncoded(query, m_name, m_value);
        break;
    case kFormFieldListBox:
        for (const CHtmlFormOption& option : m_options) {
            if (option.selected)
                AppendFormUrlEncoded(query, m_name, option.value);
        }
        break;
    case kFormFieldDropDownList:
        for (const CHtmlFormOption& option : m_options) {
            if (option.selected) {
                AppendFormUrlEncoded(query, m_name, option.value);
                // Leaves only the loop: with the second and fourth options selected, the second
                // alone is sent.
                break;
            }
        }
        break;
    case kFormFieldPushButton:
    case kFormFieldImageButton:
        if (EqualsNoCase(m_name, pressedButton))
            AppendFormUrlEncoded(query, m_name, m_value);
        break;
    case kFormFieldCheckBox:
    case kFormFieldRadioButton:
        if (m_checked)
            AppendFormUrlEncoded(query, m_name, m_value);
        break;
    // Captions end here and add nothing.
    default:
        break;
    }
    return query.size() > before;
}

} // namespace tollaven
