/*
 * Turns small pieces of HTML into forms and checks the resulting fields, their positions on the
 * page and the query string they produce. Most tests share one fixture form: Build gives it a new
 * source, which also lays out the page and builds a first query, then Field and Named pick out
 * fields to inspect or change. After a change, BuildQuery must run before GetQuery shows it.
 * Further tests add fields by hand, copy and clear forms, and count destroyed controls to see who
 * owns them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "links/forms/html_form.h"
#include "links/tree/link_item.h"

namespace tollaven {
namespace {

// Where the first field of a built page ends up: the page starts at 7, an echo or a field that
// shows its own tag sits 10 below it and is 24 high, the field after an echo 1 below that.
constexpr int32_t kFirstTop = 17;
// 17 for the echo's top, plus its height of 24, plus the gap of 1.
constexpr int32_t kAfterEchoTop = 42;

// Counts the controls destroyed, as the window layer's widgets would be.
class CCountedControl : public IFormFieldControl {
public:
    explicit CCountedControl(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedControl() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// A form built from `html`; its fields without the page's own seven controls.
class HtmlForm : public ::testing::Test {
protected:
    // SetSource appends these controls after the fields of the HTML, even when the HTML is empty.
    // PageControlsFollowTheForm checks both their number and their order.
    static constexpr size_t kPageControls = 7;

    void Build(const std::string& html) { m_form.SetSource(html, "http://example.test/act"); }
    // Valid after Build: with fewer than seven fields, as in an empty or cleared form, the
    // unsigned subtraction would wrap to a huge count. One echoed text box gives 9 - 7 = 2.
    size_t FormFieldCount() const { return m_form.GetFieldCount() - kPageControls; }
    // An index past the end records a failure and returns the empty `m_missing`, so the test goes
    // on to its other checks and does not dereference a null pointer.
    const CHtmlFormField& Field(size_t index) const {
        const CHtmlFormField* field = m_form.GetField(index);
        EXPECT_NE(field, nullptr) << index;
        return field != nullptr ? *field : m_missing;
    }
    // The first field of the form (not an echo) named `name`.
    const CHtmlFormField* Named(const std::string& name) const {
        // The bound keeps the page's own controls out of the search. Names are compared exactly,
        // and null means that no field has this name.
        for (size_t i = 0; i < FormFieldCount(); ++i) {
            if (Field(i).GetName() == name)
                return &Field(i);
        }
        return nullptr;
    }

    CHtmlForm m_form;
    CHtmlFormField m_missing;
};

// Covers which fields reach the query and how they are written there. A form with nothing to send
// gives an empty string, not a lone "?". Spaces become "+" and a real plus becomes "%2B", so "x+y"
// is sent as "x%2By". A button is sent when its name is pressed, whatever the case: "MAP" presses
// "map".
TEST_F(HtmlForm, EdgeCasesOfThePage) {
    struct {
        const char* what;
        const char* html;
        const char* pressed;
        const char* query;
    } const cases[] = {
        {"text box alone", "<input name=q value=abc><input type=submit name=go>", "", "?q=abc"},
        {"pressed submit sends its text", "<input name=q value=abc><input type=submit name=go>",
         "go", "?q=abc&go=Submit+Query"},
        {"select without SIZE and SELECTED", "<select name=s><option>one<option>two</select>", "",
         "?s=one"},
        {"file input", "<input type=file name=f value=x><input type=hidden name=h value=1>", "f",
         "?h=1"},
        {"unknown type is sent like a hidden field", "<input type=range name=r value=5>", "",
         "?r=5"},
        {"unchecked boxes send nothing",
         "<input type=checkbox name=c value=1><input type=radio name=r value=2>", "", ""},
        {"checked boxes send their value",
         "<input type=checkbox name=c value=1 checked><input type=radio name=r value=2 CHECKED>",
         "", "?c=1&r=2"},
        {"CHECKED inside another attribute's value",
         "<input type=checkbox name=c value=1 title='checked'>", "", ""},
        {"image button when pressed", "<input type=image name=map value=here src=m.gif>", "MAP",
         "?map=here"},
        {"reset and button are buttons too",
         "<input type=reset name=r><input type=button name=b value=Go>", "b", "?b=Go"},
        {"nameless fields and echoes are never sent",
         "<form><input value=a><textarea>t</textarea><input type=submit></form>", "", ""},
        {"password and text area",
         "<input type=password name=p value='s e'><textarea "
         "name=t>x+y</textarea>",
         "", "?p=s+e&t=x%2By"},
    };
    for (const auto& c : cases) {
        Build(c.html);
        // Rows without a pressed button skip this call, so they check the query that SetSource
        // itself has left behind.
        if (*c.pressed != '\0')
            m_form.BuildQuery(c.pressed);
        EXPECT_EQ(m_form.GetQuery(), c.query) << c.what;
    }
}

// Sizes follow from the attributes: 10 per character of SIZE or COLS and 24 per row, so COLS 40
// and ROWS 3 give 400 by 72. A missing or unusable number falls back to 240 wide, 160 for buttons,
// and two rows. Numbers are capped at 1000, hence 10000 and 24000. An image button stays 32 by 32
// whatever its SIZE.
TEST_F(HtmlForm, EachControlKindIsLaidOutWithItsTexts) {
    struct {
        const char* html;
        // True when the tag is shown in a static text field of its own above the control.
        // Otherwise the control carries the tag in its own text and is the single field made from
        // the input.
        bool echoed;
        int32_t kind;
        const char* kindText;
        int32_t width, height;
        const char* initialText; // "=" stands for the tag as written
        // What the query would carry, with entities decoded. It differs from the initial text
        // where that shows the tag: the hidden field displays its markup but holds "a & b".
        const char* value;
        bool checked;
    } const cases[] = {
        {"<input name=n value=v size=5>", true, kFormFieldTextBox, "TEXT", 50, 24, "v", "v", false},
        {"<INPUT TYPE=Text name=n>", true, kFormFieldTextBox, "TEXT", 240, 24, "", "", false},
        {"<input type='' name=n>", true, kFormFieldTextBox, "TEXT", 240, 24, "", "", false},
        {"<input type=password name=n value=s size=0>", true, kFormFieldPasswordBox, "PASSWORD",
         240, 24, "s", "s", false},
        {"<input type=submit name=n>", true, kFormFieldPushButton, "SUBMIT", 160, 24,
         "Submit Query", "Submit Query", false},
        {"<input type=reset name=n value=Clear size=8>", true, kFormFieldPushButton, "RESET", 80,
         24, "Clear", "Clear", false},
        {"<input type=button name=n>", true, kFormFieldPushButton, "BUTTON", 160, 24, "Button",
         "Button", false},
        {"<input type=image name=n value=v src=i.gif size=9>", true, kFormFieldImageButton, "IMAGE",
         32, 32, "v", "v", false},
        {"<input type=hidden name=n value='a &amp; b'>", false, kFormFieldStaticText, "", 600, 24,
         "=", "a & b", false},
        {"<input type=checkbox name=n value=v checked>", false, kFormFieldCheckBox, "CHECKBOX", 600,
         24, "=", "v", true},
        {"<input type=radio name=n value=v>", false, kFormFieldRadioButton, "RADIO", 600, 24, "=",
         "v", false},
        {"<input type=range name=n value=3>", false, kFormFieldStaticText, "RANGE", 600, 24,
         "= (UNKNOWN)", "3", false},
        // SIZE that is no number, below 1 or beyond the cap.
        {"<input name=n size=abc>", true, kFormFieldTextBox, "TEXT", 240, 24, "", "", false},
        {"<input name=n size=-3>", true, kFormFieldTextBox, "TEXT", 240, 24, "", "", false},
        {"<input name=n size=' 7 '>", true, kFormFieldTextBox, "TEXT", 70, 24, "", "", false},
        {"<input name=n size=99999999999>", true, kFormFieldTextBox, "TEXT", 10000, 24, "", "",
         false},
        {"<textarea name=n cols=40 rows=3>t</textarea>", true, kFormFieldMultiLineText, "TEXTAREA",
         400, 72, "t", "t", false},
        {"<textarea name=n cols=0 rows=x></textarea>", true, kFormFieldMultiLineText, "TEXTAREA",
         240, 48, "", "", false},
        {"<textarea name=n cols=5000 rows=5000>", true, kFormFieldMultiLineText, "TEXTAREA", 10000,
         24000, "", "", false},
    };
    for (const auto& c : cases) {
        Build(c.html);
        SCOPED_TRACE(c.html);
        ASSERT_EQ(FormFieldCount(), c.echoed ? 2u : 1u);
        const CHtmlFormField& field = Field(c.echoed ? 1 : 0);
        // The start tag ends at the first ">", which holds because no row has that character
        // inside an attribute value. For a text area this leaves out its content and end tag, as
        // the echo does.
        const std::string markup = std::string(c.html).substr(0, std::string(c.html).find('>') + 1);
        std::string initial = c.initialText;
        // The sign is replaced by the tag and the rest is kept, so "= (UNKNOWN)" becomes the tag
        // followed by " (UNKNOWN)".
        if (initial.starts_with('='))
            initial = markup + initial.substr(1);
        const int32_t top = c.echoed ? kAfterEchoTop : kFirstTop;
        EXPECT_EQ(field.GetKind(), c.kind);
        EXPECT_EQ(field.GetKindText(), c.kindText);
        EXPECT_EQ(field.GetName(), "n");
        EXPECT_EQ(field.GetRect().left, 0);
        EXPECT_EQ(field.GetRect().top, top);
        // Right equals the width because the left edge is 0.
        EXPECT_EQ(field.GetRect().right, c.width);
        EXPECT_EQ(field.GetRect().bottom, top + c.height);
        EXPECT_EQ(field.GetInitialText(), initial);
        EXPECT_EQ(field.GetDefaultValue(), c.value);
        EXPECT_EQ(field.GetValue(), c.value);
        EXPECT_EQ(field.IsChecked(), c.checked);
        EXPECT_EQ(field.GetIndex(), c.echoed ? 1 : 0);
        if (c.echoed) {
            EXPECT_EQ(Field(0).GetKind(), kFormFieldStaticText);
            EXPECT_EQ(Field(0).GetInitialText(), markup);
            EXPECT_EQ(Field(0).GetRect().top, kFirstTop);
        }
    }
}

// One file input makes three fields: the echo, the box and the button. Box and button share the
// name and the kind text "FILE", which sets them apart from an ordinary text box and push button
// of the same kinds.
TEST_F(HtmlForm, FileInputIsABoxAndABrowseButtonThatSendNothing) {
    Build("<input type=file name=att size=20>");
    ASSERT_EQ(FormFieldCount(), 3u);
    const CHtmlFormField& box = Field(1);
    const CHtmlFormField& browse = Field(2);
    EXPECT_EQ(box.GetKind(), kFormFieldTextBox);
    EXPECT_EQ(box.GetRect().right, 200);
    EXPECT_EQ(box.GetValue(), "");
    EXPECT_EQ(browse.GetKind(), kFormFieldPushButton);
    EXPECT_EQ(browse.GetValue(), "Browse...");
    // The button goes below the box and not beside it: the box spans 42 to 66, so the button
    // starts at 67.
    EXPECT_EQ(browse.GetRect().top, box.GetRect().bottom + 1);
    EXPECT_EQ(browse.GetRect().right, 160);
    for (const CHtmlFormField* field : {&box, &browse}) {
        EXPECT_EQ(field->GetKindText(), "FILE");
        EXPECT_EQ(field->GetName(), "att");
    }
    // The box gets a value and the button's name is pressed, so the empty query cannot be put down
    // to an empty box or an unpressed button.
    m_form.GetField(1)->SetValue("/etc/passwd");
    m_form.BuildQuery("att");
    EXPECT_EQ(m_form.GetQuery(), "");
}

// The label runs from the input to the next tag, is trimmed and decoded, and is joined to the tag
// without a space. The second input is followed directly by a tag, so its label is empty and
// "bold" is not taken.
TEST_F(HtmlForm, CheckBoxAndRadioLabelIsTheTextAfterTheInput) {
    Build("<input type=checkbox name=a value=1>  Keep me &amp; signed in \n<p>"
          "<input type=radio name=b value=2><b>bold</b>");
    EXPECT_EQ(Named("a")->GetInitialText(),
              "<input type=checkbox name=a value=1>Keep me & signed in");
    EXPECT_EQ(Named("b")->GetInitialText(), "<input type=radio name=b value=2>");
}

TEST_F(HtmlForm, RadioButtonOfARepeatedNameStartsNoGroup) {
    Build("<input type=radio name=size value=s><input type=radio name=size value=m>"
          "<input type=radio name=Size value=l><input type=checkbox name=size>"
          "<input type=radio name=size value=xl>");
    // The last button, "xl", still belongs to the group begun by the first field, although a
    // differently named radio button and a check box stand between them.
    std::vector<bool> starts;
    for (size_t i = 0; i < FormFieldCount(); ++i)
        starts.push_back(Field(i).IsGroupStart());
    // Names compare exactly; a check box of the same name starts its own group.
    EXPECT_EQ(starts, (std::vector<bool>{true, false, true, true, false}));
}

// A list that allows one selection picks its first option when none is marked, and keeps the first
// when several are. A list with several selections may have none, and then sends nothing. An
// option without VALUE sends its text, while an empty VALUE is kept and gives "s=".
TEST_F(HtmlForm, SelectListsTheirOptionsAndSendTheSelectedValues) {
    struct Option {
        std::string text, value;
        bool selected;
        bool operator==(const Option&) const = default;
    };
    struct {
        const char* html;
        int32_t kind;
        // 24 per visible row, so SIZE 3 gives 72. SIZE 9999 is capped at 1000 rows, which gives
        // 24000.
        int32_t height;
        bool multiple;
        std::vector<Option> options;
        // The nested list in the last but one row becomes a field of its own, so "t=inner" follows
        // the outer list's value and "inner" is not among the outer options.
        const char* query;
    } const cases[] = {
        {"<select name=s><option>one<option>two</select>",
         kFormFieldDropDownList,
         24,
         false,
         {{"one", "one", true}, {"two", "two", false}},
         "?s=one"},
        {"<select name=s size=0><option value=1>One</option>\n<option value=2 selected>Two"
         "</option></select>",
         kFormFieldDropDownList,
         24,
         false,
         {{"One", "1", false}, {"Two", "2", true}},
         "?s=2"},
        // SIZE 1 allows one selection, MULTIPLE or not.
        {"<select name=s multiple><option selected>a<option selected>b</select>",
         kFormFieldDropDownList,
         24,
         false,
         {{"a", "a", true}, {"b", "b", false}},
         "?s=a"},
        {"<select name=s size=3 multiple><option selected>a<option>b<option selected>c</select>",
         kFormFieldListBox,
         72,
         true,
         {{"a", "a", true}, {"b", "b", false}, {"c", "c", true}},
         "?s=a&s=c"},
        {"<select name=s size=3 multiple><option>a<option>b</select>",
         kFormFieldListBox,
         72,
         true,
         {{"a", "a", false}, {"b", "b", false}},
         ""},
        {"<select name=s size=2><option>a<option selected>b<option selected>c</select>",
         kFormFieldListBox,
         48,
         false,
         {{"a", "a", false}, {"b", "b", true}, {"c", "c", false}},
         "?s=b"},
        // SELECTED counts as an attribute only.
        {"<select name=s><option>a<option title=selected>b</select>",
         kFormFieldDropDownList,
         24,
         false,
         {{"a", "a", true}, {"b", "b", false}},
         "?s=a"},
        // Groups, markup inside an option, entities, an empty VALUE, a nested list.
        {"<select name=s size=9999><optgroup label=g><option value=''>  Caf&amp;e <b>noir</b>"
         "</optgroup><option>x<select name=t><option>inner</select> y</select>",
         kFormFieldListBox,
         24000,
         false,
         {{"Caf&e noir", "", true}, {"x y", "x y", false}},
         "?s=&t=inner"},
        {"<select name=s></select>", kFormFieldDropDownList, 24, false, {}, ""},
    };
    for (const auto& c : cases) {
        Build(c.html);
        SCOPED_TRACE(c.html);
        const CHtmlFormField* field = Named("s");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetKind(), c.kind);
        EXPECT_EQ(field->GetKindText(), "SELECT");
        EXPECT_EQ(field->GetRect().right, 200);
        EXPECT_EQ(field->GetRect().bottom - field->GetRect().top, c.height);
        EXPECT_EQ(field->IsMultiple(), c.multiple);
        // The options are copied into the local type so that one comparison covers text, value and
        // selection, in order.
        std::vector<Option> options;
        for (const CHtmlFormOption& option : field->GetOptions()) {
            options.push_back({option.text, option.value, option.selected});
            // Nothing has been selected by a user yet, so the default state and the current one
            // must agree.
            EXPECT_EQ(option.defaultSelected, option.selected);
        }
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(m_form.GetQuery(), c.query);
    }
}

// Line breaks and spaces at both ends stay, including the break right after the start tag, and
// entities are decoded.
TEST_F(HtmlForm, TextAreaTakesItsTextAsWritten) {
    Build("<textarea name=t>\n  two lines &lt;b&gt;\nend  </textarea>");
    EXPECT_EQ(Named("t")->GetValue(), "\n  two lines <b>\nend  ");
    // The text stops at the first tag. Here that tag comes at once, so the value is empty and
    // "bold" is not picked up.
    Build("<textarea name=t><b>bold</b></textarea>");
    EXPECT_EQ(Named("t")->GetValue(), "");
}

// METHOD is compared as a whole word without regard to case, so "postal" does not count. The rows
// that expect false come after those that expect true, which also shows that a new source resets
// the flag.
TEST_F(HtmlForm, FormTagIsEchoedAndSetsThePostFlag) {
    struct {
        const char* html;
        bool post;
    } const cases[] = {
        {"<form method=POST action=x>", true},
        {"<form method=post>", true},
        {"<FORM METHOD='Post'>", true},
        {"<form method=get>", false},
        {"<form>", false},
        {"<form method=postal>", false},
    };
    for (const auto& c : cases) {
        Build(std::string(c.html) + "<input type=hidden name=h></form>");
        EXPECT_EQ(m_form.IsPost(), c.post) << c.html;
        // The echo of the form tag and the hidden input; the end tag adds no field.
        ASSERT_EQ(FormFieldCount(), 2u);
        EXPECT_EQ(Field(0).GetKind(), kFormFieldStaticText);
        EXPECT_EQ(Field(0).GetInitialText(), c.html);
        EXPECT_EQ(Field(0).GetName(), "");
        EXPECT_EQ(Field(0).GetKindText(), "");
    }
}

// The first caption starts 30 below the running position: 7 + 30 = 37. A box starts 4 below its
// caption, and the next group 10 below the box. The three buttons share one row, each 160 wide
// with 10 between them.
TEST_F(HtmlForm, PageControlsFollowTheForm) {
    Build("");
    ASSERT_EQ(m_form.GetFieldCount(), kPageControls);
    struct {
        int32_t kind;
        const char* kindText;
        CFormRect rect;
        const char* text;
    } const expected[] = {
        {kFormFieldCaption, "", {0, 37, 600, 61}, "URL:"},
        {kFormFieldTextBox, "_URL_", {0, 65, 600, 89}, "http://example.test/act"},
        {kFormFieldCaption, "", {0, 99, 600, 123}, "Resulting FORM string for sending to server:"},
        {kFormFieldMultiLineText, "_RESULT_", {0, 127, 600, 247}, ""},
        {kFormFieldPushButton, "_UPDATE_", {0, 257, 160, 281}, "Update"},
        {kFormFieldPushButton, "_RESET_", {170, 257, 330, 281}, "Reset"},
        {kFormFieldPushButton, "_SUBMIT_", {340, 257, 500, 281}, "Submit to server"},
    };
    for (size_t i = 0; i < kPageControls; ++i) {
        const CHtmlFormField& field = Field(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(field.GetKind(), expected[i].kind);
        EXPECT_EQ(field.GetKindText(), expected[i].kindText);
        EXPECT_EQ(field.GetName(), "");
        EXPECT_EQ(field.GetRect().left, expected[i].rect.left);
        EXPECT_EQ(field.GetRect().top, expected[i].rect.top);
        EXPECT_EQ(field.GetRect().right, expected[i].rect.right);
        EXPECT_EQ(field.GetRect().bottom, expected[i].rect.bottom);
        EXPECT_EQ(field.GetValue(), expected[i].text);
    }
    // These are positions among all fields of the form, so they shift when fields come before the
    // page controls: one hidden input turns 1 and 3 into 2 and 4.
    EXPECT_EQ(m_form.GetAddressFieldIndex(), 1);
    EXPECT_EQ(m_form.GetQueryFieldIndex(), 3);
    EXPECT_EQ(m_form.GetY(), 281);
    EXPECT_EQ(m_form.GetWidestWidth(), 600);

    // With a form above them they move down and show its query.
    Build("<input type=hidden name=h value=1>");
    // The hidden field covers 17 to 41, and the first page caption keeps its distance of 30 from
    // what is above it.
    EXPECT_EQ(Field(1).GetRect().top, 41 + 30);
    EXPECT_EQ(Field(4).GetValue(), "?h=1");
    EXPECT_EQ(m_form.GetAddressFieldIndex(), 2);
    EXPECT_EQ(m_form.GetQueryFieldIndex(), 4);
    // Pressing a page button sends nothing: none of them has a name.
    m_form.BuildQuery("_SUBMIT_");
    EXPECT_EQ(m_form.GetQuery(), "?h=1");
}

TEST_F(HtmlForm, PressedButtonIsRememberedForLaterQueries) {
    Build("<input name=q value=1><input type=submit name=a value=A>"
          "<input type=submit name=b value=B>");
    EXPECT_EQ(m_form.GetQuery(), "?q=1");
    m_form.BuildQuery("b");
    EXPECT_EQ(m_form.GetQuery(), "?q=1&b=B");
    // Index 1 is the text box, since index 0 is the echo of its tag.
    m_form.GetField(1)->SetValue("2 & 3");
    // An empty name keeps the button pressed last, so "b" is sent again, now with the new text:
    // the space turns into "+" and "&" into "%26".
    m_form.BuildQuery("");
    EXPECT_EQ(m_form.GetQuery(), "?q=2+%26+3&b=B");
    EXPECT_EQ(m_form.GetPressedButton(), "b");
    // Another button replaces the remembered one. "A" finds the field "a" because case is ignored.
    m_form.BuildQuery("A");
    EXPECT_EQ(m_form.GetQuery(), "?q=2+%26+3&a=A");
}

TEST_F(HtmlForm, CopyIsDeepWithNewSerialsAndNoControls) {
    Build("<form method=post><input type=radio name=r value=1 checked><select name=s>"
          "<option>a<option selected>b</select></form>");
    // No field has this name, so the query does not change, but the original now remembers a
    // pressed button. That gives the check for an empty one in the copy its meaning.
    m_form.BuildQuery("pressed");
    int destroyed = 0;
    m_form.GetField(1)->SetControl(std::make_unique<CCountedControl>(destroyed));

    CHtmlForm copy;
    // Copy must drop this field; if it were kept, the field count and each index compared below
    // would be off.
    copy.AddField(kFormFieldTextBox, "TEXT", "old", 0, 0, 1, 1, "old");
    copy.Copy(m_form);
    ASSERT_EQ(copy.GetFieldCount(), m_form.GetFieldCount());
    EXPECT_TRUE(copy.IsPost());
    EXPECT_EQ(copy.GetQuery(), m_form.GetQuery());
    EXPECT_EQ(copy.GetSource(), m_form.GetSource());
    EXPECT_EQ(copy.GetAction(), m_form.GetAction());
    EXPECT_EQ(copy.GetY(), m_form.GetY());
    EXPECT_EQ(copy.GetWidestWidth(), m_form.GetWidestWidth());
    EXPECT_EQ(copy.GetQueryFieldIndex(), m_form.GetQueryFieldIndex());
    EXPECT_EQ(copy.GetAddressFieldIndex(), m_form.GetAddressFieldIndex());
    EXPECT_EQ(copy.GetPressedButton(), "");
    for (size_t i = 0; i < copy.GetFieldCount(); ++i) {
        const CHtmlFormField& a = *m_form.GetField(i);
        const CHtmlFormField& b = *copy.GetField(i);
        // Serials tell fields apart across forms, so a copied field gets a new one, while its
        // index stays its position in its own form.
        EXPECT_NE(a.GetSerial(), b.GetSerial());
        EXPECT_EQ(b.GetIndex(), static_cast<int32_t>(i));
        EXPECT_EQ(b.GetControl(), nullptr);
        EXPECT_EQ(a.GetKind(), b.GetKind());
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetValue(), b.GetValue());
        EXPECT_EQ(a.IsChecked(), b.IsChecked());
        EXPECT_EQ(a.GetOptions().size(), b.GetOptions().size());
    }
    // The copy is its own: changing it leaves the original as it was.
    copy.GetField(1)->SetChecked(false);
    // Field 3 is the list, after the echoes of the form and select tags and the radio button.
    // Selecting "a" unselects "b", and with the radio button unchecked "s=a" is all that is left
    // to send.
    copy.GetField(3)->SelectOption(0, true);
    copy.BuildQuery("");
    EXPECT_EQ(copy.GetQuery(), "?s=a");
    EXPECT_TRUE(m_form.GetField(1)->IsChecked());
    // A radio button added to the copy knows the names the original used.
    EXPECT_FALSE(copy.AddField(kFormFieldRadioButton, "RADIO", "r", 0, 0, 1, 1, "").IsGroupStart());
    EXPECT_EQ(destroyed, 0);
    // Copying a form onto itself must leave its fields in place. Clearing before copying would
    // destroy the control and lose the fields.
    m_form.Copy(m_form);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(HtmlForm, ClearDeletesFieldsWithTheirControlsAndKeepsTheTexts) {
    Build("<form method=post><input name=q value=1></form>");
    int destroyed = 0;
    for (size_t i = 0; i < m_form.GetFieldCount(); ++i)
        m_form.GetField(i)->SetControl(std::make_unique<CCountedControl>(destroyed));
    // Taken before Clear, which brings the count to zero.
    const size_t fields = m_form.GetFieldCount();
    m_form.Clear();
    EXPECT_EQ(destroyed, static_cast<int>(fields));
    EXPECT_EQ(m_form.GetFieldCount(), 0u);
    EXPECT_EQ(m_form.GetField(0), nullptr);
    EXPECT_EQ(m_form.GetY(), 0);
    EXPECT_EQ(m_form.GetWidestWidth(), 0);
    // -1 stands for no such field; 0 would be a valid index.
    EXPECT_EQ(m_form.GetQueryFieldIndex(), -1);
    EXPECT_EQ(m_form.GetAddressFieldIndex(), -1);
    // Clear removes the fields and the layout but not the texts, so the last query can still be
    // read, as can the source and the POST flag.
    EXPECT_EQ(m_form.GetQuery(), "?q=1");
    EXPECT_EQ(m_form.GetSource(), "<form method=post><input name=q value=1></form>");
    EXPECT_TRUE(m_form.IsPost());
    // A radio name of the cleared fields no longer counts.
    EXPECT_TRUE(
        m_form.AddField(kFormFieldRadioButton, "RADIO", "q", 0, 0, 1, 1, "").IsGroupStart());
}

// The numbers passed are the left edge, the gap above, the width and the height. The first field
// ends at 3 + 20 = 23, so the second, with a gap of 1, starts at 24 and ends at 34, which becomes
// the new running position.
TEST_F(HtmlForm, AddFieldLaysOutFromTheRunningPosition) {
    CHtmlForm form;
    CHtmlFormField& a = form.AddField(kFormFieldTextBox, "TEXT", "a", 5, 3, 100, 20, "x");
    // `a` is still used after this call, so adding a field must not move the ones already there in
    // memory.
    CHtmlFormField& b = form.AddField(kFormFieldCaption, "", "", -2, 1, 40, 10, "y");
    EXPECT_EQ(a.GetRect().left, 5);
    EXPECT_EQ(a.GetRect().top, 3);
    EXPECT_EQ(a.GetRect().right, 105);
    EXPECT_EQ(a.GetRect().bottom, 23);
    EXPECT_EQ(b.GetRect().left, -2);
    EXPECT_EQ(b.GetRect().top, 24);
    EXPECT_EQ(b.GetRect().bottom, 34);
    EXPECT_EQ(b.GetIndex(), 1);
    EXPECT_EQ(form.GetY(), 34);
    // The widest width, not the furthest right edge, which is 105 here because the first field
    // starts at 5.
    EXPECT_EQ(form.GetWidestWidth(), 100);
    EXPECT_EQ(a.GetInitialText(), "x");
    EXPECT_EQ(a.GetDefaultValue(), "x");
    EXPECT_EQ(a.GetValue(), "x");
    EXPECT_TRUE(a.IsGroupStart());
    EXPECT_GT(b.GetSerial(), a.GetSerial());
    // Sums that would leave the int32 range stop at its end.
    CHtmlFormField& huge =
        form.AddField(kFormFieldCaption, "", "", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, "");
    EXPECT_EQ(huge.GetRect().left, INT32_MAX);
    EXPECT_EQ(huge.GetRect().top, INT32_MAX);
    EXPECT_EQ(huge.GetRect().right, INT32_MAX);
    EXPECT_EQ(huge.GetRect().bottom, INT32_MAX);
    EXPECT_EQ(form.GetY(), INT32_MAX);
    // The running position is already at the limit, so a gap of 10 must leave the top there and
    // not wrap to a negative number.
    EXPECT_EQ(form.AddField(kFormFieldCaption, "", "", 0, 10, 1, 1, "").GetRect().top, INT32_MAX);
}

TEST(HtmlFormField, WhatEachKindSends) {
    struct {
        int32_t kind;
        // Tried in this order on one field: another button pressed, the field itself pressed, and
        // no button pressed but the field checked.
        bool always, whenPressed, whenChecked;
    } const cases[] = {
        {kFormFieldCaption, false, false, false},    {1, false, false, false},
        {kFormFieldTextBox, true, true, true},       {kFormFieldStaticText, true, true, true},
        {kFormFieldMultiLineText, true, true, true}, {kFormFieldPlainText, true, true, true},
        {kFormFieldPasswordBox, true, true, true},   {kFormFieldPushButton, false, true, false},
        {kFormFieldImageButton, false, true, false}, {kFormFieldCheckBox, false, false, true},
        {kFormFieldRadioButton, false, false, true}, {14, false, false, false},
    };
    CHtmlForm form;
    for (const auto& c : cases) {
        CHtmlFormField& field = form.AddField(c.kind, "", "n", 0, 0, 1, 1, "v w");
        // The query starts with a pair already in it, so a field that is sent has to join with
        // "&". A field that is not sent must leave the string as it was and return false.
        auto sends = [&](std::string_view pressed) {
            std::string query = "?a=1";
            const bool added = field.AddToQuery(query, pressed);
            EXPECT_EQ(query, added ? "?a=1&n=v+w" : "?a=1") << c.kind;
            return added;
        };
        EXPECT_EQ(sends("other"), c.always) << c.kind;
        // The field is named "n", so pressing "N" also checks that case is ignored.
        EXPECT_EQ(sends("N"), c.whenPressed) << c.kind;
        // Set after the first two calls, which need the field unchecked; a check box would
        // otherwise be sent in them too.
        field.SetChecked(true);
        EXPECT_EQ(sends(""), c.whenChecked) << c.kind;
    }
}

TEST(HtmlFormNode, FormNodeOwnsItsForm) {
    int destroyed = 0;
    auto* node = new CLinkItem(nullptr, false);
    EXPECT_EQ(node->GetForm(), nullptr);
    auto form = std::make_unique<CHtmlForm>();
    form->SetSource("<input name=a>", "http://h/");
    form->GetField(0)->SetControl(std::make_unique<CCountedControl>(destroyed));
    // Taken before the move, which leaves `form` empty, to check that the node holds this very
    // form and not a copy.
    CHtmlForm* kept = form.get();
    node->SetForm(std::move(form));
    EXPECT_EQ(node->GetForm(), kept);
    // Setting a new form destroys the old one together with its fields and their controls, so the
    // count goes to 1.
    node->SetForm(std::make_unique<CHtmlForm>());
    EXPECT_EQ(destroyed, 1);
    node->GetForm()->SetSource("<input name=b>", "http://h/");
    node->GetForm()->GetField(0)->SetControl(std::make_unique<CCountedControl>(destroyed));
    // The node is given up through Release and not with delete. Its form goes with it, and the
    // second control brings the count to 2.
    node->Release();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
} // namespace tollaven
