/*
 * Holds one transfer request: a property map with a server address, a local path and a remote path
 * beside it. Methods that touch the address or paths take the attached lock, and some call others
 * that take it again, so that lock must let its owning thread enter twice. Assignments and address
 * copies first gather everything into locals under the source's lock, then store it under the
 * target's, so the two are not held together. The facts about a resource travel through
 * SResourceInfo: ReadResourceInfo fills it, ApplyResourceInfo writes it back, and the cache uses
 * the same path.
 */
#include "net/resource/remote_resource.h"

#include <utility>

#include "core/text/date_text.h"
#include "core/text/text_format.h"
#include "core/url/link_type.h"
#include "net/resource/local_file_name.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/server_address_url.h"

namespace tollaven {
namespace {

// 5 * 86400 seconds. The comparison in IsInfoTimeStale includes the limit, so information exactly
// five days old is already stale.
constexpr int64_t kStaleAfterSeconds = 432000; // five days

// The texts CopyResourceInfo takes.
constexpr uint16_t kResourceInfoTexts[] = {
    kPropContentLocation, kPropContentType,  kPropRemoteTime, kPropInfoTime,
    kPropEntityTag,       kPropResourceName, kPropRequestPath};

} // namespace

CRemoteResource::CRemoteResource() : CRemoteResource(0) {}

// Values that are set to empty must stay as entries, hence SetSparse(false). The link type is
// written at once, so a new request already holds one value before its owner fills it.
CRemoteResource::CRemoteResource(size_t room) : CPropertyMap(false) {
    ReserveValues(room);
    SetSparse(false);
    SetInt(kPropLinkType, kLinkTypeUnknown);
}

// The lock is held across both steps, so the properties and the address come from one state of the
// other resource.
CRemoteResource::CRemoteResource(const CRemoteResource& other) : CPropertyMap(false) {
    CLockScope lock(other);
    Copy(other, true);
    m_address = other.m_address;
}

// The empty filter stands for no selection: all properties are taken.
CRemoteResource& CRemoteResource::operator=(const CRemoteResource& other) {
    AssignSelected(other, {});
    return *this;
}

// The filter limits the properties only; address and paths are always taken, the password within
// the address. Assigning a resource to itself returns early, so the filter then drops nothing.
void CRemoteResource::AssignSelected(const CRemoteResource& other, const IdFilter& filter,
                                     size_t room) {
    if (&other == this)
        return;
    // Taken under the other resource's lock alone and stored under this one's alone; the values
    // are copied once and moved in, as a task's request is copied for every fetched file.
    SContent content;
    {
        CLockScope lock(other);
        content.values = other.TakeEntries(filter, room);
        // Read under the same lock as the values, because StoreContent hands both to
        // ReplaceEntries together.
        content.sparse = other.IsSparse();
        content.address = other.m_address;
        content.localPath = other.m_localPath;
        content.remotePath = other.m_remotePath;
    }
    StoreContent(std::move(content));
}

// The other resource's address texts and paths are moved from as well, so they must be set again
// before anyone relies on them.
void CRemoteResource::AssignMoved(CRemoteResource&& other) {
    if (&other == this)
        return;
    SContent content;
    {
        CLockScope lock(other);
        content.values = other.MoveEntriesOut();
        content.sparse = other.IsSparse();
        content.address = std::move(other.m_address);
        content.localPath = std::move(other.m_localPath);
        content.remotePath = std::move(other.m_remotePath);
    }
    StoreContent(std::move(content));
}

// Call it with the source's lock already released; holding it here would bring back the deadlock
// between two opposite assignments.
void CRemoteResource::StoreContent(SContent&& content) {
    CLockScope lock(*this);
    ReplaceEntries(std::move(content.values), content.sparse);
    m_address = std::move(content.address);
    m_localPath = std::move(content.localPath);
    m_remotePath = std::move(content.remotePath);
}

CRemoteResource::~CRemoteResource() = default;

// The URL is split into locals before the lock is taken, so a failed split changes nothing and
// parsing holds up no other thread. Property 58 is left alone: if it holds a text, GetRequestPath
// still prefers it to the new path.
bool CRemoteResource::SetUrl(std::string_view url, bool strict) {
    CServerAddress address;
    std::string path;
    if (!SplitUrlToAddress(url, address, path, strict))
        return false;
    CLockScope lock(*this);
    m_address = std::move(address);
    m_remotePath = std::move(path);
    return true;
}

std::string CRemoteResource::GetUrl(bool withPath, bool withUser, bool withPassword) const {
    CLockScope lock(*this);
    // Both branches become a string_view, so the remote path is not copied here; the view stays
    // valid because the lock is held until the URL is composed.
    return ComposeAddressUrl(m_address, withPath ? m_remotePath : std::string_view(), withUser,
                             withPassword);
}

std::string CRemoteResource::GetUrlNoPassword() const {
    return GetUrl(false, true, false);
}

// Two requests to one server under different user names give the same text.
std::string CRemoteResource::GetServerUrl() const {
    return GetUrl(false, false, false);
}

std::string CRemoteResource::GetRequestUrl(bool withPath, bool withUser, bool withPassword) const {
    CLockScope lock(*this);
    // GetRequestPath takes the lock a second time. The outer scope is what keeps path and address
    // from one state.
    std::string path = withPath ? GetRequestPath() : std::string();
    return ComposeAddressUrl(m_address, path, withUser, withPassword);
}

void CRemoteResource::ComposeRequestUrl(CAddressUrlComposer& composer, std::string& out) const {
    CLockScope lock(*this);
    // Backs the view when property 58 is not stored as text, so it must outlive requestPath.
    std::string scratch;
    const std::string_view requestPath = ViewText(kPropRequestPath, scratch);
    composer.Compose(m_address, requestPath.empty() ? std::string_view(m_remotePath) : requestPath,
                     false, out);
}

// The copy includes the user name and the password.
CServerAddress CRemoteResource::GetAddress() const {
    CLockScope lock(*this);
    return m_address;
}

std::string CRemoteResource::GetHost() const {
    CLockScope lock(*this);
    return m_address.m_host;
}

std::string CRemoteResource::GetUser() const {
    CLockScope lock(*this);
    return m_address.m_user;
}

std::string CRemoteResource::GetPassword() const {
    CLockScope lock(*this);
    return m_address.m_password;
}

int32_t CRemoteResource::GetPort() const {
    CLockScope lock(*this);
    return m_address.m_port;
}

int32_t CRemoteResource::GetScheme() const {
    CLockScope lock(*this);
    return m_address.m_scheme;
}

std::string CRemoteResource::GetPath() const {
    CLockScope lock(*this);
    return m_remotePath;
}

bool CRemoteResource::HasPath() const {
    CLockScope lock(*this);
    return !m_remotePath.empty();
}

std::string CRemoteResource::GetRequestPath() const {
    CLockScope lock(*this);
    // An information copy leaves 58 as an empty entry; only a text stands for the path.
    std::string path = GetTextValue(kPropRequestPath);
    return path.empty() ? m_remotePath : path;
}

std::string CRemoteResource::GetLocalPath() const {
    CLockScope lock(*this);
    return m_localPath;
}

// The user name is part of the address by which CResourceInfoCache finds a resource, so changing
// it leads to another entry. The password is not part of it.
void CRemoteResource::SetUser(std::string_view user) {
    CLockScope lock(*this);
    m_address.m_user = user;
}

void CRemoteResource::SetPassword(std::string_view password) {
    CLockScope lock(*this);
    m_address.m_password = password;
}

void CRemoteResource::SetLocalPath(std::string_view path) {
    CLockScope lock(*this);
    m_localPath = path;
}

void CRemoteResource::AdoptLocalPath(std::string&& path) {
    CLockScope lock(*this);
    m_localPath = std::move(path);
}

std::string CRemoteResource::GetLocalFileName(std::string_view folder, int mode,
                                              int firstCounter) const {
    CLockScope lock(*this);
    return MakeLocalFileName(folder, m_address, m_remotePath, mode, firstCounter);
}

int32_t CRemoteResource::GetTaskKind() const {
    // Stays 0, which is kTaskKindNone, when the property gives no number.
    int32_t kind = 0;
    GetInt(kPropTaskKind, kind);
    return kind;
}

// Replaces the whole flag set, so bits set earlier through SetTaskFlag are lost unless `flags`
// contains them.
void CRemoteResource::SetTaskKind(int32_t kind, int32_t flags) {
    SetInt(kPropTaskKind, kind);
    SetInt(kPropTaskFlags, flags);
}

bool CRemoteResource::TestTaskFlag(int bit) const {
    return TestBit(kPropTaskFlags, bit);
}

void CRemoteResource::SetTaskFlag(int bit) {
    SetBit(kPropTaskFlags, bit, true);
}

void CRemoteResource::CopyAddress(const CRemoteResource& other) {
    if (&other == this)
        return;
    CServerAddress address;
    std::string localPath;
    std::string remotePath;
    {
        CLockScope lock(other);
        address = other.m_address;
        localPath = other.m_localPath;
        remotePath = other.m_remotePath;
    }
    CLockScope lock(*this);
    m_address = std::move(address);
    m_localPath = std::move(localPath);
    m_remotePath = std::move(remotePath);
}

// All facts are read before the first is written, so neither lock is held while waiting for the
// other.
void CRemoteResource::CopyResourceInfo(const CPropertyMap& other) {
    ApplyResourceInfo(ReadResourceInfo(other));
}

SResourceInfo CRemoteResource::ReadResourceInfo(const CPropertyMap& other) {
    static_assert(std::size(kResourceInfoTexts) == SResourceInfo::kTextCount);
    // The cache finds the information time by this index when it judges an entry's age, so
    // reordering the table must keep 610 at position 3.
    static_assert(kResourceInfoTexts[SResourceInfo::kInfoTimeText] == kPropInfoTime);
    SResourceInfo info;
    other.GetInt(kPropLinkType, info.type);
    other.GetInt(kPropSizeKnown, info.sizeKnown);
    other.GetInt64(kPropRemoteSize, info.size);
    for (size_t i = 0; i < SResourceInfo::kTextCount; ++i)
        other.GetText(kResourceInfoTexts[i], info.texts[i]);
    return info;
}

// Every fact is written, absent ones too: an empty text for 58 replaces an earlier request path,
// and GetRequestPath falls back to the remote path.
void CRemoteResource::ApplyResourceInfo(const SResourceInfo& info) {
    SetInt(kPropLinkType, info.type);
    SetInt(kPropSizeKnown, info.sizeKnown);
    SetInt64(kPropRemoteSize, info.size);
    for (size_t i = 0; i < SResourceInfo::kTextCount; ++i)
        SetText(kResourceInfoTexts[i], info.texts[i]);
    Remove(kPropDroppedInfo1);
    Remove(kPropDroppedInfo2);
    // SResourceInfo carries no content encoding, so a value left from an earlier answer would
    // stand beside facts it does not belong to.
    Remove(kPropContentEncoding);
}

// The callback runs inside the lock: keep it short, and let it wait for no lock that another
// thread may hold while wanting this one.
void CRemoteResource::ReadLocked(const std::function<void(const CRemoteResource&)>& read) const {
    CLockScope lock(*this);
    read(*this);
}

void CRemoteResource::ReadResourceInfoView(
    const std::function<void(const SResourceInfoView&)>& read) const {
    CLockScope lock(*this);
    // Filled by position. Remote path comes before local path, and both are views, so a swap would
    // still compile.
    SResourceInfoView view{m_address, m_remotePath, m_localPath, false, 0, 0, 0, {}};
    // Read as GetInt and GetInt64 read, without taking the lock again for each.
    const bool sparse = IsSparse();
    // Presence counts, not content; CResourceInfoCache::Store keeps nothing for such a request.
    view.hasPostData = Find(kPropPostData) != nullptr;
    if (const CPropValue* type = Find(kPropLinkType))
        type->ToInt(view.type, sparse);
    if (const CPropValue* sizeKnown = Find(kPropSizeKnown))
        sizeKnown->ToInt(view.sizeKnown, sparse);
    if (const CPropValue* size = Find(kPropRemoteSize))
        size->ToInt64(view.size, sparse);
    // Only a value that is not stored as text needs a text of its own.
    std::array<std::string, SResourceInfo::kTextCount> converted;
    // `converted` is declared outside the loop because the views may point into it until `read`
    // returns.
    for (size_t i = 0; i < SResourceInfo::kTextCount; ++i)
        view.texts[i] = ViewText(kResourceInfoTexts[i], converted[i]);
    read(view);
}

void CRemoteResource::SetAddress(const CServerAddress& address, std::string_view remotePath,
                                 std::string_view localPath) {
    CLockScope lock(*this);
    m_address = address;
    m_remotePath = remotePath;
    m_localPath = localPath;
}

// The three numeric ids are named by hand and must match those in ReadResourceInfo; the texts
// follow the shared table.
bool CRemoteResource::IsResourceInfoId(uint16_t id) {
    if (id == kPropLinkType || id == kPropSizeKnown || id == kPropRemoteSize)
        return true;
    for (uint16_t text : kResourceInfoTexts) {
        if (id == text)
            return true;
    }
    return false;
}

void CRemoteResource::CopyTextProperty(uint16_t id, const CPropertyMap& other) {
    SetText(id, other.GetTextValue(id));
}

std::string CRemoteResource::Describe() const {
    int32_t type = 0;
    GetInt(kPropLinkType, type);
    // Brings a number outside the known link types back to unknown before it is used to look up a
    // name.
    if (type < 0 || type >= kLinkTypeCount)
        type = kLinkTypeUnknown;
    std::string out = "type= ";
    out.append(GetLinkTypeName(type));
    int64_t size = 0;
    if (GetInt64(kPropRemoteSize, size) && size != 0)
        out += ", size= " + FormatInt64(size);
    std::string time = GetTextValue(kPropRemoteTime);
    if (!time.empty())
        out += ", time=\"" + time + "\"";
    std::string tag = GetTextValue(kPropEntityTag);
    if (!tag.empty())
        out += ", E-Tag= " + tag;
    return out;
}

bool CRemoteResource::IsInfoStale() const {
    return IsInfoStale(CDateTime::NowLocal());
}

bool CRemoteResource::IsInfoStale(const CDateTime& now) const {
    return IsInfoTimeStale(GetTextValue(kPropInfoTime), now);
}

// Text that cannot be judged counts as stale, so doubt leads to a cache miss. A time equal to
// `now` has age 0 and is fresh.
bool CRemoteResource::IsInfoTimeStale(std::string_view text, const CDateTime& now) {
    CDateTime taken;
    if (text.empty() || !ParseDateText(text, taken) || !taken.IsValid() || taken > now)
        return true;
    // A few microseconds are added before truncating, so that a day count that floating point
    // leaves a hair short of a whole second still counts as that second.
    auto age = static_cast<int64_t>((now - taken).GetDays() * 86400.0 + 5.787037037037037e-6);
    // An age of 4 days 23:59:59 gives 431999 and is fresh. A computed 431999.999999 is lifted just
    // past 432000 by the added fraction, truncates to 432000 and is stale.
    return age >= kStaleAfterSeconds;
}

} // namespace tollaven
