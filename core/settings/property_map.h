#pragma once
// The program's general record of values by 16-bit id: the settings store, the options of a
// site item, the description of a remote resource and the Options dialog's working copy.
//
// Every access goes through virtual operations so that a derived class (the site item) can
// answer single ids itself; the base's own compound operations (TestBit, SetBit, CopyTo, the
// archive load's RemoveAll) reach those overrides.
//
// Sparse mode (the default): an absent id reads as 0 or "" with success, storing 0, "" or an
// empty blob removes the id, and the getters convert between types. Without it an absent id
// reads as a failure and only a value of the asked type reads.
//
// A getter always sets its output (0, "" or empty) before it looks, so a caller never sees a
// value it set in advance.
//
// The change stamp is a millisecond tick that only ever grows: observers compare it with the
// stamp they saw last.
//
// Locking: a map may own a re-entrant lock, share one with its owner (AttachLock) or have none
// (single-thread use). Every operation holds the lock for its whole run; Copy and CopyTo never
// hold two maps' locks at once, so copies in both directions between two locked maps from two
// threads cannot deadlock. AttachLock and SetOwnLock themselves must run while no other thread
// uses the map.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/settings/prop_entries.h"
#include "core/settings/prop_value.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class CArchiveReader;
class CArchiveWriter;

class CPropertyMap {
public:
    // Which ids Copy takes: true to copy.
    using IdFilter = std::function<bool(uint16_t id)>;

    explicit CPropertyMap(bool ownLock = false);
    // Copies the sparse flag and every value; the copy has no lock.
    CPropertyMap(const CPropertyMap& other);
    // Copy(other, true, none).
    CPropertyMap& operator=(const CPropertyMap& other);
    virtual ~CPropertyMap();

    // The archive form: "MDSE" for a map without values; otherwise "MDSA", a 32-bit count and,
    // in ascending id order, the 16-bit id, a type byte and the value (int 4 bytes, int64 8,
    // double 8, text with the archive's string length prefix, blob a 32-bit length and its
    // bytes, date-time nothing). Loading first calls RemoveAll; anything but "MDSA" leaves the
    // map empty. A count or length that the input cannot hold, a negative count or blob length,
    // or an input that ends inside an entry throws CArchiveException and leaves the map empty.
    virtual void Serialize(CArchiveWriter& archive) const;
    virtual void Serialize(CArchiveReader& archive);

    virtual bool Has(uint16_t id) const;
    // Absent: out "" or 0 and the result is the sparse flag. Present: the value read as the
    // asked type (see CPropValue::ToInt), converting only in sparse mode.
    virtual bool GetText(uint16_t id, std::string& out) const;
    virtual bool GetInt64(uint16_t id, int64_t& out) const;
    virtual bool GetInt(uint16_t id, int32_t& out) const;
    // The value GetText or GetInt reads, whatever they answer: "" or 0 when absent.
    std::string GetTextValue(uint16_t id) const;
    int32_t GetIntValue(uint16_t id) const;
    // The value GetInt64 reads, or `fallback` when it answers false.
    int64_t GetInt64Or(uint16_t id, int64_t fallback) const;
    // Whether bit (bit mod 32) of GetInt is set; 0 when absent.
    virtual bool TestBit(uint16_t id, int bit) const;
    // The bytes of a blob, which stay the map's. Only for maps without a lock: another thread
    // could free the bytes of a locked map as soon as this returns, so a locked map answers null
    // and readers copy with GetBlob instead. `length` is 0 for anything but a blob.
    virtual const uint8_t* GetBlobPtr(uint16_t id, int32_t& length) const;
    virtual uint8_t* GetBlobPtr(uint16_t id, int32_t& length);
    // A blob: copies up to `size` bytes, sets `size` to the count copied, true. Another type:
    // false, `size` unchanged. Absent: `size` 0, the sparse flag.
    virtual bool GetBlob(uint16_t id, void* buffer, int32_t& size) const;
    // A blob: its length, true. Another type: 0, false. Absent: 0, the sparse flag.
    virtual bool GetBlobSize(uint16_t id, int32_t& size) const;

