#pragma once
// A batch of addresses written as one text: each group in angle brackets stands for every value
// of its numeric ranges or literal alternatives, and every combination of the groups is one
// address. "http://h/img<1-3>.<gif|png>" gives img1.gif, img2.gif, img3.gif, img1.png, ...
//
// A group is split at '|'. A part written wholly as digits, '-', digits is a range counting up
// or down ("3-1"); its values are zero-padded to the width of the digits before the '-'
// ("08-10" gives 08, 09, 10). Any other part is a literal alternative, the empty one included.
// A range with a sign ("-1-3", "1-+3") or a number above 2000000000 makes the group malformed.
//
// A typo in an address bar must not make millions of addresses: a mask that would give more
// than kMaxUrls is refused before any is made.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

// One piece of a mask. An element has a current value; Step moves to the next one.
class CUrlMaskElement {
public:
    virtual ~CUrlMaskElement() = default;
    // Back to the first value.
    virtual void Reset() = 0;
    // Appends the current value to `text`; false once the element is exhausted.
    virtual bool AppendText(std::string& text) const = 0;
    // True when a next value exists and is now current; false when the element is exhausted.
    virtual bool Step() = 0;
    // How many values the element has.
    virtual uint64_t GetCount() const = 0;
};

// A fixed text: one value.
class CUrlMaskLiteral : public CUrlMaskElement {
public:
    explicit CUrlMaskLiteral(std::string text) : m_text(std::move(text)) {}
    void Reset() override { m_used = false; }
    bool AppendText(std::string& text) const override;
    bool Step() override;
    uint64_t GetCount() const override { return 1; }

private:
    std::string m_text;
    bool m_used = false;
};

// The numbers from first to last, up or down, each at least `width` digits.
class CUrlMaskRange : public CUrlMaskElement {
public:
    static constexpr int32_t kMaxNumber = 2000000000;

    CUrlMaskRange(int32_t first, int32_t last, int32_t width);
    void Reset() override { m_current = m_first; }
    bool AppendText(std::string& text) const override;
    bool Step() override;
    uint64_t GetCount() const override;

private:
    bool IsInRange() const;

    int32_t m_first;
    int32_t m_last;
    int32_t m_width;
    int64_t m_current; // wider than the bounds, so a step past kMaxNumber cannot overflow
};

// The alternatives of one "<...>" group, in the written order.
class CUrlMaskGroup : public CUrlMaskElement {
public:
    // False when a part shaped as a range is out of bounds; the group is then unusable.
    bool Parse(std::string_view groupText);
    void Reset() override;
    bool AppendText(std::string& text) const override;
    bool Step() override;
    uint64_t GetCount() const override;

private:
    std::vector<std::unique_ptr<CUrlMaskElement>> m_alternatives;
    size_t m_current = 0;
};

class CUrlMask {
public:
    // The most addresses one mask may give.
    static constexpr uint64_t kMaxUrls = 100000;

    CUrlMask() = default;
    CUrlMask(const CUrlMask&) = delete;
    CUrlMask& operator=(const CUrlMask&) = delete;

    // 1 when the text holds at least one group; -1 when it holds none (the text is one literal);
    // 0 when a group is malformed or unclosed (the text from its '<' on is then a literal) or
    // when the mask would give more than kMaxUrls addresses (the whole text is then a literal).
    int32_t Parse(std::string_view text);
    // 1 with the next address; 0 when the mask is exhausted or empty.
    int32_t GetNextUrl(std::string& url);
    // How many addresses the parsed mask gives in all.
    uint64_t GetUrlCount() const;
    const std::string& GetText() const { return m_text; }

private:
    void AppendLiteral(std::string_view text);

    std::string m_text;
    std::vector<std::unique_ptr<CUrlMaskElement>> m_elements;
};

} // namespace tollaven
