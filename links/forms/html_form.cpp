/*
 * Lays out the controls of an HTML form as a flat list of fields, stacked from top to bottom, and
 * builds the query string they would send. SetSource parses the markup and walks the tree;
 * CTranslator passes each element to Translate, which adds the fields for INPUT, SELECT, TEXTAREA
 * and FORM. All of them go through AddField, which places a field below the last one and moves m_y
 * on, so the order of calls is the order on the page. The query is built next, and the page's own
 * controls come last, because one of them shows that query.
 */
#include "links/forms/html_form.h"

#include <algorithm>
#include <limits>

#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/text/entity_codec.h"
#include "core/text/number_parse.h"
#include "core/text/text_split.h"
#include "links/forms/tag_tree_walk.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Where the first field of a page starts.
constexpr int32_t kFormTop = 7;
// The echo of a tag and the fields that show their tag themselves.
constexpr int32_t kTagLineGap = 10;
constexpr int32_t kTagLineWidth = 600;
constexpr int32_t kLineHeight = 24;
// One SIZE or COLS unit is this wide.
constexpr int32_t kCharacterWidth = 10;

// Callers add in 64 bits and clamp here, so a very long form piles up at the largest coordinate
// and does not overflow.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool IsElement(const CTagNode& node) {
    const ETagType type = node.GetType();
    return type == kTagOpenElement || type == kTagClosedElement || type == kTagEmptyElement;
}

bool IsElementNamed(const CTagNode& node, std::string_view name) {
    return IsElement(node) && EqualsNoCase(node.GetName(), name);
}

// The attribute's value, entities decoded; empty when it is missing.
std::string ReadAttribute(const CTagNode& element, std::string_view name) {
    std::string value;
    element.GetAttribute(value, name, true);
    return value;
}

// Whether the attribute is written at all, with or without a value ("<option selected>").
bool HasAttribute(const CTagNode& element, std::string_view name) {
    std::string_view value;
    return element.FindAttributeValue(name, value);
}

// SIZE, COLS or ROWS: `fallback` when missing, not a number or below 1; at most
// kMaxFormControlUnits.
int32_t ReadUnits(const CTagNode& element, std::string_view name, int32_t fallback) {
    std::string_view text;
    // A missing attribute and one that is no number both become -1, and SIZE="0" fails the same
    // test, so one comparison covers them all.
    const int32_t units = element.FindAttributeValue(name, text) ? ParseIntOr(text, -1) : -1;
    return units < 1 ? fallback : std::min(units, kMaxFormControlUnits);
}

// Text as a browser shows it: entities decoded, white space at the ends dropped.
std::string ShownText(std::string_view raw) {
    // Decoded first, so that white space written as a reference is trimmed as well.
    std::string text = XmlUnescape(raw);
    TrimWhiteSpaceInPlace(text);
    return text;
}