    // In sparse mode an empty text removes the id. The stamp advances on every store, and on a
    // removal whenever the map held any value.
    virtual void SetTextN(uint16_t id, const char* text, size_t length);
    virtual void SetText(uint16_t id, std::string_view text);
    // In sparse mode 0 removes the id (the stamp advances when the removed value did not read
    // as 0). Otherwise the value changes, and the stamp advances, only when the stored value
    // does not already read as this number (an int 5 onto the text "5" keeps the text).
    virtual void SetInt64(uint16_t id, int64_t value);
    virtual void SetInt(uint16_t id, int32_t value);
    // Sets or clears bit (bit mod 32) of GetInt through SetInt.
    virtual void SetBit(uint16_t id, int bit, bool on);
    // Stores a copy of the bytes; in sparse mode a null or empty blob removes the id (stamp as
    // for SetText).
    virtual void SetBlob(uint16_t id, const void* data, int32_t length);
    // Adds to the stored value (an absent id counts as int 0) by AddPropValues and advances the
    // stamp; never removes, so a sum of 0 stays. Adding 0 does nothing at all.
    virtual void AddInt64(uint16_t id, int64_t value);
    virtual void AddInt(uint16_t id, int32_t value);
    // Removes every value; the stamp always advances.
    virtual void RemoveAll();
    // Room for `count` values without moving the block: for a map about to be filled.
    void ReserveValues(size_t count);
    // True when a value was removed (the stamp then advances).
    virtual bool Remove(uint16_t id);
    // kPropNone when absent.
    virtual EPropType GetType(uint16_t id) const;
    // Stores every int, int64, text and blob value into `target` through its setters, in
    // ascending id order; doubles and date-times are skipped.
    virtual void CopyTo(CPropertyMap& target) const;

    // Takes the values of `other` whose ids pass `filter` (all when empty), overwriting values
    // of the same id. With `replace` the sparse flag is copied too and every value of this map
    // that `other` lacks goes. The stamp advances. Nothing when `other` is this map.
    void Copy(const CPropertyMap& other, bool replace, const IdFilter& filter = {});

    bool IsSparse() const;
    void SetSparse(bool sparse);
    uint32_t GetChangeStamp() const;

    // true: gives the map a lock of its own unless it has one; false: drops the lock (deleting
    // an owned one).
    void SetOwnLock(bool own);
    // Uses `lock` from now on (null for none), deleting an owned old lock first. With `owned`
    // the map deletes `lock` with itself; otherwise `lock` must outlive the map.
    void AttachLock(CCriticalSection* lock, bool owned);
    bool HasLock() const { return m_lock != nullptr; }

protected:
    using Entries = CPropEntries;

    // Holds the map's lock, when it has one, for a scope.
    class CLockScope {
    public:
        explicit CLockScope(const CPropertyMap& map) : m_lock(map.m_lock) {
            if (m_lock != nullptr)
                m_lock->Lock();
        }
        ~CLockScope() {
            if (m_lock != nullptr)
                m_lock->Unlock();
        }
        CLockScope(const CLockScope&) = delete;
        CLockScope& operator=(const CLockScope&) = delete;

    private:
        CCriticalSection* m_lock;
    };

    // Callers hold the lock.
    void AdvanceStamp();
    const CPropValue* Find(uint16_t id) const;
    // The value of `id`, made as int 0 when absent.
    CPropValue& FindOrAdd(uint16_t id);
    // The sparse-mode removal of a zero store; returns whether a value was removed.
    bool EraseValue(uint16_t id);
    // A copy of the values that pass `filter`, with room for at least `room` values: a copy
    // that will grow is then not moved again.
    Entries TakeEntries(const IdFilter& filter, size_t room = 0) const;
    // Every value, moved out: the map is left empty.
    Entries MoveEntriesOut();
    // The text of `id` as a view into the map, or, for a value that reads as text only once
    // converted (sparse mode), into `scratch`; empty when absent or unreadable. Callers hold
    // the lock for as long as they use the view.
    std::string_view ViewText(uint16_t id, std::string& scratch) const;
    // Every value becomes those of `entries` (moved in, not copied) and the sparse flag
    // `sparse`; the stamp advances.
    void ReplaceEntries(Entries&& entries, bool sparse);

private:
    template <typename Number>
    void StoreNumber(uint16_t id, Number value);
    void StoreText(uint16_t id, std::string_view text);
    void RemoveForEmptyStore(uint16_t id);
    void AddValue(uint16_t id, const CPropValue& addend);
    void LoadEntries(CArchiveReader& archive);

    uint32_t m_stamp = 0;
    bool m_sparse = true;
    Entries m_entries;
    CCriticalSection* m_lock = nullptr;
    std::unique_ptr<CCriticalSection> m_ownedLock;
};

} // namespace tollaven
