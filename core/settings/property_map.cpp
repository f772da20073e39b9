/*
 * Implements the property map's reads, stores and whole-map copies over one ordered set of
 * entries. A getter or setter takes the lock, finds the entry, lets CPropValue do any conversion
 * that the sparse flag permits, and, where a store counts as a change, advances the stamp before
 * the lock is released. Number stores meet in StoreNumber, text stores in StoreText and additions
 * in AddValue, so the rules for zero, empty and unchanged values stand in one place each. Several
 * operations call others while they hold the lock, so it has to be re-entrant.
 */
#include "core/settings/property_map.h"

#include <algorithm>

#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// Chosen by the type of `out`, as StoreNumberIn is by the type of `number`, so that StoreNumber
// can be written once for both widths.
bool ReadNumber(const CPropValue& value, int32_t& out, bool convert) {
    return value.ToInt(out, convert);
}

bool ReadNumber(const CPropValue& value, int64_t& out, bool convert) {
    return value.ToInt64(out, convert);
}

void StoreNumberIn(CPropValue& value, int32_t number) {
    value.SetInt(number);
}

void StoreNumberIn(CPropValue& value, int64_t number) {
    value.SetInt64(number);
}

} // namespace

CPropertyMap::CPropertyMap(bool ownLock) {
    if (ownLock)
        SetOwnLock(true);
}

CPropertyMap::CPropertyMap(const CPropertyMap& other) {
    {
        // Held over both members, so that the flag and the values belong to the same moment of the
        // other map.
        CLockScope lock(other);
        m_sparse = other.m_sparse;
        m_entries = other.m_entries;
    }
    AdvanceStamp();
}

CPropertyMap& CPropertyMap::operator=(const CPropertyMap& other) {
    Copy(other, true);
    return *this;
}

CPropertyMap::~CPropertyMap() = default;

void CPropertyMap::AdvanceStamp() {
    const uint32_t tick = GetTickCount32();
    // Two changes within one millisecond still get different stamps: at tick 1000 the first gives
    // 1000 and the second 1001. A tick that has wrapped round to a small number also just moves
    // the stamp on by one.
    m_stamp = tick > m_stamp ? tick : m_stamp + 1;
}

const CPropValue* CPropertyMap::Find(uint16_t id) const {
    return m_entries.Find(id);
}

CPropValue& CPropertyMap::FindOrAdd(uint16_t id) {
    return m_entries.FindOrAdd(id, CPropValue::FromInt(0));
}

bool CPropertyMap::EraseValue(uint16_t id) {
    return m_entries.Erase(id);
}

CPropertyMap::Entries CPropertyMap::TakeEntries(const IdFilter& filter, size_t room) const {
    CLockScope lock(*this);
    if (!filter && room <= m_entries.size())
        return m_entries;
    Entries taken;
    // One block for the whole copy: room for every value costs less than growing it.
    taken.reserve(std::max(m_entries.size(), room));
    for (const auto& [id, value] : m_entries) {
        // The entries come in ascending id order and filtering keeps that order, so each one can
        // go at the end without a search.
        if (!filter || filter(id))
            taken.AppendAbove(id, value);
    }
    return taken;
}

CPropertyMap::Entries CPropertyMap::MoveEntriesOut() {
    CLockScope lock(*this);
    Entries moved = std::move(m_entries);
    // A moved-from container need not be empty, so it is cleared explicitly. The stamp stays as it
    // was.
    m_entries.clear();
    return moved;
}

std::string_view CPropertyMap::ViewText(uint16_t id, std::string& scratch) const {
    const CPropValue* value = Find(id);
    if (value == nullptr)
        return {};
    if (const std::string* text = value->GetTextPtr())
        return *text;
    // The result can be ignored because ToText leaves `scratch` empty on failure. The view
    // returned then points into `scratch`, which must outlive it unchanged.
    value->ToText(scratch, m_sparse);
    return scratch;
}

void CPropertyMap::ReserveValues(size_t count) {
    CLockScope lock(*this);
    m_entries.reserve(count);
}

