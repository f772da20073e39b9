/*
 * Turns registry text into a key tree and a key tree back into such text. For reading, a line
 * reader hands physical lines to the parser, which joins continued byte lists, tells key lines
 * from value lines and stores each value in the key that the last key line opened. What was read,
 * skipped or cut off is counted in the report as parsing goes. Writing walks the tree recursively
 * into one output string and picks for each value a form that reads back as the same type and
 * bytes.
 */
#include "platform/registry/registry_text.h"

#include <cstdio>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
// Byte lists wrap after this many characters, as the registry editor's exports do.
constexpr size_t kWrapColumn = 76;

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

// Hands out the text's lines, each without its line end.
class CLineReader {
public:
    explicit CLineReader(std::string_view text) : m_text(text) {}

    // Splits at '\n' only, so a '\r' stays at the end of the line and the callers trim it away.
    // `terminated` is false only for a last line without '\n'; a text that ends in '\n' yields no
    // extra empty line.
    bool Next(std::string_view& line, bool& terminated) {
        if (m_position >= m_text.size())
            return false;
        const size_t end = m_text.find('\n', m_position);
        terminated = end != std::string_view::npos;
        const size_t stop = terminated ? end : m_text.size();
        line = m_text.substr(m_position, stop - m_position);
        m_position = terminated ? end + 1 : m_text.size();
        return true;
    }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

// Reads a double-quoted text starting at `text[position]`, undoing backslash escapes; leaves
// `position` behind the closing quote. False when the quote is never closed.
bool ReadQuoted(std::string_view text, size_t& position, std::string& out) {
    out.clear();
    for (size_t i = position + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            position = i + 1;
            return true;
        }
        // The character behind a backslash is taken as it stands, so \n gives the letter n and not
        // a line break. A backslash as the very last character leaves the quote unclosed.
        if (c == '\\') {
            if (++i == text.size())
                return false;
        }
        out += text[i];
    }
    return false;
}

