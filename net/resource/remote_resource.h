#pragma once
// The request of one transfer and the carrier of what the server said about the resource: a
// property map (ids in net/remote_property_ids.h) with the server address, the local file path
// and the remote path beside it.
//
// The map has no lock of its own and keeps empty values as entries. Its owner attaches the lock
// (AttachLock): a transfer task attaches its request lock, so that the user-interface
// thread and a worker can read a request while a session writes into it. Every operation here
// that touches the address or the paths holds that lock, when there is one, for its whole run.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings/property_map.h"
#include "core/url/server_address.h"
#include "net/resource/local_file_name.h"
#include "net/resource/server_address_url.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

// What a server said about a resource, on its own: the facts CopyResourceInfo carries, for a
// holder that keeps many of them and wants no property map for each.
struct SResourceInfo {
    static constexpr size_t kTextCount = 7;
    static constexpr size_t kInfoTimeText = 3; // where 610 lies in `texts`

    int32_t type = 0;      // 604
    int32_t sizeKnown = 0; // 605
    int64_t size = 0;      // 602
    // 601, 600, 603, 610, 608, 101 and 58, in that order; an absent text is empty.
    std::array<std::string, kTextCount> texts;
};

// The same facts with the address and paths they belong to, as views into a resource that is
// held locked while a reader looks at them (CRemoteResource::ReadResourceInfoView).
struct SResourceInfoView {
    const CServerAddress& address;
    std::string_view remotePath;
    std::string_view localPath;
    bool hasPostData = false; // 100
    int32_t type = 0;
    int32_t sizeKnown = 0;
    int64_t size = 0;
    std::array<std::string_view, SResourceInfo::kTextCount> texts;
};

class CRemoteResource : public CPropertyMap {
public:
    // Room for the values a request holds by the end of its transfer (what the server said,
    // the traffic figures, the local file's facts; an HTTP download ends with 21): a request
    // given that much room at its start is not moved while a download fills it in. A move would
    // give the old block back from the worker to the heap of the thread that made the request,
    // and eight workers doing that at once queue on that heap's lock.
    static constexpr size_t kTransferValueRoom = 24;

    // Empty address (port -1, scheme 0), empty paths, link type (604) 0.
    CRemoteResource();
    // The same with room for `room` values (ReserveValues): a request about to be filled.
    explicit CRemoteResource(size_t room);
    // The properties and the address; the copy starts with empty paths and no lock.
    CRemoteResource(const CRemoteResource& other);
    // Properties, address and both paths. The other resource is read under its lock alone and
    // this one written under its lock alone, so two assignments in opposite directions on two
    // threads cannot deadlock whatever locks are attached. The lock pointer stays.
    CRemoteResource& operator=(const CRemoteResource& other);
    // As the assignment, with only the properties whose ids pass `filter`: a reader that wants
    // a few facts of a request spares copying the rest of it under its lock.
    // `room` reserves space for that many values (see ReserveValues).
    void AssignSelected(const CRemoteResource& other, const IdFilter& filter, size_t room = 0);
    // As the assignment, taking the values and texts of `other`, which is left without values;
    // the lock pointer stays.
    void AssignMoved(CRemoteResource&& other);
    ~CRemoteResource() override;

    // Splits `url` (SplitUrl with `strict`) into the address and the remote path; false, with
    // nothing changed, when it is no address.
    bool SetUrl(std::string_view url, bool strict = false);

    // ComposeUrl of the address: with the remote path, the user name and the password each
    // only when asked (a password only ever behind a user name).
    std::string GetUrl(bool withPath, bool withUser, bool withPassword) const;
    // Without path and password, with the user name.
    std::string GetUrlNoPassword() const;
    // Scheme, host and port alone: the key of a server.
    std::string GetServerUrl() const;
    // As GetUrl, with the request path in place of the remote path.
    std::string GetRequestUrl(bool withPath, bool withUser, bool withPassword) const;
    // GetRequestUrl(true, false, false) written into `out` through `composer`, which keeps the
    // part before the path from one call to the next.
    void ComposeRequestUrl(CAddressUrlComposer& composer, std::string& out) const;

    CServerAddress GetAddress() const;
    std::string GetHost() const;
    std::string GetUser() const;
    std::string GetPassword() const;
    int32_t GetPort() const;
    int32_t GetScheme() const;
    // The part of the address after host and port, query included.
    std::string GetPath() const;
    // Whether GetPath would be empty, without a copy of the path.
    bool HasPath() const;
    // Property 58 when it holds a text, else the remote path.
    std::string GetRequestPath() const;
    std::string GetLocalPath() const;

    // The login that a session learned (a prompt, the password store) goes back into the
    // address.
    void SetUser(std::string_view user);
    void SetPassword(std::string_view password);
    void SetLocalPath(std::string_view path);
    // SetLocalPath, taking over the text.
    void AdoptLocalPath(std::string&& path);

    // MakeLocalFileName with this address and remote path; the link tree names its cached
    // copies with the flat mode and first counter 1.
    std::string GetLocalFileName(std::string_view folder, int mode = kLocalNameFlat,
                                 int firstCounter = 1) const;

    // Property 52.
    int32_t GetTaskKind() const;
    // Sets properties 52 and 53.
    void SetTaskKind(int32_t kind, int32_t flags);
    // Bit n of property 53.
    bool TestTaskFlag(int bit) const;
    void SetTaskFlag(int bit);

    // Address, local file path and remote path of `other`; not its properties.
    void CopyAddress(const CRemoteResource& other);
    // What a server said about a resource: 604 and 605, 602, the texts 601, 600, 603, 610, 608,
    // 101 and 58 (an absent text as an empty one); then 606, 607 and 609 go.
    void CopyResourceInfo(const CPropertyMap& other);
    // The same facts taken out of `other`, and put into this resource as CopyResourceInfo does.
    static SResourceInfo ReadResourceInfo(const CPropertyMap& other);
    void ApplyResourceInfo(const SResourceInfo& info);
    // Calls `read` with this resource while holding its lock, so that several reads see one
    // state and take the lock once.
    void ReadLocked(const std::function<void(const CRemoteResource&)>& read) const;
    // Calls `read` with the facts ReadResourceInfo takes, the address and both paths, all read
    // under this resource's lock at once and without copying a text; the views last as long as
    // the call.
    void ReadResourceInfoView(const std::function<void(const SResourceInfoView&)>& read) const;
    // Address, remote path and local path at once (the password goes with the address).
    void SetAddress(const CServerAddress& address, std::string_view remotePath,
                    std::string_view localPath);
    // Whether CopyResourceInfo reads `id`.
    static bool IsResourceInfoId(uint16_t id);
    // The text of one id of `other`.
    void CopyTextProperty(uint16_t id, const CPropertyMap& other);

    // "type= HTML, size= 1234, time=\"...\", E-Tag= ..." for the task's log.
    std::string Describe() const;

    // Whether the information time (610) is missing, unreadable, in the future or at least five
    // days old; against the local time now, or against `now`.
    bool IsInfoStale() const;
    bool IsInfoStale(const CDateTime& now) const;
    // The same judgement of an information time text.
    static bool IsInfoTimeStale(std::string_view infoTime, const CDateTime& now);

private:
    // What an assignment takes out of another resource under that one's lock.
    struct SContent {
        Entries values;
        bool sparse = true;
        CServerAddress address;
        std::string localPath;
        std::string remotePath;
    };
    // Puts `content` in place under this resource's lock.
    void StoreContent(SContent&& content);

    CServerAddress m_address;
    std::string m_localPath;
    std::string m_remotePath;
};

} // namespace tollaven