bool CPropertyMap::Has(uint16_t id) const {
    CLockScope lock(*this);
    return Find(id) != nullptr;
}

bool CPropertyMap::GetText(uint16_t id, std::string& out) const {
    CLockScope lock(*this);
    out.clear();
    const CPropValue* value = Find(id);
    return value == nullptr ? m_sparse : value->ToText(out, m_sparse);
}

bool CPropertyMap::GetInt64(uint16_t id, int64_t& out) const {
    CLockScope lock(*this);
    out = 0;
    const CPropValue* value = Find(id);
    return value == nullptr ? m_sparse : value->ToInt64(out, m_sparse);
}

bool CPropertyMap::GetInt(uint16_t id, int32_t& out) const {
    CLockScope lock(*this);
    out = 0;
    const CPropValue* value = Find(id);
    return value == nullptr ? m_sparse : value->ToInt(out, m_sparse);
}

std::string CPropertyMap::GetTextValue(uint16_t id) const {
    std::string text;
    // Goes through the virtual GetText, so an override's answer is seen here too. It takes the
    // lock itself.
    GetText(id, text);
    return text;
}

int32_t CPropertyMap::GetIntValue(uint16_t id) const {
    int32_t value = 0;
    GetInt(id, value);
    return value;
}

int64_t CPropertyMap::GetInt64Or(uint16_t id, int64_t fallback) const {
    int64_t value = 0;
    // In sparse mode the base GetInt64 succeeds with 0 for an absent id, so `fallback` does not
    // stand for a missing value there: with a fallback of 50 an empty sparse map gives 0, and one
    // that is not sparse gives 50.
    return GetInt64(id, value) ? value : fallback;
}

bool CPropertyMap::TestBit(uint16_t id, int bit) const {
    CLockScope lock(*this);
    int32_t value = 0;
    GetInt(id, value);
    // The mask keeps the shift within 0 to 31: bit 33 tests bit 1, and -1 tests bit 31.
    return ((static_cast<uint32_t>(value) >> (bit & 31)) & 1u) != 0;
}

const uint8_t* CPropertyMap::GetBlobPtr(uint16_t id, int32_t& length) const {
    length = 0;
    if (m_lock != nullptr)
        return nullptr;
    const CPropValue* value = Find(id);
    // An empty blob answers like an absent id, with null and length 0; GetBlobSize tells the two
    // apart when the map is not sparse.
    if (value == nullptr || value->GetType() != kPropBlob || value->GetBlob().empty())
        return nullptr;
    std::span<const uint8_t> bytes = value->GetBlob();
    length = static_cast<int32_t>(bytes.size());
    return bytes.data();
}

uint8_t* CPropertyMap::GetBlobPtr(uint16_t id, int32_t& length) {
    // The const reference selects the const overload; calling through `this` would come back to
    // this method without end.
    const CPropertyMap& self = *this;
    // The bytes belong to this map, which is not const here.
    return const_cast<uint8_t*>(self.GetBlobPtr(id, length));
}

bool CPropertyMap::GetBlob(uint16_t id, void* buffer, int32_t& size) const {
    CLockScope lock(*this);
    const CPropValue* value = Find(id);
    if (value == nullptr) {
        size = 0;
        return m_sparse;
    }
    if (value->GetType() != kPropBlob)
        return false;
    std::span<const uint8_t> bytes = value->GetBlob();
    // A negative size means no room; cast directly, it would become a huge count.
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    const size_t count = std::min(room, bytes.size());
    if (count > 0)
        std::copy_n(bytes.data(), count, static_cast<uint8_t*>(buffer));
    size = static_cast<int32_t>(count);
    return true;
}

bool CPropertyMap::GetBlobSize(uint16_t id, int32_t& size) const {
    CLockScope lock(*this);
    size = 0;
    const CPropValue* value = Find(id);
    if (value == nullptr)
        return m_sparse;
    if (value->GetType() != kPropBlob)
        return false;
    size = static_cast<int32_t>(value->GetBlob().size());
    return true;
}

