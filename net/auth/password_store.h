#pragma once
// The stored-password store: the password a user gave for a server account, kept under the
// account's address (scheme, user name and host, without path and password) so that later
// transfers, FTP logins and proxies log in without asking. One store per process
// (GetPasswordStore); the Proxy page makes private ones.
//
// The file "Passwords.bf" is the whole store enciphered with Blowfish under a key the program
// carries, each password scrambled a second time (stored_password_codec.h). Plain text:
//   "OK \r\n"
//   "TIME = \"%m/%d/%Y %H:%M:%S\" \r\n"
//   "rs=\"<key>\" ps=\"<scrambled password>\"\r\n" per entry
// padded with blanks to a multiple of 8 bytes.
//
// Every operation holds the store's lock, so a lookup on a worker thread never sees a file
// half read.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/failed_load_guard.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// Keys name one entry whatever their letter case.
std::string NormalisePasswordKey(std::string_view key);

class IPasswordVisitor {
public:
    virtual ~IPasswordVisitor() = default;
    virtual void VisitPassword(const std::string& key, const std::string& password) = 0;
};

class CPasswordStore {
public:
    // A file larger than this is no password file of ours; it is not read into memory.
    static constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

    CPasswordStore() = default;
    virtual ~CPasswordStore() = default;
    CPasswordStore(const CPasswordStore&) = delete;
    CPasswordStore& operator=(const CPasswordStore&) = delete;

    // 0 for an empty key, and for a key holding '"', CR, LF or NUL, which would break the
    // file's lines; else the entry takes the password and the result is 1.
    virtual int32_t SetPassword(const std::string& key, const std::string& password);
    // 1 with the password; 0 with `password` emptied for an empty or unknown key.
    virtual int32_t Lookup(const std::string& key, std::string& password);
    // Lookup for the callers that want the text alone: the password or "".
    void GetPassword(std::string& password, const std::string& key) { Lookup(key, password); }
    // 0 for an empty key; else whether an entry went.
    virtual int32_t Remove(const std::string& key);
    virtual void RemoveAll();
    // Calls the visitor with each key and password, under the lock.
    virtual void Enumerate(IPasswordVisitor& visitor);
    // Empties the store and reads the file: 1, or 0 with the store left empty when the file
    // is missing, unreadable, not a whole number of blocks, or not ours. `undecipherable`
    // (may be null) is set when the file deciphers to something other than our text (another
    // key or pass phrase, or garbage). An empty pass phrase means the program's key alone.
    // A file cut short (not a whole number of blocks, or ending inside a line) gives the
    // whole lines before the cut, and 0.
    virtual int32_t ReadFile(const std::string& path, std::string_view passPhrase,
                             bool* undecipherable);
    // Whether the last read met a file cut short.
    bool WasLastReadCutShort() const { return m_lastReadCutShort.load(); }
    // Saves the store atomically with mode 0600: 1, or 0 with the old file untouched. After a
    // failed read of an existing file at the same path, a store unchanged since is not saved
    // (0), so that the file that could not be read is kept; a changed store moves that file
    // aside as "<path>.bad" first.
    virtual int32_t WriteFile(const std::string& path, std::string_view passPhrase);
    virtual uint32_t GetChangeStamp() const { return m_changeStamp.load(); }
    // Whether the store changed since it was last written.
    virtual bool IsModified() const;

    // The same as ReadFile on bytes already read (the fuzz target enters here).
    int32_t ReadEnciphered(std::vector<uint8_t> bytes, std::string_view passPhrase,
                           bool* undecipherable);
    // The time the file was written, as its TIME line says; invalid when it said none.
    CDateTime GetFileTime() const;

private:
    // Callers hold m_lock.
    void Touch();
    int32_t SetPasswordLocked(const std::string& key, const std::string& password);
    void ReadLines(std::string_view text);

    mutable CCriticalSection m_lock;
    std::map<std::string, std::string> m_passwords; // guarded by m_lock
    CDateTime m_fileTime;                           // guarded by m_lock
    CFailedLoadGuard m_loadGuard;                   // guarded by m_lock
    std::atomic<uint32_t> m_changeStamp{0};
    std::atomic<uint32_t> m_savedStamp{0};
    std::atomic<bool> m_lastReadCutShort{false};
};

// The process's store, made on first use and deleted at exit.
CPasswordStore* GetPasswordStore();

// The plain text of a password file enciphered as the store writes it: blanks appended to a
// whole number of blocks, then Blowfish under the file key folded with `passPhrase`.
std::vector<uint8_t> EncipherPasswordText(std::string_view plain, std::string_view passPhrase);

} // namespace tollaven
