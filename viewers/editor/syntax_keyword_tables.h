#pragma once
// The words the syntax colouring shows as keywords: the C/C++ keywords and the markup tag names,
// built once per process on first use and freed by the at-exit list.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace tollaven {

class CSyntaxKeywordTables {
public:
    // With `create`, the tables (built when they do not exist yet); without, deletes them and
    // answers null. Creation and deletion run under g_SingletonLock; lookups do not lock.
    static CSyntaxKeywordTables* Instance(bool create);

    // Whether the word stands, with its case as given, in the set of the language: 3 looks in
    // the C/C++ keywords, 1 in the markup tag names (which are upper case); others find nothing.
    static bool IsSyntaxKeyword(std::string_view word, int32_t language);
    // Whether the word, upper-cased, is a known markup tag name ("table" is).
    static bool IsMarkupTagName(std::string_view word);

    bool HasCppKeyword(std::string_view word) const;
    bool HasMarkupWord(std::string_view word) const;

private:
    CSyntaxKeywordTables();

    static std::atomic<CSyntaxKeywordTables*> s_instance;

    // Views of the constant word lists, so a lookup with a string_view allocates nothing.
    std::unordered_set<std::string_view> m_cppWords;
    std::unordered_set<std::string_view> m_markupWords;
};

} // namespace tollaven
