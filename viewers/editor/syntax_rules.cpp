/*
 * Splits an edit buffer's text into coloured spans and turns its lines into cells or runs for
 * display. ColorText settles the language, clears the old spans and runs a CLexer, which walks a
 * cursor once from start to end and stores its spans in the buffer's lines through AddColorSpan.
 * ColorRange reads those spans back while it feeds a window of cells to a sink, so it relies on
 * their being in text order. LayoutLine works apart from the spans and groups cells by plain and
 * selected colours. The buffer's change stamp decides whether a new pass is needed.
 */
#include "viewers/editor/syntax_rules.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/ascii.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_line_sink.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"
#include "viewers/editor/syntax_keyword_tables.h"
#include "viewers/editor/syntax_text_cursor.h"

namespace tollaven {
namespace {

// Stands until the first ColorText that has work to do replaces it with what DetectLanguage finds;
// 0 then means that no language was recognised.
constexpr int32_t kLanguageDetect = -1;
constexpr int32_t kLanguageHtml = 1;
constexpr int32_t kLanguageXml = 2;
constexpr int32_t kLanguageCpp = 3;
constexpr int32_t kDetectionLines = 10;

constexpr int32_t kBlockColor = 1;
constexpr int32_t kNumberColor = 2;
constexpr int32_t kPreprocessorColor = 3;
constexpr int32_t kPunctuationColor = 6;

// Texts of unequal length are unequal, so callers may pass a piece cut short by the end of a line.
bool EqualsFolded(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (ToAsciiLower(text[i]) != ToAsciiLower(pattern[i]))
            return false;
    }
    return true;
}

// Whether the pattern stands at the cursor, ignoring case, possibly across line ends; the cursor
// is moved behind it when it does.
bool MatchAt(CTextCursor& cursor, std::string_view pattern) {
    // When the rest of the line is long enough, the line alone decides and the slower walk over
    // line ends is not needed.
    const std::string_view rest = cursor.GetLineRest();
    if (rest.size() >= pattern.size()) {
        if (!EqualsFolded(rest.substr(0, pattern.size()), pattern))
            return false;
        cursor.MoveInLine(cursor.GetColumn() + static_cast<int32_t>(pattern.size()));
        return true;
    }
    // The walk runs on a copy, so a mismatch halfway leaves the caller's cursor where it was.
    CTextCursor probe = cursor;
    for (char c : pattern) {
        if (probe.IsEmpty() || ToAsciiLower(probe.Peek()) != ToAsciiLower(c))
            return false;
        probe.Next();
    }
    cursor = probe;
    return true;
}

// The next place in `text` from `from` where `c` stands in either case.
size_t FindFolded(std::string_view text, size_t from, char c) {
    // A character without case can be left to memchr. The caller's `from` may equal the size after
    // a hit on the last character; that gives no match.
    if (!IsAsciiAlpha(c)) {
        const void* found =
            from < text.size() ? std::memchr(text.data() + from, c, text.size() - from) : nullptr;
        return found == nullptr
                   ? std::string_view::npos
                   : static_cast<size_t>(static_cast<const char*>(found) - text.data());
    }
    const char lower = ToAsciiLower(c);
    for (size_t i = from; i < text.size(); ++i) {
        if (ToAsciiLower(text[i]) == lower)
            return i;
    }
    return std::string_view::npos;
}

// An empty pattern would count as a line end too; TakeBlocks keeps those out by skipping blocks
// with an empty close.
bool IsLineEndPattern(std::string_view pattern) {
    return std::all_of(pattern.begin(), pattern.end(), IsLineBreakChar);
}

// Moves the cursor behind the closing string, ignoring case, or to the end of the text. A
// closing line end ends the block at the end of its line, whichever line end that line has.
void SkipPastClose(CTextCursor& cursor, std::string_view close) {
    // This is what lets the "\r\n" close of a "//" block work on a line that ends in "\n" alone.
    if (IsLineEndPattern(close)) {
        if (!cursor.IsEmpty())
            cursor.NextLine();
        return;
    }
    while (!cursor.IsEmpty()) {
        const std::string_view rest = cursor.GetLineRest();
        // Looks for the first character and then tries the full match there, going on one
        // character further after a miss. In "a--->" the close "-->" fails at 1, where "---"
        // stands, and matches at 2.
        for (size_t at = FindFolded(rest, 0, close[0]); at != std::string_view::npos;
             at = FindFolded(rest, at + 1, close[0])) {
            CTextCursor probe = cursor;
            probe.MoveInLine(cursor.GetColumn() + static_cast<int32_t>(at));
            if (MatchAt(probe, close)) {
                cursor = probe;
                return;
            }
        }
        cursor.NextLine();
    }
}

// The text from `start` up to the cursor when both are on one line, else to the end of the
// start's line.
std::string_view TextFrom(const CEditTextBuffer& buffer, STextPosition start,
                          const CTextCursor& cursor) {
    // A start taken at the end of the text can lie behind the last line, where there is nothing to
    // read.
    if (start.m_line >= buffer.GetLineCount())
        return {};
    const std::string_view line = buffer.GetLine(start.m_line).m_text;
    const size_t end =
        cursor.GetLine() == start.m_line ? static_cast<size_t>(cursor.GetColumn()) : line.size();
    return line.substr(static_cast<size_t>(start.m_position),
                       end - static_cast<size_t>(start.m_position));
}

STextPosition At(const CTextCursor& cursor) {
    return {cursor.GetLine(), cursor.GetColumn()};
}

// Line breaks count as spaces here, so a tag may go on over several lines.
void SkipSpaces(CTextCursor& cursor) {
    while (!cursor.IsEmpty() && IsSyntaxSpace(cursor.Peek()))
        cursor.Next();
}

// One colouring pass over a buffer.
class CLexer {
public:
    // Keeps references to the rules and the buffer, so both must outlive the pass. The language
    // has to be settled already: with an undetected one Run would step over the text without
    // colouring it, apart from any blocks.
    CLexer(const CSyntaxRules& rules, CEditTextBuffer& buffer, int32_t language)
        : m_rules(rules), m_buffer(buffer), m_language(language), m_cursor(buffer, 0, 0) {}

