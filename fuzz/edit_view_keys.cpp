// Random key, typing, mouse, wheel and clipboard sequences on the editor view's logic over a
// random text: the buffer stays consistent, and after every step the caret and the selection
// lie inside the text and the scroll position inside its bounds. Changing the case of a
// selection keeps every line's bytes and characters as many as they were.
//
// Input: the text up to the first 0 byte, then steps of two bytes (what, argument).
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/viewers/support/fake_edit_clipboard.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_view_model.h"
#include "viewers/editor/syntax_rules.h"

namespace {

using namespace tollaven;

// The scheme measures its font, which needs Qt's font machinery; the offscreen platform gives
// it without a display.
void EnsureGuiApplication() {
    if (QGuiApplication::instance() != nullptr)
        return;
    // The last argument 0 keeps a platform already set in the environment. This has to run before
    // the application is constructed, which is when Qt chooses its platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication holds on to argc by reference and to argv, so both must live as long as the
    // application does; hence all are static.
    static int argc = 1;
    static char name[] = "fuzz_edit_view_keys";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

class CHost : public IEditViewHost {
public:
    void InvalidateLines(int32_t, int32_t) override {}
    void UpdateScrollBars() override {}
    void OnTextChanged() override {}
    void ScheduleRecolour() override {}
};

// Columns count display cells, not bytes, and may equal the width, which is the place after the
// last character. A buffer without lines is treated as one line of width 0, so only 0, 0 passes.
void CheckPosition(const CEditTextBuffer& buffer, int32_t line, int32_t column) {
    Require(line >= 0 && line < std::max(buffer.GetLineCount(), 1), "a line outside the text");
    const int32_t width = buffer.GetLineCount() > 0 ? buffer.GetLine(line).m_displayWidth : 0;
    Require(column >= 0 && column <= width, "a column outside its line");
}

// The buffer's own invariants come first, since the position checks below read its lines.
void Check(const CEditTextBuffer& buffer, const CEditColorScheme& scheme) {
    const std::string fault = buffer.CheckInvariants();
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    const SEditSelection& selection = scheme.m_selection;
    CheckPosition(buffer, selection.m_startLine, selection.m_startColumn);
    CheckPosition(buffer, selection.m_endLine, selection.m_endColumn);
    // The bound leaves room for one blank row below the text: 20 lines in 8 rows allow a first
    // line up to 13, while 5 lines allow only 0.
    Require(scheme.m_firstVisibleLine >= 0 &&
                scheme.m_firstVisibleLine <=
                    std::max(buffer.GetLineCount() - scheme.m_visibleRows + 1, 0),
            "a first visible line out of bounds");
    Require(scheme.m_firstVisibleColumn >= 0, "a negative first visible column");
}

// Each line's length in bytes and in cells.
std::vector<std::pair<int32_t, int32_t>> MeasureLines(const CEditTextBuffer& buffer) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line)
        sizes.emplace_back(buffer.GetLine(line).GetLength(), buffer.GetLine(line).m_displayWidth);
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureGuiApplication();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Without a 0 byte find returns npos, and the minimum makes the whole input the text.
    const size_t textEnd = std::min(input.find('\0'), input.size());
    CEditColorScheme scheme;
    CHost host;
    CFakeEditClipboard clipboard;
    // Declared before the model, as is the clipboard, so that both outlive the model that is given
    // their addresses.
    CEditTextBuffer buffer;
    buffer.SetSyntaxRules(new CSyntaxRules(3), true);
    buffer.SetText(input.substr(0, textEnd));
    buffer.EnableUndo(true);
    CEditViewModel model(scheme, host);
    model.SetBuffer(&buffer);
    model.SetClipboard(&clipboard);
    const int32_t cw = scheme.GetCharWidth();
    const int32_t lh = scheme.GetLineHeight();
    model.SetClientSize(30 * cw, 8 * lh);
    // Skips the 0 byte. The minimum keeps substr from throwing when the text took the whole input.
    std::string_view steps = input.substr(std::min(textEnd + 1, input.size()));
    for (; steps.size() >= 2; steps.remove_prefix(2)) {
        const auto what = static_cast<uint8_t>(steps[0]);
        const auto argument = static_cast<uint8_t>(steps[1]);
        // The low four bits choose the step and bits 4 to 6 the modifiers; 0x51 is a key with
        // modifiers 5. Bit 7 is ignored.
        const uint32_t modifiers = (what >> 4) & 7;
        switch (what & 15) {
        case 0:
        case 1:
        case 2: {
            const auto key = static_cast<EEditKey>(argument % (kEditKeyU + 1));
            const auto before = MeasureLines(buffer);
            model.HandleKey(key, modifiers);
            // Comparing the whole vectors also catches a line added or removed.
            if (key == kEditKeyU)
                Require(MeasureLines(buffer) == before, "a change of case changed a line's size");
            break;
        }
        case 3:
            // One byte at a time, so a multi-byte character arrives in pieces, and stray or 0
            // bytes arrive too.
            model.TypeText(std::string(1, static_cast<char>(argument)));
            break;
        case 4:
            model.MousePress((argument % 40 - 5) * cw, (argument / 40) * lh, modifiers);
            break;
        case 5:
            // Cells -5 to 34 and rows -4 to 11, so a drag can leave the initial 30 by 8 area on
            // every side.
            model.MouseMove((argument % 40 - 5) * cw, (argument / 16 - 4) * lh, modifiers);
            break;
        case 6:
            model.MouseRelease();
            break;
        case 7:
            model.MouseDoubleClick((argument % 40) * cw, (argument / 40) * lh);
            break;
        case 8:
            model.Wheel((argument - 128) / 40.0, (modifiers & kEditShift) != 0);
            break;
        case 9:
            // None to three copies of byte 10, 11 or 12: argument 7 gives three of byte 11,
            // argument 4 an empty text.
            clipboard.text = std::string(argument % 4, static_cast<char>('\n' + argument % 3));
            break;
        case 10:
            model.m_readOnly = (argument & 1) != 0;
            break;
        case 11:
            // Up to 49 cells by 5 rows; argument 0 gives an area of no size.
            model.SetClientSize((argument % 50) * cw, (argument / 50) * lh);
            break;
        case 12:
            // Below argument 75 the second offset is less than the first: 50 gives 150 and 50.
            // Offsets may be negative or past the end.
            model.SelectOffsets(argument * 3, argument * 7 - 300, true);
            break;
        case 13:
            model.m_showLineNumbers = (argument & 1) != 0;
            model.RefreshMargin();
            break;
        default:
            // Lines from -20 to 235, so the check below shows whether the model brings them into
            // bounds.
            model.SetFirstVisible(argument - 20, argument % 30);
            break;
        }
        Check(buffer, scheme);
    }
    return 0;
}
