#pragma once
// A FORM found in a page, as the form page shows it: every control of the form laid out top to
// bottom as a field with its kind, name, values and options, an echo of each form tag as it was
// written, and the query string the form would send. Below the form's own fields the page adds
// the action address, the resulting query and the Update, Reset and Submit buttons.
//
// The FORM node of the link tree owns its form. Nothing here locks: the node's item lock guards
// the form as it guards the node's other fields.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "links/forms/html_form_field.h"

namespace tollaven {

class CTagNode;

// SIZE, COLS and ROWS above this are taken as this, so that no page can make a field so large
// that its rectangle overflows.
inline constexpr int32_t kMaxFormControlUnits = 1000;

class CHtmlForm {
public:
    CHtmlForm() = default;
    ~CHtmlForm();
    CHtmlForm(const CHtmlForm&) = delete;
    CHtmlForm& operator=(const CHtmlForm&) = delete;

    // Deletes every field (and with it its control) and resets the layout; the source, action,
    // query, POST flag and remembered button stay.
    void Clear();
    // This form as a copy of `other`: layout, POST flag, query, source, action and the page's
    // field indexes, and a copy of every field (new serial numbers, no controls). The button
    // `other` remembers is not taken over.
    void Copy(const CHtmlForm& other);
    // Lays out a new field below the last one: `gap` below the running position, `xOffset`
    // right of the origin, `width` x `height`; initial, default and current value `text`. The
    // sums saturate at the int32 range.
    CHtmlFormField& AddField(int32_t kind, std::string_view kindText, std::string_view name,
                             int32_t xOffset, int32_t gap, int32_t width, int32_t height,
                             std::string_view text);
    // Keeps the form's HTML and its action address and builds the whole page from them: the
    // fields of the form's elements, the query they send without a pressed button, and the
    // page's own controls.
    void SetSource(std::string_view html, std::string_view action);
    // Rebuilds the query from the fields' current values. A pressed button's name is remembered;
    // an empty one stands for the remembered button. File inputs send nothing: their content
    // cannot go into a query string.
    void BuildQuery(std::string_view pressedButton);

    int32_t GetY() const { return m_y; }
    int32_t GetWidestWidth() const { return m_widest; }
    int32_t GetXOrigin() const { return m_xOrigin; }
    bool IsPost() const { return m_post; }
    const std::string& GetQuery() const { return m_query; }
    const std::string& GetSource() const { return m_source; }
    const std::string& GetAction() const { return m_action; }
    const std::string& GetPressedButton() const { return m_pressedButton; }
    size_t GetFieldCount() const { return m_fields.size(); }
    // Null when there is no such field.
    CHtmlFormField* GetField(size_t index) const;
    // The page's query box and action address box; -1 before the page is built.
    int32_t GetQueryFieldIndex() const { return m_queryFieldIndex; }
    int32_t GetAddressFieldIndex() const { return m_addressFieldIndex; }

private:
    class CTranslator;

    void Translate(const CTagNode& element);
    void TranslateInput(const CTagNode& input);
    void TranslateSelect(const CTagNode& select);
    void TranslateTextArea(const CTagNode& textArea);
    void AddEcho(const CTagNode& element);
    void AddPageControls();

    int32_t m_y = 0;
    int32_t m_widest = 0;
    int32_t m_xOrigin = 0;
    bool m_post = false;
    std::string m_query;
    std::string m_source;
    std::string m_action;
    std::string m_pressedButton;
    std::vector<std::unique_ptr<CHtmlFormField>> m_fields;
    // Names of the radio buttons so far: the first of a name starts its group.
    std::unordered_set<std::string> m_radioNames;
    int32_t m_queryFieldIndex = -1;
    int32_t m_addressFieldIndex = -1;
};

} // namespace tollaven