    template <typename Blocks>
    void Run(const Blocks& blocks) {
        while (!m_cursor.IsEmpty()) {
            // Blocks go first at each step, so "//" is taken as a comment before StepCpp sees a
            // slash. Literals and tags are consumed whole by one step, so an opener inside them is
            // not tested.
            if (TakeBlocks(blocks))
                continue;
            if (m_language == kLanguageHtml || m_language == kLanguageXml)
                StepMarkup();
            else if (m_language == kLanguageCpp)
                StepCpp();
            else
                m_cursor.Next();
        }
    }

private:
    // The span ends at the cursor's present place, so callers note the start, move the cursor and
    // then call this.
    void Color(int32_t color, STextPosition start) {
        m_rules.AddColorSpan(m_buffer, color, start.m_line, start.m_position, m_cursor.GetLine(),
                             m_cursor.GetColumn());
    }

    template <typename Blocks>
    bool TakeBlocks(const Blocks& blocks) {
        // The loop goes on after a match from the new cursor place. Of two "//" lines in a row,
        // the first is taken by the "\r\n" block and the second by the "\n" block in the same
        // call.
        bool matched = false;
        for (const auto& block : blocks) {
            // The cheap test of the first character spares most positions the full match. Unused
            // slots are empty and are skipped, which also keeps m_open[0] and close[0] valid.
            if (block.m_open.empty() || block.m_close.empty() || m_cursor.IsEmpty() ||
                ToAsciiLower(m_cursor.Peek()) != ToAsciiLower(block.m_open[0]))
                continue;
            const STextPosition start = At(m_cursor);
            if (!MatchAt(m_cursor, block.m_open))
                continue;
            SkipPastClose(m_cursor, block.m_close);
            Color(kBlockColor, start);
            matched = true;
        }
        return matched;
    }

    // Moves past the characters up to a space character, ">", one of `stops` or the end, and
    // gives them.
    std::string_view TakeUntil(STextPosition start, std::string_view stops) {
        while (!m_cursor.IsEmpty() && !IsSyntaxSpace(m_cursor.Peek()) && m_cursor.Peek() != '>' &&
               stops.find(m_cursor.Peek()) == std::string_view::npos)
            m_cursor.Next();
        return TextFrom(m_buffer, start, m_cursor);
    }

