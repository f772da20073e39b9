/*
 * Splits mask texts into an include and an exclude list and tests names against them. The
 * constructor and the setters share one splitter, so they treat empty pieces alike, and Match
 * combines the lists with their two flags. The setters replace masks but leave the flags alone, so
 * after default construction or Clear every name passes until a list is also switched on.
 */
#include "core/files/file_mask_list.h"

#include "core/text/text_split.h"
#include "core/text/wildcard.h"

namespace tollaven {
namespace {

void FillMasks(std::vector<std::string>& masks, std::string_view text,
               std::string_view delimiters) {
    masks.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view piece = TrimWhiteSpace(text.substr(start, end - start));
        // "*.*" means every name, also names without a dot.
        if (piece == "*.*")
            masks.emplace_back("*");
        else if (!piece.empty())
            masks.emplace_back(piece);
        // After the last piece this is size + 1, which ends the loop. For "a;" the pass at start 2
        // still runs and gives an empty piece, which is dropped.
        start = end + 1;
    }
}

// The separator after the last mask does no harm when the text is split again: it only yields an
// empty piece.
std::string JoinMasks(const std::vector<std::string>& masks, char separator) {
    std::string out;
    for (const std::string& mask : masks) {
        out.append(mask);
        out.push_back(separator);
    }
    return out;
}

// False for an empty list, so an empty exclude list refuses nothing, while Match has to test for
// an empty include list itself.
bool MatchesAny(const std::vector<std::string>& masks, std::string_view name, bool caseSensitive) {
    for (const std::string& mask : masks) {
        if (MatchWildcard(name, mask, caseSensitive))
            return true;
    }
    return false;
}

} // namespace

CFileMaskList::CFileMaskList(std::string_view includeText, std::string_view excludeText,
                             char delimiter)
    : m_includeEnabled(true), m_excludeEnabled(true) {
    // An empty piece would be an empty mask, which matches every name: " " as an exclude
    // list would refuse everything. Empty pieces are dropped here as in SetIncludeText.
    std::string_view delimiters(&delimiter, 1);
    FillMasks(m_include, includeText, delimiters);
    FillMasks(m_exclude, excludeText, delimiters);
}

void CFileMaskList::Clear() {
    m_include.clear();
    m_exclude.clear();
    m_includeEnabled = false;
    m_excludeEnabled = false;
}

bool CFileMaskList::Match(std::string_view name, bool caseSensitive) const {
    std::string_view trimmed = TrimWhiteSpace(name);
    if (m_includeEnabled && !m_include.empty() && !MatchesAny(m_include, trimmed, caseSensitive))
        return false;
    // Exclusion wins: a name that matches both lists is refused.
    return !(m_excludeEnabled && MatchesAny(m_exclude, trimmed, caseSensitive));
}

std::string CFileMaskList::GetIncludeText(char separator) const {
    return JoinMasks(m_include, separator);
}

std::string CFileMaskList::GetExcludeText(char separator) const {
    return JoinMasks(m_exclude, separator);
}

void CFileMaskList::SetIncludeText(std::string_view text, std::string_view delimiters) {
    FillMasks(m_include, text, delimiters);
}

void CFileMaskList::SetExcludeText(std::string_view text, std::string_view delimiters) {
    FillMasks(m_exclude, text, delimiters);
}

} // namespace tollaven