// Eight digits fill exactly 32 bits, so the shift never pushes a digit out; empty text and a ninth
// digit are refused. On failure `number` may hold the digits read so far.
bool ReadHexNumber(std::string_view text, uint32_t& number) {
    if (text.empty() || text.size() > 8)
        return false;
    number = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        number = number << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

// "01,02,ff": one or two hex digits per byte; blanks around them and one final comma are
// allowed (a continued line leaves one).
bool ReadByteList(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    text = Trim(text);
    // Each round takes the text up to the next comma. With "01,02," the last comma leaves nothing
    // and the loop ends with two bytes, while "01,,02" has an empty item and fails. No text at all
    // gives an empty list, so "hex:" reads as a value without data.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        uint32_t number = 0;
        if (item.size() > 2 || !ReadHexNumber(item, number))
            return false;
        bytes.push_back(static_cast<uint8_t>(number));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}

bool ReadHexValue(std::string_view data, CRegistryValue& value) {
    uint32_t type = kRegBinary;
    if (StartsWithNoCase(data, "hex:")) {
        data.remove_prefix(4);
    } else {
        // In "hex(7):01" the "):" is found at 5, so the type is the one character at 4 and the
        // bytes start at 7. Testing the "hex(" prefix first ensures that `close` is at least 4
        // before 4 is subtracted.
        const size_t close = data.find("):");
        if (!StartsWithNoCase(data, "hex(") || close == std::string_view::npos ||
            !ReadHexNumber(data.substr(4, close - 4), type))
            return false;
        data.remove_prefix(close + 2);
    }
    value.type = type;
    return ReadByteList(data, value.data);
}

// Quoted data is kept apart from the other readable forms because its closing quote proves that it
// is whole; ParseValueLine relies on this for a line without its end.
enum class EDataForm { kInvalid, kQuoted, kOther, kDeletion };

EDataForm ReadValueData(std::string_view data, CRegistryValue& value) {
    data = Trim(data);
    if (data.starts_with('"')) {
        size_t position = 0;
        std::string text;
        // Only blanks may follow the closing quote; anything else makes the whole line invalid.
        if (!ReadQuoted(data, position, text) || !Trim(data.substr(position)).empty())
            return EDataForm::kInvalid;
        value = CRegistryValue::FromString(text);
        return EDataForm::kQuoted;
    }
    if (data == "-")
        return EDataForm::kDeletion;
    if (StartsWithNoCase(data, "dword:")) {
        uint32_t number = 0;
        if (!ReadHexNumber(data.substr(6), number))
            return EDataForm::kInvalid;
        value = CRegistryValue::FromDword(number);
        return EDataForm::kOther;
    }
    return ReadHexValue(data, value) ? EDataForm::kOther : EDataForm::kInvalid;
}

// Remembers the current key between lines, so lines must come in file order. The key pointer stays
// good because the tree holds its keys by pointer and the parser only adds to it. The root name,
// tree and report are not copied and must outlive the parser.
class CRegistryTextParser {
public:
    CRegistryTextParser(std::string_view rootName, CRegistryTree& tree, CRegistryTextReport& report)
        : m_rootName(rootName), m_tree(tree), m_report(report) {}

    void Parse(CLineReader& lines) {
        std::string_view line;
        bool terminated = false;
        std::string joined;
        while (lines.Next(line, terminated)) {
            if (!JoinContinuedLines(lines, line, terminated, joined)) {
                m_report.cutOff = true;
                ++m_report.skippedLines;
                break;
            }
            // `line` may be a view into `joined` here, so it must be used up before a later round
            // rewrites that string.
            ParseLine(Trim(line), terminated);
        }
    }

private:
    // A byte list ending in '\\' continues on the next line. False when the text ends first.
    static bool JoinContinuedLines(CLineReader& lines, std::string_view& line, bool& terminated,
                                   std::string& joined) {
        // Requiring "=hex" keeps a stray backslash at the end of some other line from swallowing
        // the line after it.
        if (!TrimRight(line).ends_with('\\') || FindNoCase(line, "=hex") == std::string_view::npos)
            return true;
        joined.clear();
        while (TrimRight(line).ends_with('\\')) {
            const std::string_view head = TrimRight(line);
            joined.append(head.substr(0, head.size() - 1));
            if (!terminated || !lines.Next(line, terminated))
                return false;
            line = TrimLeft(line);
        }
        joined.append(line);
        line = joined;
        return true;
    }

    void ParseLine(std::string_view line, bool terminated) {
        if (line.empty() || line.starts_with(';'))
            return;
        bool taken = false;
        if (line.starts_with('['))
            taken = ParseKeyLine(line);
        else if (line.starts_with('"') || line.starts_with('@'))
            taken = ParseValueLine(line, terminated);
        if (!taken)
            ++m_report.skippedLines;
    }

    bool ParseKeyLine(std::string_view line) {
        // Cleared before any check, so values below a refused key line are skipped instead of
        // landing in the key before it.
        m_key = nullptr;
        if (!line.ends_with(']') || line.size() < 2)
            return false;
        // Only the outermost brackets are cut, so a key name may itself contain ']'.
        const std::string_view inside = line.substr(1, line.size() - 2);
        const size_t slash = inside.find('\\');
        RegistryPath path;
        // For [HKEY_CURRENT_USER\Software\X] the part before the first backslash must match the
        // root name, and Software\X becomes the path. Without a backslash the path is empty and
        // means the root key itself.
        if (inside.starts_with('-') || !EqualsNoCase(inside.substr(0, slash), m_rootName) ||
            !SplitRegistryPath(slash == std::string_view::npos ? std::string_view()
                                                               : inside.substr(slash + 1),
                               path))
            return false;
        m_key = m_tree.CreateKey(path, nullptr);
        ++m_report.keys;
        return m_key != nullptr;
    }

    bool ParseValueLine(std::string_view line, bool terminated) {
        std::string name;
        size_t position = 1; // behind '@'
        if (line.starts_with('"')) {
            position = 0;
            if (!ReadQuoted(line, position, name))
                return false;
        }
        std::string_view rest = TrimLeft(line.substr(position));
        if (m_key == nullptr || !rest.starts_with('=') || !IsValidRegistryValueName(name))
            return false;
        CRegistryValue value;
        const EDataForm form = ReadValueData(rest.substr(1), value);
        if (form == EDataForm::kInvalid || form == EDataForm::kDeletion)
            return false;
        // A cut "dword:0000001a" could end as "dword:0000001" and read as 1 instead of 26, so
        // unquoted data needs its line end.
        if (!terminated && form != EDataForm::kQuoted) {
            m_report.cutOff = true;
            return false;
        }
        // A later line with the same name replaces the earlier value, yet both are counted.
        m_key->SetValue(name, std::move(value));
        ++m_report.values;
        return true;
    }

    std::string_view m_rootName;
    CRegistryTree& m_tree;
    CRegistryTextReport& m_report;
    CRegistryTreeKey* m_key = nullptr;
};

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// A string value goes between quotes when it is one zero-terminated line of text.
bool IsQuotableString(const CRegistryValue& value) {
    // The final zero is left out of the quotes and put back by FromString. A lone zero byte
    // therefore becomes "", while a string with no bytes at all goes to the hex form, which keeps
    // the two apart.
    if (value.type != kRegString || value.data.empty() || value.data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < value.data.size(); ++i) {
        const uint8_t c = value.data[i];
        if (c == 0 || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

// `lineStart` is where the current output line begins, so the name and prefix count towards the
// width. After "Blob"=hex: (11 characters) each byte adds 3, and the 22nd brings the line to 77,
// which wraps it; the indented lines that follow take 25 bytes each.
void AppendByteList(std::string& out, const std::vector<uint8_t>& bytes, size_t lineStart) {
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        out += digits;
        // Leaving before the comma means the list never ends in a comma or in a continuation with
        // nothing after it.
        if (i + 1 == bytes.size())
            break;
        out += ',';
        if (out.size() - lineStart > kWrapColumn) {
            out += '\\';
            out += kLineEnd;
            lineStart = out.size();
            out += "  ";
        }
    }
}

void AppendValue(std::string& out, const std::string& name, const CRegistryValue& value) {
    const size_t lineStart = out.size();
    if (name.empty())
        out += '@';
    else
        AppendQuoted(out, name);
    out += '=';
    if (IsQuotableString(value)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
    } else if (value.type == kRegDword && value.data.size() == 4) {
        char text[16];
        // Puts the little-endian bytes together, so 0a 00 00 00 is written as 0000000a. The top
        // byte is cast first to keep its shift out of an int's sign bit. A dword of any other size
        // takes the hex form below.
        const uint32_t number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                static_cast<uint32_t>(value.data[3]) << 24;
        std::snprintf(text, sizeof(text), "dword:%08x", number);
        out += text;
    } else {
        char prefix[24];
        if (value.type == kRegBinary)
            std::snprintf(prefix, sizeof(prefix), "hex:");
        else
            std::snprintf(prefix, sizeof(prefix), "hex(%x):", value.type);
        out += prefix;
        AppendByteList(out, value.data, lineStart);
    }
    out += kLineEnd;
}

// A key gets a section when it has values or no subkeys; a key that only leads to subkeys is
// implied by their sections. So the text never grows past the text the tree was read from,
// however deep a hostile file nests its keys. `path` is extended and cut back in place.
void AppendKey(std::string& out, const CRegistryTreeKey& key, std::string& path, bool isRoot) {
    // The root is left out when it has no values, so an empty tree is written as the header alone.
    if (!key.GetValues().empty() || (!isRoot && key.GetSubkeys().empty())) {
        out += '[';
        out += path;
        out += ']';
        out += kLineEnd;
        for (const auto& [name, value] : key.GetValues())
            AppendValue(out, name, value);
        out += kLineEnd;
    }
    for (const auto& [name, subkey] : key.GetSubkeys()) {
        // Cutting back to the old length restores the parent's path for the next sibling.
        const size_t length = path.size();
        path += '\\';
        path += name;
        AppendKey(out, *subkey, path, false);
        path.resize(length);
    }
}

} // namespace

bool ParseRegistryText(std::string_view text, std::string_view rootName, CRegistryTree& tree,
                       CRegistryTextReport* report) {
    CRegistryTextReport local;
    CRegistryTextReport& result = report != nullptr ? *report : local;
    // Reset before anything can return, so a reused report carries no counts over from an earlier
    // text.
    result = CRegistryTextReport();
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    if (Trim(text).empty())
        return true;
    CLineReader lines(text);
    std::string_view first;
    bool terminated = false;
    // Cannot fail here, since blank text has already returned.
    lines.Next(first, terminated);
    if (!terminated && kHeader.starts_with(first)) {
        // Cut off within the first line: an empty hive.
        result.cutOff = true;
        return true;
    }
    // The header must match in letter case and stand on the first line; blanks around it, such as
    // the '\r', are ignored.
    if (Trim(first) != kHeader) {
        result.isRegistryText = false;
        return false;
    }
    CRegistryTextParser parser(rootName, tree, result);
    parser.Parse(lines);
    return true;
}

std::string FormatRegistryText(const CRegistryTree& tree, std::string_view rootName) {
    std::string out(kHeader);
    out += kLineEnd;
    out += kLineEnd;
    std::string path(rootName);
    AppendKey(out, tree.GetRoot(), path, true);
    return out;
}

} // namespace tollaven