    // Takes one character of plain text or one whole tag. For <a href="x"> it colours "<", the
    // name a, the name href, "=", the quote, the value x, the quote and ">" as separate spans.
    void StepMarkup() {
        if (m_cursor.Peek() != '<') {
            m_cursor.Next();
            return;
        }
        STextPosition start = At(m_cursor);
        m_cursor.Next();
        // An optional slash joins the bracket, so "</" becomes one punctuation span.
        if (m_cursor.Peek() == '/')
            m_cursor.Next();
        Color(kPunctuationColor, start);
        start = At(m_cursor);
        const std::string_view name = TakeUntil(start, {});
        if (!name.empty())
            Color(m_rules.GetTagColor(name), start);
        while (true) {
            SkipSpaces(m_cursor);
            if (m_cursor.IsEmpty())
                return;
            const char c = m_cursor.Peek();
            if (c == '>') {
                start = At(m_cursor);
                m_cursor.Next();
                Color(kPunctuationColor, start);
                return;
            }
            if (c == '"' || c == '\'') {
                TakeQuotedValue();
                continue;
            }
            start = At(m_cursor);
            // A stray "=" gives an empty name here and is then consumed as the sign below, so each
            // round of the loop moves the cursor and the loop ends.
            const std::string_view attribute = TakeUntil(start, "=");
            if (!attribute.empty())
                Color(m_rules.GetAttributeNameColor(attribute), start);
            SkipSpaces(m_cursor);
            // An attribute without a value, like disabled in <input disabled>, ends here, and the
            // next round looks at what follows it.
            if (m_cursor.Peek() != '=')
                continue;
            start = At(m_cursor);
            m_cursor.Next();
            Color(kPunctuationColor, start);
            SkipSpaces(m_cursor);
            if (m_cursor.Peek() == '"' || m_cursor.Peek() == '\'') {
                TakeQuotedValue();
                continue;
            }
            start = At(m_cursor);
            // An unquoted value runs to a space or ">", so in a=b=c the value is "b=c".
            const std::string_view value = TakeUntil(start, {});
            if (!value.empty())
                Color(m_rules.GetAttributeValueColor(value), start);
        }
    }

    // The cursor must stand on the opening quote; only the same quote character closes the value,
    // so "it's" stays whole inside double quotes.
    void TakeQuotedValue() {
        const char quote = m_cursor.Peek();
        STextPosition start = At(m_cursor);
        m_cursor.Next();
        Color(kPunctuationColor, start);
        start = At(m_cursor);
        while (!m_cursor.IsEmpty() && m_cursor.Peek() != quote)
            m_cursor.Next();
        // An empty value adds no span. For a value over several lines the colour is chosen from
        // its part on the first line, but the span covers all of it.
        if (start.m_line != m_cursor.GetLine() || start.m_position != m_cursor.GetColumn())
            Color(m_rules.GetAttributeValueColor(TextFrom(m_buffer, start, m_cursor)), start);
        // The value was not closed and ran to the end of the text, so there is no closing quote to
        // colour.
        if (m_cursor.IsEmpty())
            return;
        start = At(m_cursor);
        m_cursor.Next();
        Color(kPunctuationColor, start);
    }

    // Takes a line end at the cursor (CR LF as one); whether there was one.
    bool TakeLineEnd() {
        const char c = m_cursor.Peek();
        if (c == '\n') {
            m_cursor.Next();
            return true;
        }
        if (c != '\r')
            return false;
        m_cursor.Next();
        if (m_cursor.Peek() == '\n')
            m_cursor.Next();
        return true;
    }

    // Each branch moves the cursor by at least one character, which Run needs in order to end. "#"
    // is tested before IsWordStart, which accepts it as well; in the other order a directive would
    // not reach its own branch.
    void StepCpp() {
        const char c = m_cursor.Peek();
        const STextPosition start = At(m_cursor);
        if (c == '"' || c == '\'') {
            TakeLiteral(c);
            Color(9, start);
        } else if (c == '#') {
            TakePreprocessorLine();
            Color(kPreprocessorColor, start);
        } else if (IsAsciiDigit(c) || (c == '.' && IsDigitAfter())) {
            TakeNumber();
            Color(kNumberColor, start);
        } else if (IsWordStart(c)) {
            while (!m_cursor.IsEmpty() && IsWordChar(m_cursor.Peek()))
                m_cursor.Next();
            Color(m_rules.GetWordColor(TextFrom(m_buffer, start, m_cursor)), start);
        } else {
            m_cursor.Next();
        }
    }

