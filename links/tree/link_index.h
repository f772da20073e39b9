#pragma once
// The duplicate index of a walker project: which node is the primary of each address, and which
// node has reserved each local file, so that an address is fetched once and two addresses never
// write the same file.
//
// The root holds two path trees that never meet: one of the keys of remote addresses
// (CLinkItem::GetIndexKey) and one of local paths (the keys of local nodes and the files that
// remote nodes reserve), so the local path "/http:/h/x" and the address "http://h/x" stay apart
// although a path tree splits both into the same parts. The index is never stored.
//
// Each tree node is reference counted: the tree holds one reference and every link node that
// refers to it (its address node or its reserved path) one more. Everything here runs under the
// item lock (GetDataItemLock).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/path_tree.h"

namespace tollaven {

class CLinkItem;

// The result of a node for which every candidate local name is taken (numbered beside the
// result codes of core/result_code.h, which has no name for it).
constexpr int32_t kResultNoFreeLocalName = 111;

// The most parts a key may have. The trees are taken down part by part, recursively, so a page
// must not be able to make one as deep as it likes; Linux paths cannot be longer anyway.
constexpr size_t kMaxIndexKeyParts = 2048;

// How many names a local file may try: name.ext, name(1).ext ... name(9999).ext.
constexpr int32_t kMaxLocalNameCandidates = 10000;

class CLinkIndex : public CPathTreeNode {
public:
    // A new root with its two trees, with a count of 1.
    static CLinkIndex* Create();
    CPathTreeNode* CreateNode() const override;

    // On the root. The node of an address key, made when missing; null for a key without a part
    // or one of more than kMaxIndexKeyParts parts. The key of a local node (its path) lives
    // among the local paths, where it also keeps remote nodes from reserving that file; the
    // root folder "/" is the root of that tree.
    CLinkIndex* FindIndexNode(std::string_view key, bool localPath = false);
    // The node of a local path, or null when there is none.
    CLinkIndex* FindPathNode(std::string_view path);
    // On the root: whether an address key already has a primary node; makes nothing.
    bool HasPrimaryFor(std::string_view key);

    // Reserves `path` for `item` when no node holds it, else the first free numbered variant
    // (NextNumberedFileName's sequence) among kMaxLocalNameCandidates names. The node gets
    // `item` as its primary, a count and a reference for the item. Gives the node and sets
    // `reserved` to its path; null when every candidate is taken. A run of equal names costs no
    // rescan: the node of the bare name remembers below which number every name is taken.
    CLinkIndex* ReservePath(std::string_view path, CLinkItem* item, std::string& reserved);
    // Reserves exactly `path` for `item` when no node holds it, as ReservePath does; null
    // (nothing reserved) when a node holds it.
    CLinkIndex* ReserveFreePath(std::string_view path, CLinkItem* item);

    // On the root: reserves a name derived from the file of the path node `owner`, such as the
    // coded copy a decoded page keeps beside itself: `path` when no node holds it, else its first
    // free numbered variant, as ReservePath. The name goes with `owner`: whichever node holds
    // `owner` holds it, and it is free again when `owner` is. An owner has one at most, which a
    // second call gives again. Null when `owner` has no primary or every candidate is taken.
    CLinkIndex* ReserveDerivedPath(CLinkIndex* owner, std::string_view path, std::string& reserved);
    // On a path node: frees its derived name, if it has one.
    void ReleaseDerivedPath();

    CLinkItem* GetPrimary() const { return m_primary; }
    int32_t GetCount() const { return m_count; }
    // On the root: how many numbered names the reservations have looked at so far, which is
    // what naming a run of equal names costs.
    int64_t GetNumberedNamesTried() const;

private:
    friend class CLinkItem;

    CLinkIndex() = default;
    ~CLinkIndex() override;

    CLinkIndex* FindOrCreatePathNode(std::string_view path);
    // On the root: whether `path` may have a node among the local paths at all.
    bool CanHoldPath(std::string_view path) const;
    // On the root: the first free name of the numbered sequence after `path` (its node, made
    // when missing, and the name in `candidate`); null when every candidate is taken.
    CLinkIndex* FindFreeNumberedNode(std::string_view path, std::string& candidate);
    // On the root: gives the free `node` of `path` to `item`.
    void Claim(CLinkIndex* node, std::string_view path, CLinkItem* item);
    // Makes `item` the primary of a free node (a new reference and count).
    void Take(CLinkItem* item);
    // A new primary, or null to free the node; a freed numbered name lowers its base's mark, and
    // a derived name follows the node.
    void SetPrimary(CLinkItem* item);
    // On the root: links the node of a reserved name of the form stem(N).ext to the node of
    // stem.ext.
    void LinkToNumberBase(CLinkIndex* node, std::string_view path);

    // A queue has two of these for each of its links, so what few nodes need lives apart: the
    // root's trees and a numbered name's base. m_count comes first, to share the last word of
    // the path tree node.
    int32_t m_count = 0;
    CLinkItem* m_primary = nullptr;
    // On an address node: the last node of its duplicate chain, so that a page linked from
    // every other page gains its duplicates without walking the chain each time.
    CLinkItem* m_lastDuplicate = nullptr;
    struct CRare;
    std::unique_ptr<CRare> m_rare; // made when first needed
    // On the node of a bare name: every numbered name of it below this number is taken.
    int32_t m_firstMaybeFree = 1;

    // On a numbered name: its number and the node of its bare name (referenced), or 0 and null.
    int32_t GetNumber() const;
    CLinkIndex* GetNumberBase() const;
    // On a path node: its derived name (referenced), or null.
    CLinkIndex* GetDerived() const;
    // The rare part, made when missing.
    CRare& GetRare();
    // On the root: its two trees, or null on any other node.
    struct CRootTrees;
    CRootTrees* GetTrees() const;
};

} // namespace tollaven