void CPropertyMap::RemoveForEmptyStore(uint16_t id) {
    // Read before the removal, which may take the last value. With only id 5 stored, storing ""
    // under id 9 removes nothing but still advances the stamp.
    const bool hadValues = !m_entries.empty();
    EraseValue(id);
    if (hadValues)
        AdvanceStamp();
}

void CPropertyMap::StoreText(uint16_t id, std::string_view text) {
    CLockScope lock(*this);
    if (m_sparse && text.empty()) {
        RemoveForEmptyStore(id);
        return;
    }
    FindOrAdd(id).SetText(text);
    AdvanceStamp();
}

void CPropertyMap::SetTextN(uint16_t id, const char* text, size_t length) {
    // A null text counts as empty whatever `length` says, since a view may not pair null with a
    // length. StoreText is called directly, so an override of SetText does not see this store.
    StoreText(id, text == nullptr ? std::string_view() : std::string_view(text, length));
}

void CPropertyMap::SetText(uint16_t id, std::string_view text) {
    StoreText(id, text);
}

template <typename Number>
void CPropertyMap::StoreNumber(uint16_t id, Number value) {
    CLockScope lock(*this);
    Number current = 0;
    if (m_sparse && value == 0) {
        const CPropValue* old = Find(id);
        if (old == nullptr)
            return;
        // Must come before EraseValue, which ends the life of `*old`. Conversion is on, so a
        // stored double 0.4 reads as 0 and goes without a new stamp, while a 5 or an unreadable
        // blob counts as a change.
        const bool readsAsZero = ReadNumber(*old, current, true) && current == 0;
        EraseValue(id);
        if (!readsAsZero)
            AdvanceStamp();
        return;
    }
    // In sparse mode `value` is not 0 here, so the int 0 of a new entry differs from it and the
    // store goes ahead.
    CPropValue& stored = FindOrAdd(id);
    // A value that cannot be read as a number at all (a blob) is always replaced.
    if (ReadNumber(stored, current, m_sparse) && current == value)
        return;
    StoreNumberIn(stored, value);
    AdvanceStamp();
}

void CPropertyMap::SetInt64(uint16_t id, int64_t value) {
    StoreNumber(id, value);
}

void CPropertyMap::SetInt(uint16_t id, int32_t value) {
    StoreNumber(id, value);
}

void CPropertyMap::SetBit(uint16_t id, int bit, bool on) {
    // One lock spans the read and the write, so that no other thread's change to the same id falls
    // between them and is lost.
    CLockScope lock(*this);
    int32_t value = 0;
    GetInt(id, value);
    const uint32_t mask = 1u << (bit & 31);
    const uint32_t bits = static_cast<uint32_t>(value);
    // Turning bit 1 on in 5 stores 7. Turning bit 0 off in 1 stores 0, which in sparse mode
    // removes the id.
    SetInt(id, static_cast<int32_t>(on ? bits | mask : bits & ~mask));
}

void CPropertyMap::SetBlob(uint16_t id, const void* data, int32_t length) {
    CLockScope lock(*this);
    if (m_sparse && (data == nullptr || length <= 0)) {
        RemoveForEmptyStore(id);
        return;
    }
    FindOrAdd(id).SetBlob(data, length);
    AdvanceStamp();
}

void CPropertyMap::AddValue(uint16_t id, const CPropValue& addend) {
    CLockScope lock(*this);
    CPropValue& stored = FindOrAdd(id);
    // The stored value is the left operand and the result may change type: int 7 plus an int64 3
    // becomes int64 10, and the text "a" plus 5 becomes "a5". Assigning directly bypasses the zero
    // rule of StoreNumber.
    stored = AddPropValues(stored, addend);
    AdvanceStamp();
}

void CPropertyMap::AddInt64(uint16_t id, int64_t value) {
    if (value != 0)
        AddValue(id, CPropValue::FromInt64(value));
}

void CPropertyMap::AddInt(uint16_t id, int32_t value) {
    if (value != 0)
        AddValue(id, CPropValue::FromInt(value));
}