    // Looks ahead on a copy, so the cursor stays on the dot.
    bool IsDigitAfter() const {
        CTextCursor probe = m_cursor;
        probe.Next();
        return IsAsciiDigit(probe.Peek());
    }

    void TakeLiteral(char quote) {
        m_cursor.Next();
        while (!m_cursor.IsEmpty()) {
            const char c = m_cursor.Peek();
            // The character after a backslash is taken unseen, so \" does not close the literal. A
            // backslash before a line end carries the literal on to the next line, with CR LF
            // counted as one character.
            if (c == '\\') {
                m_cursor.Next();
                if (!TakeLineEnd())
                    m_cursor.Next();
                continue;
            }
            // Without a backslash the line end closes the literal, so a missing quote spoils the
            // colours of one line and not of the rest of the text.
            if (TakeLineEnd())
                return;
            m_cursor.Next();
            if (c == quote)
                return;
        }
    }

    void TakePreprocessorLine() {
        m_cursor.Next();
        while (!m_cursor.IsEmpty()) {
            if (m_cursor.Peek() == '\\') {
                // Steps over a line end right behind the backslash, so a macro over several lines
                // is one span. A backslash elsewhere in the line is passed like other characters.
                m_cursor.Next();
                TakeLineEnd();
                continue;
            }
            if (TakeLineEnd())
                return;
            m_cursor.Next();
        }
    }

    // Takes letters, digits, underscores and dots, so "0x1F" and "10UL" are whole numbers. In
    // "1.5e-3" the minus is taken because it follows the e; in "1e-3-2" the second minus follows a
    // digit and ends the number.
    void TakeNumber() {
        bool minusTaken = false;
        while (!m_cursor.IsEmpty()) {
            const char c = m_cursor.Peek();
            if (!IsWordChar(c) && c != '.')
                return;
            m_cursor.Next();
            if ((c == 'e' || c == 'E') && !minusTaken && m_cursor.Peek() == '-') {
                m_cursor.Next();
                minusTaken = true;
            }
        }
    }

    const CSyntaxRules& m_rules;
    CEditTextBuffer& m_buffer;
    int32_t m_language;
    CTextCursor m_cursor;
};

} // namespace

