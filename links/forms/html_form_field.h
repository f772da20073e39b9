#pragma once
// One field of a form page: where it sits, what kind of control shows it, and the name and value
// it sends. The model is headless: the window that shows the page gives each field a control of
// its own and keeps the field's value and selection in step with it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

// The control that shows a field. The window layer implements it; the field owns it, so a
// control lives exactly as long as the field it shows.
class IFormFieldControl {
public:
    virtual ~IFormFieldControl() = default;
};

// Control kinds of a field.
enum EFormFieldKind : int32_t {
    kFormFieldCaption = 0,
    kFormFieldTextBox = 2,
    kFormFieldStaticText = 3,
    kFormFieldListBox = 5,
    kFormFieldDropDownList = 6,
    kFormFieldMultiLineText = 7,
    // No element makes this kind; a field given it sends its value as the text kinds do.
    kFormFieldPlainText = 8,
    kFormFieldPasswordBox = 9,
    kFormFieldPushButton = 10,
    kFormFieldCheckBox = 11,
    kFormFieldRadioButton = 12,
    kFormFieldImageButton = 13,
};

struct CFormRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One choice of a list. The text is what the list shows; the value is what the form sends (the
// OPTION's VALUE, or the text when it has none).
struct CHtmlFormOption {
    std::string text;
    std::string value;
    bool selected = false;        // now
    bool defaultSelected = false; // as the page gave it, for a reset
};

class CHtmlFormField {
public:
    // A field with a new serial number.
    CHtmlFormField();
    // A deep copy with a new serial number and no control: a control shows one field only.
    CHtmlFormField(const CHtmlFormField& other);
    CHtmlFormField& operator=(const CHtmlFormField&) = delete;
    ~CHtmlFormField();

    const CFormRect& GetRect() const { return m_rect; }
    int32_t GetKind() const { return m_kind; }
    // Unique among all fields made or copied in this process.
    int32_t GetSerial() const { return m_serial; }
    // The text the control starts with (for a hidden or unknown input, a check box and a radio
    // button the tag as written, which is not what they send).
    const std::string& GetInitialText() const { return m_initialText; }
    const std::string& GetDefaultValue() const { return m_defaultValue; }
    const std::string& GetValue() const { return m_value; }
    void SetValue(std::string_view value) { m_value = value; }
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }
    bool IsMultiple() const { return m_multiple; }
    // False for a radio button whose name an earlier radio button of the form uses.
    bool IsGroupStart() const { return m_groupStart; }
    // The input's TYPE in capitals, the element's name, or one of the form page's own names.
    const std::string& GetKindText() const { return m_kindText; }
    const std::string& GetName() const { return m_name; }
    const std::vector<CHtmlFormOption>& GetOptions() const { return m_options; }
    // False when there is no such option.
    bool SelectOption(size_t index, bool selected);
    // The position of the field in its form.
    int32_t GetIndex() const { return m_index; }

    IFormFieldControl* GetControl() const { return m_control.get(); }
    void SetControl(std::unique_ptr<IFormFieldControl> control) { m_control = std::move(control); }

    // Appends what this field sends to `query` (see AppendFormUrlEncoded): text kinds their
    // value; lists their selected options (a drop-down list its first); buttons their value when
    // their name is `pressedButton` (letter case aside); check boxes and radio buttons their
    // value when checked. True when the query grew.
    bool AddToQuery(std::string& query, std::string_view pressedButton) const;

private:
    friend class CHtmlForm;

    CFormRect m_rect;
    int32_t m_kind = kFormFieldCaption;
    int32_t m_serial;
    std::string m_initialText;
    std::string m_defaultValue;
    std::string m_value;
    bool m_checked = false;
    bool m_multiple = false;
    bool m_groupStart = true;
    std::string m_kindText;
    std::string m_name;
    std::unique_ptr<IFormFieldControl> m_control;
    std::vector<CHtmlFormOption> m_options;
    int32_t m_index = 0;
};

} // namespace tollaven
