#pragma once
// The syntax colouring of one language: it colours a whole text buffer into colour spans on its
// lines, and renders a range of lines cell by cell into a line sink.
//
// Languages: -1 detect on the next colouring, 0 none, 1 HTML, 2 XML, 3 C/C++.
// Colour indexes: 0 plain, 1 comment or script block, 2 number, 3 preprocessor line,
// 5 keyword or known tag name, 6 markup punctuation, 7 other tag names, 8 attribute name,
// 9 string, character literal or attribute value.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

class CEditTextBuffer;
class CEditColorScheme;
class IEditLineSink;

// Cells of equal colours on one row: {start column, cell count, text colour, background}.
struct SEditRun {
    int32_t m_startColumn = 0;
    int32_t m_cells = 0;
    uint32_t m_textColor = 0;
    uint32_t m_backColor = 0;
};

class ISyntaxRules {
public:
    virtual ~ISyntaxRules() = default;
    // The next ColorText colours again.
    virtual void Invalidate() { m_changeStamp = 0; }
    virtual void LayoutLine(const CEditTextBuffer& buffer, const CEditColorScheme& scheme,
                            int32_t line, std::vector<SEditRun>& runs) const = 0;
    virtual bool ColorRange(CEditTextBuffer& buffer, IEditLineSink& sink, int32_t firstLine,
                            int32_t lastLine, int32_t firstColumn, int32_t lastColumn) = 0;
    virtual bool IsStructureChar(char character) const = 0;
    virtual void SetAutoColor(bool autoColor) = 0;
    virtual bool ColorText(CEditTextBuffer& buffer) = 0;

    uint32_t GetChangeStamp() const { return m_changeStamp; }
    int32_t GetLanguage() const { return m_language; }

protected:
    uint32_t m_changeStamp = 0;
    int32_t m_language = 0;
};

// Where a construct starts or ends: a line and a byte position in its stored text.
struct STextPosition {
    int32_t m_line = 0;
    int32_t m_position = 0;
};

class CSyntaxRules : public ISyntaxRules {
public:
    explicit CSyntaxRules(int32_t language);

    void LayoutLine(const CEditTextBuffer& buffer, const CEditColorScheme& scheme, int32_t line,
                    std::vector<SEditRun>& runs) const override;
    bool ColorRange(CEditTextBuffer& buffer, IEditLineSink& sink, int32_t firstLine,
                    int32_t lastLine, int32_t firstColumn, int32_t lastColumn) override;
    bool IsStructureChar(char character) const override;
    void SetAutoColor(bool autoColor) override { m_autoColor = autoColor; }
    bool ColorText(CEditTextBuffer& buffer) override;

    virtual int32_t GetTagColor(std::string_view name) const;
    virtual int32_t GetAttributeNameColor(std::string_view) const { return 8; }
    virtual int32_t GetAttributeValueColor(std::string_view) const { return 9; }
    virtual int32_t GetWordColor(std::string_view word) const;
    // Colours (line1, column1) up to (line2, column2), the end excluded, across lines.
    virtual void AddColorSpan(CEditTextBuffer& buffer, int32_t color, int32_t line1,
                              int32_t column1, int32_t line2, int32_t column2) const;

    // The language the first 10 lines show: 1 for "<html", 2 for "<?xml" (any case), the
    // last line with either deciding; 0 without one.
    static int32_t DetectLanguage(const CEditTextBuffer& buffer);

    static constexpr int32_t kBlockCount = 4;

private:
    struct SBlock {
        std::string m_open;
        std::string m_close;
    };
    void SetupBlocks();

    std::array<SBlock, kBlockCount> m_blocks;
    bool m_autoColor = true;
};

// Character classes of the lexer (ASCII only).
bool IsSyntaxSpace(char c);
bool IsWordStart(char c);
bool IsWordChar(char c);

} // namespace tollaven
