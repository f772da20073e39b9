// The proportions of a split node as a short text, "(20.00,80.00(30.00,70.00))": every shared-size
// cell's percentage with two decimals, a nested node's group right after its own share. The main
// view keeps the text as a setting, so numbers are written and read in the C locale whatever the
// user's (a decimal comma would run into the separator), and the reader takes any text without
// reading past its end.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/kernel/ascii.h"
#include "ui/controls/pane_layout.h"

namespace tollaven {
namespace {

void TrimFront(std::string_view& text) {
    size_t blanks = 0;
    while (blanks < text.size() && IsAsciiSpace(text[blanks])) {
        ++blanks;
    }
    text.remove_prefix(blanks);
}

bool SkipChar(std::string_view& text, char c) {
    TrimFront(text);
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// Digits, optionally followed by '.' and digits; false (nothing consumed) without a first digit.
bool ReadShare(std::string_view& text, double& value) {
    TrimFront(text);
    size_t end = 0;
    while (end < text.size() && IsAsciiDigit(text[end])) {
        ++end;
    }
    if (end == 0) {
        return false;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && IsAsciiDigit(text[end])) {
            ++end;
        }
    }
    double read = 100;
    const std::errc error = std::from_chars(text.data(), text.data() + end, read).ec;
    // Only a number too large to hold fails here; it is clamped like any other above 100.
    if (error != std::errc() || !std::isfinite(read)) {
        read = 100;
    }
    value = std::clamp(read, 0.0, 100.0);
    text.remove_prefix(end);
    return true;
}

void AppendShare(std::string& text, double value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    text.append(buffer, error == std::errc() ? end : buffer);
}

} // namespace

void CSplitNode::SaveLayout(std::string& text) const {
    text += '(';
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const CLayoutCell& cell = m_cells[i];
        if (!cell.relative) {
            continue;
        }
        AppendShare(text, cell.size);
        cell.item->SaveLayout(text);
        if (i + 1 != m_cells.size()) {
            text += ',';
        }
    }
    text += ')';
}

void CSplitNode::LoadLayout(std::string_view& text) {
    SkipChar(text, '(');
    for (CLayoutCell& cell : m_cells) {
        if (!cell.relative) {
            continue;
        }
        double share = 0;
        if (!ReadShare(text, share)) {
            break;
        }
        cell.size = share;
        cell.item->LoadLayout(text);
        SkipChar(text, ',');
    }
    SkipChar(text, ')');
}

} // namespace tollaven