// The first node after the subtree of `node` in document order, or null.
const CTagNode* NodeAfterSubtree(const CTagNode& node) {
    // Climbs until an ancestor has a next sibling: for the last child of a list that is whatever
    // follows the list.
    for (const CTagNode* current = &node; current != nullptr; current = current->GetParent()) {
        if (const CTagNode* sibling = current->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

// The parser never opens OPTION, so an option's text is not its child: it is the text that
// follows the OPTION tag up to the next OPTION or the end of the list, wherever it sits (inside
// an OPTGROUP, or in a <b> within the option). A list nested in this one keeps its own options.
std::vector<CHtmlFormOption> CollectOptions(const CTagNode& select, bool multiple) {
    struct Found {
        const CTagNode* option;
        std::string rawText;
    };
    std::vector<Found> found;
    // Null when nothing follows the list; the loop then runs until the document ends.
    const CTagNode* end = NodeAfterSubtree(select);
    const CTagNode* node = select.GetChild(0);
    while (node != nullptr && node != end) {
        if (IsElementNamed(*node, "SELECT")) {
            // When the nested list is the last thing in this one, this gives the same node as
            // `end`, so the loop still stops there.
            node = NodeAfterSubtree(*node);
            continue;
        }
        // Text before the first OPTION belongs to no option and is dropped. Pieces are joined raw
        // and decoded later as one: "A<b>B</b>C" gives "ABC".
        if (IsElementNamed(*node, "OPTION"))
            found.push_back({node, {}});
        else if (node->GetType() == kTagText && !found.empty())
            found.back().rawText += node->GetMarkup();
        node = node->GetNextNode();
    }

    std::vector<CHtmlFormOption> options(found.size());
    bool anySelected = false;
    for (size_t i = 0; i < found.size(); ++i) {
        CHtmlFormOption& option = options[i];
        option.text = ShownText(found[i].rawText);
        // A server expects the VALUE it wrote, not the text it shows beside it.
        if (!found[i].option->GetAttribute(option.value, "VALUE", true))
            option.value = option.text;
        option.selected = HasAttribute(*found[i].option, "SELECTED") && (multiple || !anySelected);
        anySelected = anySelected || option.selected;
    }
    // A single-choice list always has a choice: with no SELECTED its first option is taken.
    if (!multiple && !anySelected && !options.empty())
        options.front().selected = true;
    // Copied only after the choice above is settled, so the default state includes an option
    // chosen for lack of SELECTED.
    for (CHtmlFormOption& option : options)
        option.defaultSelected = option.selected;
    return options;
}

} // namespace

// Hands every element of the form's tree to the translation, in document order.
class CHtmlForm::CTranslator : public ITagVisitor {
public:
    explicit CTranslator(CHtmlForm& form) : m_form(form) {}

    intptr_t VisitTag(const CTagNode& node, intptr_t context) override {
        // The walk also meets text and other nodes, which add no field by themselves; the text of
        // options, labels and text areas is read from the element it belongs to.
        if (node.GetType() == kTagOpenElement || node.GetType() == kTagClosedElement)
            m_form.Translate(node);
        return context;
    }

private:
    CHtmlForm& m_form;
};

CHtmlForm::~CHtmlForm() = default;

// Empties the layout and the fields. The source and the action stay, which lets SetSource store
// them before it calls this. Pointers got from GetField are invalid afterwards.
void CHtmlForm::Clear() {
    m_y = 0;
    m_widest = 0;
    m_xOrigin = 0;
    m_fields.clear();
    m_fields.shrink_to_fit();
    m_radioNames.clear();
    m_queryFieldIndex = -1;
    m_addressFieldIndex = -1;
}

void CHtmlForm::Copy(const CHtmlForm& other) {
    // Without this test Clear would destroy the very fields that are to be copied.
    if (&other == this)
        return;
    // Must come before the assignments, since it resets the positions and the two field indexes.
    Clear();
    m_y = other.m_y;
    m_widest = other.m_widest;
    m_xOrigin = other.m_xOrigin;
    m_post = other.m_post;
    m_query = other.m_query;
    m_source = other.m_source;
    m_action = other.m_action;
    m_queryFieldIndex = other.m_queryFieldIndex;
    m_addressFieldIndex = other.m_addressFieldIndex;
    m_fields.reserve(other.m_fields.size());
    for (const std::unique_ptr<CHtmlFormField>& field : other.m_fields) {
        // Each form owns its fields, so the copy gets new objects and a later change to one form
        // does not show in the other.
        auto& copy = m_fields.emplace_back(std::make_unique<CHtmlFormField>(*field));
        copy->m_index = static_cast<int32_t>(m_fields.size() - 1);
    }
    m_radioNames = other.m_radioNames;
}

// Puts a field `gap` below the last one and moves m_y to its bottom. The first echo of a page
// starts from m_y 7: with gap 10 and height 24 it spans 17 to 41, and a text box with gap 1 then
// spans 42 to 66. The reference stays valid while more fields are added, because the vector holds
// pointers to them; Clear ends it.
CHtmlFormField& CHtmlForm::AddField(int32_t kind, std::string_view kindText, std::string_view name,
                                    int32_t xOffset, int32_t gap, int32_t width, int32_t height,
                                    std::string_view text) {
    auto& field = *m_fields.emplace_back(std::make_unique<CHtmlFormField>());
    field.m_index = static_cast<int32_t>(m_fields.size() - 1);
    field.m_kind = kind;
    field.m_kindText = kindText;
    field.m_name = name;
    // One text serves as shown text, default and current value; callers whose field sends
    // something else overwrite the last two.
    field.m_initialText = text;
    field.m_defaultValue = text;
    field.m_value = text;
    CFormRect& rect = field.m_rect;
    rect.left = Saturate(int64_t{m_xOrigin} + xOffset);
    rect.top = Saturate(int64_t{m_y} + gap);
    rect.right = Saturate(int64_t{rect.left} + width);
    rect.bottom = Saturate(int64_t{rect.top} + height);
    m_y = rect.bottom;
    m_widest = std::max(m_widest, width);
    // The insertion succeeds only for the first button of a name, and that one starts the group.
    if (kind == kFormFieldRadioButton)
        field.m_groupStart = m_radioNames.emplace(name).second;
    return field;
}

CHtmlFormField* CHtmlForm::GetField(size_t index) const {
    // An index out of range, which includes -1 converted to size_t, gives null. The form keeps
    // ownership of the field.
    return index < m_fields.size() ? m_fields[index].get() : nullptr;
}

void CHtmlForm::SetSource(std::string_view html, std::string_view action) {
    m_source = html;
    m_action = action;
    Clear();
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, html, nullptr);
    // Set after Clear, which puts it back to 0.
    m_y = kFormTop;
    CTranslator translator(*this);
    WalkTagTree(root, translator, 0, nullptr);
    // Has to run before AddPageControls, which fills the result box with m_query.
    BuildQuery({});
    AddPageControls();
}

void CHtmlForm::BuildQuery(std::string_view pressedButton) {
    // An empty name keeps the button of an earlier call, so the query can be rebuilt after an edit
    // without naming it again.
    if (!pressedButton.empty())
        m_pressedButton = pressedButton;
    std::string query;
    for (const std::unique_ptr<CHtmlFormField>& field : m_fields) {
        // Both fields of a file input, the box and its button, carry this kind text, so neither
        // gets into the query.
        if (!EqualsNoCase(field->m_kindText, "FILE"))
            field->AddToQuery(query, m_pressedButton);
    }
    m_query = std::move(query);
}

void CHtmlForm::Translate(const CTagNode& element) {
    const std::string& name = element.GetName();
    if (EqualsNoCase(name, "INPUT")) {
        TranslateInput(element);
    } else if (EqualsNoCase(name, "SELECT")) {
        AddEcho(element);
        TranslateSelect(element);
    } else if (EqualsNoCase(name, "TEXTAREA")) {
        AddEcho(element);
        TranslateTextArea(element);
    } else if (EqualsNoCase(name, "FORM")) {
        AddEcho(element);
        // HTML ignores the letter case of METHOD, and so do the servers that get the form.
        m_post = EqualsNoCase(ReadAttribute(element, "METHOD"), "POST");
    }
}

// The echo shows the tag as written, above the control made from it. It has no name and no kind
// text.
void CHtmlForm::AddEcho(const CTagNode& element) {
    AddField(kFormFieldStaticText, {}, {}, 0, kTagLineGap, kTagLineWidth, kLineHeight,
             element.GetMarkup());
}

void CHtmlForm::TranslateInput(const CTagNode& input) {
    const std::string name = ReadAttribute(input, "NAME");
    const std::string value = ReadAttribute(input, "VALUE");
    // Brought to upper case once: the comparisons below are exact, and the result is also stored
    // as the field's kind text.
    std::string type = ToAsciiUpper(ReadAttribute(input, "TYPE"));
    if (type.empty())
        type = "TEXT";
    const std::string& markup = input.GetMarkup();
    auto boxWidth = [&](int32_t fallback) {
        // SIZE="30" gives a box 300 wide; without SIZE a text box falls back to 24 units, 240
        // wide.
        return ReadUnits(input, "SIZE", fallback) * kCharacterWidth;
    };

    if (type == "TEXT" || type == "PASSWORD") {
        AddEcho(input);
        AddField(type == "TEXT" ? kFormFieldTextBox : kFormFieldPasswordBox, type, name, 0, 1,
                 boxWidth(24), kLineHeight, value);
    } else if (type == "FILE") {
        AddEcho(input);
        // The box starts empty even when the tag has a VALUE, as in browsers, where a page cannot
        // choose the file for the user.
        AddField(kFormFieldTextBox, type, name, 0, 1, boxWidth(24), kLineHeight, {});
        AddField(kFormFieldPushButton, type, name, 0, 1, 160, kLineHeight, "Browse...");
    } else if (type == "SUBMIT" || type == "RESET" || type == "BUTTON") {
        AddEcho(input);
        std::string_view text = value;
        if (text.empty())
            text = type == "SUBMIT" ? "Submit Query" : type == "RESET" ? "Reset" : "Button";
        AddField(kFormFieldPushButton, type, name, 0, 1, boxWidth(16), kLineHeight, text);
    } else if (type == "IMAGE") {
        AddEcho(input);
        AddField(kFormFieldImageButton, type, name, 0, 1, 32, 32, value);
    } else {
        // The rest show their own tag instead of an echo, and send VALUE.
        CHtmlFormField* field = nullptr;
        if (type == "HIDDEN") {
            field = &AddField(kFormFieldStaticText, {}, name, 0, kTagLineGap, kTagLineWidth,
                              kLineHeight, markup);
        } else if (type == "CHECKBOX" || type == "RADIO") {
            // INPUT never has content, so its label is the text that follows it.
            std::string label = markup;
            const CTagNode* next = input.GetNextSibling();
            // Only text directly behind the tag counts; with "<b>" in between, the label is the
            // tag alone.
            if (next != nullptr && next->GetType() == kTagText)
                label += ShownText(next->GetMarkup());
            field = &AddField(type == "CHECKBOX" ? kFormFieldCheckBox : kFormFieldRadioButton, type,
                              name, 0, kTagLineGap, kTagLineWidth, kLineHeight, label);
            field->m_checked = HasAttribute(input, "CHECKED");
        } else {
            field = &AddField(kFormFieldStaticText, type, name, 0, kTagLineGap, kTagLineWidth,
                              kLineHeight, markup + " (UNKNOWN)");
        }
        // AddField has just stored the displayed tag as the value; this puts VALUE in its place.
        // For a hidden field with VALUE="5" the shown text remains the whole tag and the value is
        // "5".
        field->m_defaultValue = value;
        field->m_value = value;
    }
}

void CHtmlForm::TranslateSelect(const CTagNode& select) {
    // Also decides the control: 1 or no SIZE gives a drop-down list, 4 gives a list box 4 * 24 =
    // 96 high.
    const int32_t size = ReadUnits(select, "SIZE", 1);
    const bool multiple = size > 1 && HasAttribute(select, "MULTIPLE");
    CHtmlFormField& field =
        AddField(size == 1 ? kFormFieldDropDownList : kFormFieldListBox, "SELECT",
                 ReadAttribute(select, "NAME"), 0, 1, 200, size * kLineHeight, {});
    field.m_multiple = multiple;
    field.m_options = CollectOptions(select, multiple);
}

void CHtmlForm::TranslateTextArea(const CTagNode& textArea) {
    std::string text;
    const CTagNode* first = textArea.GetChild(0);
    // The text is decoded but not trimmed, unlike labels and options: blanks at its ends are part
    // of what the user edits. An empty element has no child and gives an empty text.
    if (first != nullptr && first->GetType() == kTagText)
        text = XmlUnescape(first->GetMarkup());
    // Without COLS and ROWS the box is 24 * 10 = 240 wide and 2 * 24 = 48 high.
    AddField(kFormFieldMultiLineText, "TEXTAREA", ReadAttribute(textArea, "NAME"), 0, 1,
             ReadUnits(textArea, "COLS", 24) * kCharacterWidth,
             ReadUnits(textArea, "ROWS", 2) * kLineHeight, text);
}

void CHtmlForm::AddPageControls() {
    AddField(kFormFieldCaption, {}, {}, 0, 30, 600, kLineHeight, "URL:");
    // The count before the call is the index the next field gets, so this line has to stay
    // directly above its AddField.
    m_addressFieldIndex = static_cast<int32_t>(m_fields.size());
    AddField(kFormFieldTextBox, "_URL_", {}, 0, 4, 600, kLineHeight, m_action);
    AddField(kFormFieldCaption, {}, {}, 0, 10, 600, kLineHeight,
             "Resulting FORM string for sending to server:");
    m_queryFieldIndex = static_cast<int32_t>(m_fields.size());
    AddField(kFormFieldMultiLineText, "_RESULT_", {}, 0, 4, 600, 120, m_query);
    // The three buttons share one row.
    const int32_t row = m_y;
    AddField(kFormFieldPushButton, "_UPDATE_", {}, 0, 10, 160, kLineHeight, "Update");
    // AddField moved m_y below the button; going back to `row` gives the next one the same top,
    // row + 10. The offsets 0, 170 and 340 leave 10 between buttons 160 wide.
    m_y = row;
    AddField(kFormFieldPushButton, "_RESET_", {}, 170, 10, 160, kLineHeight, "Reset");
    m_y = row;
    AddField(kFormFieldPushButton, "_SUBMIT_", {}, 340, 10, 160, kLineHeight, "Submit to server");
}

} // namespace tollaven