bool IsSyntaxSpace(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Wider than IsWordChar by "#" and narrower by the digits, so a caller that loops on IsWordChar
// must deal with "#" itself.
bool IsWordStart(char c) {
    return IsAsciiAlpha(c) || c == '_' || c == '#';
}

bool IsWordChar(char c) {
    return IsAsciiAlnum(c) || c == '_';
}

// With the stamp at 0, ColorText takes a buffer whose own stamp is 0 as already coloured. For the
// detect value SetupBlocks leaves the table empty until the language is known.
CSyntaxRules::CSyntaxRules(int32_t language) {
    m_changeStamp = 0;
    m_language = language;
    SetupBlocks();
}

void CSyntaxRules::SetupBlocks() {
    // Called again after detection, so slots of an earlier language must not remain.
    m_blocks = {};
    if (m_language == kLanguageHtml) {
        m_blocks[0] = {"<!--", "-->"};
        // Without the closing bracket the opener also fits a tag with attributes; everything from
        // there to "</script>" becomes one block.
        m_blocks[1] = {"<script", "</script>"};
    } else if (m_language == kLanguageCpp) {
        m_blocks[0] = {"/*", "*/"};
        m_blocks[1] = {"//", "\r\n"};
        m_blocks[2] = {"//", "\n"};
    }
}

// Languages other than these three leave the set empty, so the answer is false for them.
bool CSyntaxRules::IsStructureChar(char character) const {
    std::string_view structure;
    if (m_language == kLanguageHtml || m_language == kLanguageXml)
        structure = "\r\n<>-!'\"";
    else if (m_language == kLanguageCpp)
        structure = "\r\n/*'\"\\";
    return structure.find(character) != std::string_view::npos;
}

// Only HTML names are looked up; in XML "table" gets 7 like any other name.
int32_t CSyntaxRules::GetTagColor(std::string_view name) const {
    return m_language == kLanguageHtml && CSyntaxKeywordTables::IsMarkupTagName(name) ? 5 : 7;
}

int32_t CSyntaxRules::GetWordColor(std::string_view word) const {
    return m_language == kLanguageCpp && CSyntaxKeywordTables::IsSyntaxKeyword(word, kLanguageCpp)
               ? 5
               : 0;
}

void CSyntaxRules::AddColorSpan(CEditTextBuffer& buffer, int32_t color, int32_t line1,
                                int32_t column1, int32_t line2, int32_t column2) const {
    const int32_t count = buffer.GetLineCount();
    if (line1 < 0 || line1 >= count)
        return;
    const auto add = [&](int32_t line, int32_t start, int32_t length) {
        // A "//" block ends at column 0 of the next line; the length test keeps that from adding
        // an empty span there.
        if (length > 0)
            buffer.GetLine(line).m_spans.push_back({start, length, color});
    };
    if (line1 == line2) {
        add(line1, column1, column2 - column1);
        return;
    }
    add(line1, column1, buffer.GetLine(line1).GetLength() - column1);
    for (int32_t line = line1 + 1; line < line2 && line < count; ++line)
        add(line, 0, buffer.GetLine(line).GetLength());
    // A range that runs to the end of the text may name a line behind the last one, which has no
    // spans to add to.
    if (line2 < count)
        add(line2, 0, column2);
}

int32_t CSyntaxRules::DetectLanguage(const CEditTextBuffer& buffer) {
    int32_t language = 0;
    const int32_t lines = std::min(buffer.GetLineCount(), kDetectionLines);
    for (int32_t line = 0; line < lines; ++line) {
        const std::string_view text = buffer.GetLine(line).m_text;
        for (size_t at = text.find('<'); at != std::string_view::npos;
             at = text.find('<', at + 1)) {
            const std::string_view rest = text.substr(at, 5);
            if (EqualsFolded(rest, "<html")) {
                language = kLanguageHtml;
                break;
            }
            if (EqualsFolded(rest, "<?xml")) {
                language = kLanguageXml;
                break;
            }
        }
    }
    return language;
}

bool CSyntaxRules::ColorText(CEditTextBuffer& buffer) {
    // The spans already belong to this state of the text, so repeated drawing costs no new pass.
    if (buffer.GetChangeStamp() == m_changeStamp)
        return true;
    if (m_language == kLanguageDetect) {
        m_language = DetectLanguage(buffer);
        // The blocks belong to the language found, not to "detect".
        SetupBlocks();
    }
    if (m_language == 0)
        return true;
    // The pass only appends spans; without this the old ones would stay in front and break the
    // order.
    for (int32_t line = 0; line < buffer.GetLineCount(); ++line)
        buffer.GetLine(line).m_spans.clear();
    CLexer lexer(*this, buffer, m_language);
    lexer.Run(m_blocks);
    // Noted after the pass, so the next call with unchanged text returns at the top.
    m_changeStamp = buffer.GetChangeStamp();
    return true;
}

// Sends the window of lines and columns to the sink, both ends included. The sink sees
// BeginRender, then for each line GetLineSelection, BeginLine, the cells from left to right and
// EndLine, and at last EndRender. Without m_autoColor the spans are used as they stand.
bool CSyntaxRules::ColorRange(CEditTextBuffer& buffer, IEditLineSink& sink, int32_t firstLine,
                              int32_t lastLine, int32_t firstColumn, int32_t lastColumn) {
    if (m_autoColor)
        ColorText(buffer);
    sink.BeginRender();
    const int32_t tabWidth = buffer.GetTabWidth();
    for (int32_t line = std::max(firstLine, 0); line <= lastLine && line < buffer.GetLineCount();
         ++line) {
        const SLineSelection selection = sink.GetLineSelection(line);
        sink.BeginLine(line);
        const CEditLine& text = buffer.GetLine(line);
        const std::string_view content = text.GetContent();
        const int32_t length = static_cast<int32_t>(content.size());
        const std::vector<SColorSpan>& spans = text.m_spans;
        const bool colored = m_language != 0;
        // The characters left of the window are only counted (a long line scrolled far to
        // the right has millions of them); the first span is then found by its position.
        int32_t at = 0;
        int32_t column = 0;
        while (at < length && column < firstColumn) {
            const uint8_t byte = static_cast<uint8_t>(content[static_cast<size_t>(at)]);
            if (byte == '\t') {
                const int32_t next = column - column % tabWidth + tabWidth;
                // A tab that crosses the left edge is left to the drawing loop, which puts its
                // visible cells. With a tab width of 4 and firstColumn 6, a tab at column 4
                // reaches to 8 and still shows in columns 6 and 7.
                if (next > firstColumn)
                    break;
                column = next;
                ++at;
            } else {
                ++column;
                at += byte < 0x80 ? 1 : GetCharLength(content, at);
            }
        }
        // The binary search needs the spans sorted by their end, which holds because the lexer
        // moves only forward. It finds the first span that ends behind the current offset.
        size_t span =
            static_cast<size_t>(std::partition_point(spans.begin(), spans.end(),
                                                     [at](const SColorSpan& s) {
                                                         return s.m_start + s.m_length <= at;
                                                     }) -
                                spans.begin());
        while (at < length && column <= lastColumn) {
            const uint8_t byte = static_cast<uint8_t>(content[static_cast<size_t>(at)]);
            const int32_t size = byte < 0x80 ? 1 : GetCharLength(content, at);
            int32_t color = 0;
            if (colored) {
                // Offsets only grow, so the span index only moves forward and the line is coloured
                // in one sweep. An offset in a gap between spans keeps colour 0.
                while (span < spans.size() && spans[span].m_start + spans[span].m_length <= at)
                    ++span;
                if (span < spans.size() && spans[span].m_start <= at)
                    color = spans[span].m_color;
            }
            if (byte == '\t') {
                // The next tab stop: at column 5 with width 4 it is 5 - 1 + 4 = 8, so the tab
                // fills columns 5 to 7. On a stop, such as column 8, it takes the full width up to
                // 12.
                const int32_t next = column - column % tabWidth + tabWidth;
                for (; column < next; ++column) {
                    if (column >= firstColumn && column <= lastColumn)
                        sink.PutCell(" ", color, selection.Contains(column), column);
                }
            } else {
                if (column >= firstColumn)
                    sink.PutCell(content.substr(static_cast<size_t>(at), static_cast<size_t>(size)),
                                 color, selection.Contains(column), column);
                ++column;
            }
            at += size;
        }
        // The line end gets a blank cell of its own, so that a selection reaching over it, or an
        // empty selected line, can be seen.
        if (text.HasLineEnd() && column >= firstColumn && column <= lastColumn)
            sink.PutCell(" ", 0, selection.Contains(column), column);
        sink.EndLine(line);
    }
    sink.EndRender();
    return true;
}

// Describes a line as runs of neighbouring cells with equal colours. The spans are not read:
// colour 0 is asked for throughout, so runs differ only by the selection. With 6 cells, 2 and 3 of
// them selected in other colours, the result is three runs of 2 cells each.
void CSyntaxRules::LayoutLine(const CEditTextBuffer& buffer, const CEditColorScheme& scheme,
                              int32_t line, std::vector<SEditRun>& runs) const {
    // Cleared before the range check, so a line outside the buffer gives no runs instead of those
    // of the last call.
    runs.clear();
    if (line < 0 || line >= buffer.GetLineCount())
        return;
    const CEditLine& text = buffer.GetLine(line);
    // The line end counts as one more cell, as in ColorRange.
    const int32_t cells = text.m_displayWidth + (text.HasLineEnd() ? 1 : 0);
    const SLineSelection selection = GetSelectedCells(scheme.m_selection, line, cells);
    for (int32_t column = 0; column < cells; ++column) {
        const bool selected = selection.Contains(column);
        const uint32_t textColor = scheme.GetColor(0, selected, false, 0);
        const uint32_t backColor = scheme.GetColor(0, selected, true, 0);
        if (!runs.empty() && runs.back().m_textColor == textColor &&
            runs.back().m_backColor == backColor)
            ++runs.back().m_cells;
        else
            runs.push_back({column, 1, textColor, backColor});
    }
}

} // namespace tollaven
