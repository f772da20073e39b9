/*
 * Answers whether a word is a keyword by looking it up in two hash sets filled from constant word
 * lists. The static queries check their arguments first and then fetch the shared object through
 * Instance(true), which builds it under g_SingletonLock and registers an at-exit object that
 * deletes it. The sets are not changed after construction, so several threads can search them at
 * once.
 */
#include "viewers/editor/syntax_keyword_tables.h"

#include <array>
#include <string_view>

#include "core/tasks/singleton.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// The order carries no meaning, since the words go into a hash set. Lookups compare case, so
// "While" is not found.
constexpr std::string_view kCppKeywords[] = {
    "__asm",
    "else",
    "main",
    "struct",
    "__assume",
    "enum",
    "__multiple_inheritance",
    "switch",
    "auto",
    "__except",
    "__single_inheritance",
    "template",
    "__based",
    "explicit",
    "__virtual_inheritance",
    "this",
    "bool",
    "extern",
    "mutable",
    "thread",
    "break",
    "false",
    "naked",
    "throw",
    "case",
    "__fastcall",
    "namespace",
    "true",
    "catch",
    "__finally",
    "new",
    "try",
    "__cdecl",
    "float",
    "noreturn",
    "__try",
    "char",
    "for",
    "operator",
    "typedef",
    "class",
    "friend",
    "private",
    "typeid",
    "const",
    "goto",
    "protected",
    "typename",
    "const_cast",
    "if",
    "public",
    "union",
    "continue",
    "inline",
    "register",
    "unsigned",
    "__declspec",
    "__inline",
    "reinterpret_cast",
    "using",
    "default",
    "int",
    "return",
    "uuid",
    "delete",
    "__int8",
    "short",
    "__uuidof",
    "dllexport",
    "__int16",
    "signed",
    "virtual",
    "dllimport",
    "__int32",
    "sizeof",
    "void",
    "do",
    "__int64",
    "static",
    "volatile",
    "double",
    "__leave",
    "static_cast",
    "wmain",
    "dynamic_cast",
    "long",
    "__stdcall",
    "while",
};

// Upper case, as IsMarkupTagName folds to; "Name" is looked up only by IsSyntaxKeyword.
constexpr std::string_view kMarkupWords[] = {
    "Name",    "A",        "ABBR",     "ACRONYM",  "ADDRESS",    "APPLET",   "AREA",     "B",
    "BASE",    "BASEFONT", "BDO",      "BIG",      "BLOCKQUOTE", "BODY",     "BR",       "BUTTON",
    "CAPTION", "CENTER",   "CITE",     "CODE",     "COL",        "COLGROUP", "DD",       "DEL",
    "DFN",     "DIR",      "DIV",      "DL",       "DT",         "EM",       "FIELDSET", "FONT",
    "FORM",    "FRAME",    "FRAMESET", "H1",       "H2",         "H3",       "H4",       "H5",
    "H6",      "HEAD",     "HR",       "HTML",     "I",          "IFRAME",   "IMG",      "INPUT",
    "INS",     "ISINDEX",  "KBD",      "LABEL",    "LEGEND",     "LI",       "LINK",     "MAP",
    "MENU",    "META",     "NOBR",     "NOFRAMES", "NOSCRIPT",   "OBJECT",   "OL",       "OPTGROUP",
    "OPTION",  "P",        "PARAM",    "PRE",      "Q",          "S",        "SAMP",     "SCRIPT",
    "SELECT",  "SMALL",    "SPAN",     "STRIKE",   "STRONG",     "STYLE",    "SUB",      "SUP",
    "TABLE",   "TBODY",    "TD",       "TEXTAREA", "TFOOT",      "TH",       "THEAD",    "TITLE",
    "TR",      "TT",       "U",        "UL",       "VAR",
};

// No tag name is longer than this; a longer word is no tag name and needs no folding.
constexpr size_t kLongestMarkupWord = 10;

// Heap-allocated by Instance and owned by nobody else after registration, so Destroy ends by
// deleting the object itself; no member may be touched after that.
class CKeywordTablesDestroyer : public CSingletonDestroyer {
public:
    void Destroy() override {
        CSyntaxKeywordTables::Instance(false);
        delete this;
    }
};

} // namespace

std::atomic<CSyntaxKeywordTables*> CSyntaxKeywordTables::s_instance{nullptr};

CSyntaxKeywordTables::CSyntaxKeywordTables()
    : m_cppWords(std::begin(kCppKeywords), std::end(kCppKeywords)),
      m_markupWords(std::begin(kMarkupWords), std::end(kMarkupWords)) {}

// Double-checked creation: the usual call costs one atomic load, and the lock is taken only while
// no tables exist or when they are to be deleted.
CSyntaxKeywordTables* CSyntaxKeywordTables::Instance(bool create) {
    if (create) {
        // Pairs with the release store below: a thread that sees the pointer also sees the fully
        // built sets.
        CSyntaxKeywordTables* tables = s_instance.load(std::memory_order_acquire);
        if (tables != nullptr)
            return tables;
        CScopedLock lock(g_SingletonLock.Get());
        // Another thread may have built the tables while this one waited for the lock, so the
        // pointer is read again. Relaxed order is enough because the lock already orders the two
        // threads.
        tables = s_instance.load(std::memory_order_relaxed);
        if (tables == nullptr) {
            tables = new CSyntaxKeywordTables();
            s_instance.store(tables, std::memory_order_release);
            // Reached only by the call that built the tables, so each build registers one
            // destroyer.
            RegisterAtExitObject(new CKeywordTablesDestroyer());
        }
        return tables;
    }
    CScopedLock lock(g_SingletonLock.Get());
    // The pointer is cleared before the object goes, and deleting null is harmless, so a second
    // call does nothing. Pointers handed out earlier dangle from here on, and a later
    // Instance(true) would build new tables.
    delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
    return nullptr;
}

bool CSyntaxKeywordTables::HasCppKeyword(std::string_view word) const {
    return m_cppWords.contains(word);
}

bool CSyntaxKeywordTables::HasMarkupWord(std::string_view word) const {
    return m_markupWords.contains(word);
}

// The word is not folded: with language 1 "TABLE" is found and "table" is not. An unsupported
// language returns before the tables are built.
bool CSyntaxKeywordTables::IsSyntaxKeyword(std::string_view word, int32_t language) {
    if (word.empty() || (language != 1 && language != 3))
        return false;
    const CSyntaxKeywordTables* tables = Instance(true);
    return language == 3 ? tables->HasCppKeyword(word) : tables->HasMarkupWord(word);
}

// Folds into a stack buffer, so "table" is looked up as "TABLE" without an allocation. The length
// check also keeps the loop inside that buffer; "BLOCKQUOTE" with its 10 letters just fits.
bool CSyntaxKeywordTables::IsMarkupTagName(std::string_view word) {
    if (word.empty() || word.size() > kLongestMarkupWord)
        return false;
    // Both lists are ASCII, so folding ASCII alone gives the same answers as a full mapping.
    std::array<char, kLongestMarkupWord> upper{};
    for (size_t i = 0; i < word.size(); ++i)
        upper[i] = ToAsciiUpper(word[i]);
    return Instance(true)->HasMarkupWord(std::string_view(upper.data(), word.size()));
}

} // namespace tollaven
