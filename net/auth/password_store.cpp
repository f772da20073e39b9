/*
 * Keeps passwords in a map under lower-case keys and turns that map into enciphered text and back.
 * Reading runs from ReadFile through ReadEnciphered, which deciphers and checks the text, to
 * ReadLines, which adds entries through the same checked setter that SetPassword uses. WriteFile
 * builds the text and enciphers it with the matching key routine. One lock covers the map, and two
 * stamps, one moved by changes and one by saves, tell whether the store is modified.
 */
#include "net/auth/password_store.h"

#include "core/codec/blowfish.h"
#include "core/tasks/singleton.h"
#include "core/text/date_text.h"
#include "core/text/text_split.h"
#include "net/auth/stored_password_codec.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/posix_io.h"

namespace tollaven {
namespace {

// constinit guarantees compile-time initialisation, so other static initialisers can reach the
// holder without depending on their order.
constinit CLazySingleton<CPasswordStore> g_passwordStore;

// Chosen once: files written under another key cannot be read back, so it never changes.
constexpr char kFileKey[] = ";KD'*rFtTb)x;NKkrFwr)Bq|ZO$pXAZ;F#&M5S_Xj<m[vP=^tfaSFdGLXl7]*Z@8cX&DL7"
                            "2/>`@C4Ii2;xzv&C/!-Ts/1wjv`63M+`K7(y~lnXzO'*Cuzp0";
// Stops the build when an edit changes the key's length; the subtracted one is the terminating
// NUL, which is not part of the key.
static_assert(sizeof(kFileKey) - 1 == 119);

constexpr std::string_view kFirstLine = "OK \r\n";
constexpr unsigned kFileMode = 0600;

// The file key, each byte XORed with the pass phrase's next character rotated left by the
// number of whole turns through the pass phrase so far (mod 8).
std::string BuildCipherKey(std::string_view passPhrase) {
    std::string key(kFileKey, sizeof(kFileKey) - 1);
    if (passPhrase.empty())
        return key;
    for (size_t j = 0; j < key.size(); ++j) {
        const auto c = static_cast<uint8_t>(passPhrase[j % passPhrase.size()]);
        const unsigned turns = (j / passPhrase.size()) % 8;
        // With pass phrase "abc" and j = 7, c is 'b' (0x62) and turns is 2, which gives 0x89.
        // During the first turn both shifts are zero and c stays as it is.
        const auto rotated = static_cast<uint8_t>((c << turns) | (c >> ((8 - turns) % 8)));
        key[j] = static_cast<char>(static_cast<uint8_t>(key[j]) ^ rotated);
    }
    return key;
}

bool IsRefusedKey(std::string_view key) {
    // The explicit length 4 keeps the NUL in the set; a view built from the bare literal would end
    // before it.
    return key.empty() || key.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string::npos;
}

} // namespace

std::string NormalisePasswordKey(std::string_view key) {
    return ToAsciiLower(key);
}

std::vector<uint8_t> EncipherPasswordText(std::string_view plain, std::string_view passPhrase) {
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    // 13 bytes grow to 16, while an empty text stays empty and skips the cipher.
    while (bytes.size() % CBlowfish::kBlockSize != 0)
        bytes.push_back(' ');
    const std::string key = BuildCipherKey(passPhrase);
    CBlowfish cipher(key.data(), key.size());
    if (!bytes.empty())
        cipher.Encrypt(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

void CPasswordStore::Touch() {
    // Load and store are two separate steps, so two unlocked callers could produce the same stamp;
    // m_lock prevents that.
    m_changeStamp.store(NextChangeStamp(m_changeStamp.load()));
}

int32_t CPasswordStore::SetPasswordLocked(const std::string& key, const std::string& password) {
    if (IsRefusedKey(key))
        return 0;
    m_passwords[NormalisePasswordKey(key)] = password;
    Touch();
    return 1;
}

int32_t CPasswordStore::SetPassword(const std::string& key, const std::string& password) {
    CScopedLock lock(m_lock);
    return SetPasswordLocked(key, password);
}

int32_t CPasswordStore::Lookup(const std::string& key, std::string& password) {
    CScopedLock lock(m_lock);
    password.clear();
    if (key.empty())
        return 0;
    auto found = m_passwords.find(NormalisePasswordKey(key));
    if (found == m_passwords.end())
        return 0;
    password = found->second;
    return 1;
}

int32_t CPasswordStore::Remove(const std::string& key) {
    CScopedLock lock(m_lock);
    if (key.empty())
        return 0;
    Touch();
    return m_passwords.erase(NormalisePasswordKey(key)) != 0 ? 1 : 0;
}

void CPasswordStore::RemoveAll() {
    CScopedLock lock(m_lock);
    if (m_passwords.empty())
        return;
    m_passwords.clear();
    Touch();
}

void CPasswordStore::Enumerate(IPasswordVisitor& visitor) {
    CScopedLock lock(m_lock);
    for (const auto& [key, password] : m_passwords)
        visitor.VisitPassword(key, password);
}

bool CPasswordStore::IsModified() const {
    // The signed difference survives wrap-around: a saved stamp of 0xFFFFFFFF and a change stamp
    // of 1 differ by 2, which still counts as modified.
    return static_cast<int32_t>(m_changeStamp.load() - m_savedStamp.load()) > 0;
}

CDateTime CPasswordStore::GetFileTime() const {
    CScopedLock lock(m_lock);
    return m_fileTime;
}

int32_t CPasswordStore::ReadFile(const std::string& path, std::string_view passPhrase,
                                 bool* undecipherable) {
    CScopedLock lock(m_lock);
    std::vector<uint8_t> bytes;
    const int read = ReadBoundedFile(path, kMaxFileSize, bytes);
    if (read == 0) {
        // No file yet: nothing is lost by writing one.
        ReadEnciphered({}, passPhrase, undecipherable);
        // The stamp is taken after ReadEnciphered, which moves it even for an empty buffer; taken
        // earlier, the load itself would look like a later change.
        m_loadGuard.NoteLoad(path, false, m_changeStamp.load());
        return 0;
    }
    // A negative result becomes an empty buffer, which empties the store and returns 0, so the
    // guard notes a failed load.
    const int32_t result = ReadEnciphered(read > 0 ? std::move(bytes) : std::vector<uint8_t>(),
                                          passPhrase, undecipherable);
    m_loadGuard.NoteLoad(path, result == 0, m_changeStamp.load());
    return result;
}

int32_t CPasswordStore::ReadEnciphered(std::vector<uint8_t> bytes, std::string_view passPhrase,
                                       bool* undecipherable) {
    // ReadFile already holds this lock when it calls here, so the lock has to be re-entrant.
    CScopedLock lock(m_lock);
    m_passwords.clear();
    m_fileTime = CDateTime(0.0, EDateTimeStatus::kNull);
    Touch();
    if (undecipherable != nullptr)
        *undecipherable = false;
    // Wholeness is noted before the trim hides it: 21 bytes are cut to 16 and whole becomes false.
    bool whole = bytes.size() % CBlowfish::kBlockSize == 0;
    bytes.resize(bytes.size() - bytes.size() % CBlowfish::kBlockSize);
    m_lastReadCutShort.store(!whole);
    if (bytes.empty())
        return 0;
    const std::string key = BuildCipherKey(passPhrase);
    CBlowfish cipher(key.data(), key.size());
    cipher.Decrypt(bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // One byte told the old readers whether the key was right, and garbage passed that test
    // often enough to fill a store with junk; the whole first line is asked for.
    if (!text.starts_with(kFirstLine)) {
        if (undecipherable != nullptr)
            *undecipherable = true;
        return 0;
    }
    std::string_view lines = text.substr(kFirstLine.size());
    // The writer ends every line with "\r\n" and pads with blanks: anything else after the
    // last line end is a line cut short, whose password may be cut too. It is left out.
    const size_t lastEnd = lines.rfind('\n');
    // Without any line end the tail starts at 0, so the entire text counts as cut short unless it
    // is blank. For "A\r\nB" the tail starts at 3, and only "A\r\n" is kept.
    const size_t tailStart = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    if (lines.find_first_not_of(' ', tailStart) != std::string_view::npos) {
        whole = false;
        lines = lines.substr(0, tailStart);
    }
    // Stored a second time because the tail check may have cleared whole since the first store,
    // which served the early returns.
    m_lastReadCutShort.store(!whole);
    ReadLines(lines);
    return whole ? 1 : 0;
}

void CPasswordStore::ReadLines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without an end consumes all that remains, so the loop terminates.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        CAttributeMatch match;
        if (FindAttribute(line, "TIME", match, false) && match.hasValue) {
            CDateTime time;
            if (ParseDateText(match.value, time))
                m_fileTime = time;
            continue;
        }
        CAttributeMatch password;
        // Both attributes are needed, so a line with only one is skipped. When a key repeats, the
        // later line wins.
        if (FindAttribute(line, "rs", match, false) && match.hasValue &&
            FindAttribute(line, "ps", password, false) && password.hasValue)
            SetPasswordLocked(std::string(match.value), DecodeStoredPassword(password.value));
    }
}

int32_t CPasswordStore::WriteFile(const std::string& path, std::string_view passPhrase) {
    CScopedLock lock(m_lock);
    // The guard is asked before anything is written, since it may refuse the save or move the
    // unread file aside.
    if (!m_loadGuard.PrepareSave(path, m_changeStamp.load()))
        return 0;
    std::string plain(kFirstLine);
    plain += "TIME = \"" + FormatDateTimeFixed(CDateTime::NowLocal(), "") + "\" \r\n";
    // Keys go in unescaped; that holds because every entry came through SetPasswordLocked, which
    // refuses quotes and line ends.
    for (const auto& [key, password] : m_passwords)
        plain += "rs=\"" + key + "\" ps=\"" + EncodeStoredPassword(password) + "\"\r\n";
    const std::vector<uint8_t> bytes = EncipherPasswordText(plain, passPhrase);
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!WriteFileAtomically(path, content, kFileMode))
        return 0;
    // Reached only after a successful write, so a failed save leaves IsModified as it was. The
    // lock is still held, so the stamp matches the entries just written.
    m_savedStamp.store(m_changeStamp.load());
    return 1;
}

CPasswordStore* GetPasswordStore() {
    return g_passwordStore.Get();
}

} // namespace tollaven