void CPropertyMap::RemoveAll() {
    CLockScope lock(*this);
    m_entries.clear();
    AdvanceStamp();
}

bool CPropertyMap::Remove(uint16_t id) {
    CLockScope lock(*this);
    if (!EraseValue(id))
        return false;
    AdvanceStamp();
    return true;
}

EPropType CPropertyMap::GetType(uint16_t id) const {
    CLockScope lock(*this);
    const CPropValue* value = Find(id);
    return value == nullptr ? kPropNone : value->GetType();
}

void CPropertyMap::CopyTo(CPropertyMap& target) const {
    // The target's setters run on a snapshot, without this map's lock, so that copies between
    // two locked maps in both directions cannot deadlock.
    const Entries entries = TakeEntries({});
    // The target's own sparse flag governs each store: a 0 or an empty text held here removes that
    // id from a sparse target. Ids that this map lacks stay in the target.
    for (const auto& [id, value] : entries) {
        int32_t number = 0;
        int64_t wide = 0;
        std::string text;
        switch (value.GetType()) {
        case kPropInt:
            value.ToInt(number, false);
            target.SetInt(id, number);
            break;
        case kPropInt64:
            value.ToInt64(wide, false);
            target.SetInt64(id, wide);
            break;
        case kPropText:
            value.ToText(text, false);
            target.SetText(id, text);
            break;
        case kPropBlob:
            target.SetBlob(id, value.GetBlob().data(),
                           static_cast<int32_t>(value.GetBlob().size()));
            break;
        default:
            break;
        }
    }
}

void CPropertyMap::Copy(const CPropertyMap& other, bool replace, const IdFilter& filter) {
    if (&other == this)
        return;
    // Taken from the other map under its lock alone, then stored under this map's lock alone:
    // never both at once, whatever order two threads copy in.
    bool otherSparse = true;
    Entries taken;
    {
        // Spans the flag and the values so that both are of one moment; TakeEntries locks again
        // inside it.
        CLockScope lock(other);
        otherSparse = other.m_sparse;
        taken = other.TakeEntries(filter);
    }
    if (replace) {
        // Values that `filter` refused are not in `taken`, so with `replace` their ids vanish from
        // this map as well.
        ReplaceEntries(std::move(taken), otherSparse);
        return;
    }
    CLockScope lock(*this);
    // A merge leaves this map's own sparse flag alone.
    m_entries.MergeFrom(std::move(taken));
    AdvanceStamp();
}

void CPropertyMap::ReplaceEntries(Entries&& entries, bool sparse) {
    CLockScope lock(*this);
    m_sparse = sparse;
    m_entries = std::move(entries);
    AdvanceStamp();
}

bool CPropertyMap::IsSparse() const {
    CLockScope lock(*this);
    return m_sparse;
}

void CPropertyMap::SetSparse(bool sparse) {
    CLockScope lock(*this);
    // Changes how later calls behave, not what is stored: zeros and empty values already held
    // stay, and the stamp does not move.
    m_sparse = sparse;
}

uint32_t CPropertyMap::GetChangeStamp() const {
    CLockScope lock(*this);
    return m_stamp;
}

void CPropertyMap::SetOwnLock(bool own) {
    if (own) {
        // A lock shared through AttachLock also counts as having one and is kept.
        if (m_lock == nullptr) {
            m_ownedLock = std::make_unique<CCriticalSection>();
            m_lock = m_ownedLock.get();
        }
        return;
    }
    m_lock = nullptr;
    m_ownedLock.reset();
}

void CPropertyMap::AttachLock(CCriticalSection* lock, bool owned) {
    // Attaching the lock already in use must not reach the reset below, which would delete an
    // owned lock and then keep pointing at it. Here the map at most takes over ownership.
    if (lock == m_lock) {
        if (owned && m_ownedLock == nullptr)
            m_ownedLock.reset(lock);
        return;
    }
    m_ownedLock.reset();
    m_lock = lock;
    if (owned)
        m_ownedLock.reset(lock);
}

} // namespace tollaven
