#include "links/tree/link_index.h"

#include <algorithm>
#include <climits>

#include "core/files/safe_local_path.h"
#include "core/url/url_parts.h"

namespace tollaven {
namespace {

// A path split as NextNumberedFileName reads it: stem "(" number ")" extension.
struct CNumberedName {
    std::string_view stem; // without the number
    std::string_view extension;
    int64_t number = 0;     // 0 without one; numbers beyond INT_MAX read as INT_MAX
    bool canonical = false; // the number is written as this program writes it
};

CNumberedName SplitNumberedName(std::string_view path) {
    CNumberedName name;
    name.extension = FindPathExtension(path);
    name.stem = path.substr(0, path.size() - name.extension.size());
    const size_t open = name.stem.rfind('(');
    if (name.stem.size() < 3 || name.stem.back() != ')' || open == std::string_view::npos ||
        open + 2 >= name.stem.size())
        return name;
    const std::string_view digits = name.stem.substr(open + 1, name.stem.size() - open - 2);
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return name;
        value = value >= INT_MAX ? INT_MAX : value * 10 + (c - '0');
    }
    name.number = value > INT_MAX ? INT_MAX : value;
    name.canonical = digits[0] != '0' && value >= 1 && value <= INT_MAX;
    name.stem = name.stem.substr(0, open);
    return name;
}

std::string NumberedName(const CNumberedName& name, int64_t number) {
    std::string out(name.stem);
    out.push_back('(');
    out.append(std::to_string(number));
    out.push_back(')');
    out.append(name.extension);
    return out;
}

// The bare name of a numbered one, or empty when it names a folder rather than a file.
std::string BareName(const CNumberedName& name) {
    std::string bare(name.stem);
    bare.append(name.extension);
    if (!bare.empty() && (bare.back() == '/' || bare.back() == '\\'))
        bare.clear();
    return bare;
}

// Whether the last part of a path has a ')' at all: most reserved names carry no number, and
// every path of an opened queue is asked.
bool MayBeNumbered(std::string_view path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == ')')
            return true;
        if (path[i] == '/' || path[i] == '\\')
            return false;
    }
    return false;
}

bool HasTooManyParts(std::string_view key) {
    size_t separators = 0;
    for (char c : key)
        separators += c == '/' || c == '\\' ? 1 : 0;
    return separators > kMaxIndexKeyParts;
}

// Whether a key names anything below the root of its tree.
bool HasPart(std::string_view key) {
    return key.find_first_not_of("/\\") != std::string_view::npos;
}

bool IsFree(const CLinkIndex* node) {
    return node == nullptr || node->GetPrimary() == nullptr;
}

} // namespace

struct CLinkIndex::CRootTrees {
    CRootTrees() : addresses(new CLinkIndex()), paths(new CLinkIndex()) {}
    ~CRootTrees() {
        addresses->Release();
        paths->Release();
    }
    CRootTrees(const CRootTrees&) = delete;
    CRootTrees& operator=(const CRootTrees&) = delete;

    CLinkIndex* addresses; // referenced
    CLinkIndex* paths;     // referenced
    // Consecutive keys tend to share their leading parts (the links of one page).
    CPathTreeCursor addressCursor;
    CPathTreeCursor pathCursor;
    // Numbered names looked at by FindFreeNumberedNode.
    int64_t numberedNamesTried = 0;
};

struct CLinkIndex::CRare {
    CRare() = default;
    ~CRare() {
        if (numberBase != nullptr)
            numberBase->Release();
        if (derived != nullptr) {
            derived->SetPrimary(nullptr);
            --derived->m_count;
            derived->Release();
        }
    }
    CRare(const CRare&) = delete;
    CRare& operator=(const CRare&) = delete;

    std::unique_ptr<CRootTrees> trees;
    int32_t number = 0;
    CLinkIndex* numberBase = nullptr; // referenced
    CLinkIndex* derived = nullptr;    // referenced, counted once: its owner holds it
    std::string derivedPath;
    // On the node of a bare name: every numbered name of it from runStart to runEnd - 1 is
    // taken. A name that already carries a number starts its sequence above the mark, where
    // the mark cannot follow; the run remembers where such a sequence last went on.
    int32_t runStart = 0;
    int32_t runEnd = 0;
};

CLinkIndex* CLinkIndex::Create() {
    auto* root = new CLinkIndex();
    root->m_rare = std::make_unique<CRare>();
    root->m_rare->trees = std::make_unique<CRootTrees>();
    return root;
}

int32_t CLinkIndex::GetNumber() const {
    return m_rare != nullptr ? m_rare->number : 0;
}

CLinkIndex* CLinkIndex::GetNumberBase() const {
    return m_rare != nullptr ? m_rare->numberBase : nullptr;
}

CLinkIndex* CLinkIndex::GetDerived() const {
    return m_rare != nullptr ? m_rare->derived : nullptr;
}

CLinkIndex::CRootTrees* CLinkIndex::GetTrees() const {
    return m_rare != nullptr ? m_rare->trees.get() : nullptr;
}

int64_t CLinkIndex::GetNumberedNamesTried() const {
    const CRootTrees* trees = GetTrees();
    return trees != nullptr ? trees->numberedNamesTried : 0;
}

CLinkIndex::CRare& CLinkIndex::GetRare() {
    if (m_rare == nullptr)
        m_rare = std::make_unique<CRare>();
    return *m_rare;
}

CPathTreeNode* CLinkIndex::CreateNode() const {
    return new CLinkIndex();
}

CLinkIndex::~CLinkIndex() = default;

CLinkIndex* CLinkIndex::FindIndexNode(std::string_view key, bool localPath) {
    if (HasTooManyParts(key))
        return nullptr;
    if (localPath)
        return FindOrCreatePathNode(key);
    CRootTrees* trees = GetTrees();
    if (trees == nullptr || !HasPart(key))
        return nullptr;
    return static_cast<CLinkIndex*>(trees->addressCursor.FindOrCreate(*trees->addresses, key));
}

// A path of separators only ("/", the root folder) has no part, so the path tree answers its own
// root for it: that root is the node of the root folder, as "/x" is its child.
CLinkIndex* CLinkIndex::FindPathNode(std::string_view path) {
    CRootTrees* trees = GetTrees();
    if (trees == nullptr || path.empty())
        return nullptr;
    return static_cast<CLinkIndex*>(trees->paths->Find(path));
}

bool CLinkIndex::HasPrimaryFor(std::string_view key) {
    CRootTrees* trees = GetTrees();
    if (trees == nullptr || !HasPart(key) || HasTooManyParts(key))
        return false;
    const auto* node = static_cast<CLinkIndex*>(trees->addressCursor.Find(*trees->addresses, key));
    return node != nullptr && node->m_primary != nullptr;
}

CLinkIndex* CLinkIndex::FindOrCreatePathNode(std::string_view path) {
    CRootTrees* trees = GetTrees();
    if (trees == nullptr || path.empty())
        return nullptr;
    return static_cast<CLinkIndex*>(trees->pathCursor.FindOrCreate(*trees->paths, path));
}

void CLinkIndex::Take(CLinkItem* item) {
    AddRef();
    ++m_count;
    m_primary = item;
}

void CLinkIndex::SetPrimary(CLinkItem* item) {
    m_primary = item;
    CLinkIndex* base = GetNumberBase();
    if (item == nullptr && base != nullptr) {
        const int32_t number = GetNumber();
        if (number < base->m_firstMaybeFree)
            base->m_firstMaybeFree = number;
        CRare* run = base->m_rare.get();
        if (run != nullptr && run->runStart <= number && number < run->runEnd)
            run->runEnd = number;
    }
    // Every path that hands a node on or frees it comes here, so a derived name can never be
    // held by a node that left.
    if (CLinkIndex* derived = GetDerived()) {
        if (item == nullptr)
            ReleaseDerivedPath();
        else
            derived->SetPrimary(item);
    }
}

CLinkIndex* CLinkIndex::ReserveDerivedPath(CLinkIndex* owner, std::string_view path,
                                           std::string& reserved) {
    reserved.clear();
    if (owner == nullptr || owner->m_primary == nullptr)
        return nullptr;
    if (CLinkIndex* derived = owner->GetDerived()) {
        reserved = owner->m_rare->derivedPath;
        return derived;
    }
    // The reference and count that Claim gives for the item belong to the owner instead.
    CLinkIndex* node = ReservePath(path, owner->m_primary, reserved);
    if (node == nullptr)
        return nullptr;
    CRare& rare = owner->GetRare();
    rare.derived = node;
    rare.derivedPath = reserved;
    return node;
}

void CLinkIndex::ReleaseDerivedPath() {
    CLinkIndex* derived = GetDerived();
    if (derived == nullptr)
        return;
    m_rare->derived = nullptr;
    m_rare->derivedPath.clear();
    derived->SetPrimary(nullptr);
    --derived->m_count;
    derived->Release();
}

void CLinkIndex::LinkToNumberBase(CLinkIndex* node, std::string_view path) {
    if (node->GetNumberBase() != nullptr || !MayBeNumbered(path))
        return;
    const CNumberedName name = SplitNumberedName(path);
    if (!name.canonical)
        return;
    const std::string bare = BareName(name);
    CLinkIndex* base = bare.empty() ? nullptr : FindOrCreatePathNode(bare);
    if (base == nullptr || base == node)
        return;
    base->AddRef();
    node->GetRare().numberBase = base;
    node->GetRare().number = static_cast<int32_t>(name.number);
}

bool CLinkIndex::CanHoldPath(std::string_view path) const {
    return GetTrees() != nullptr && !path.empty() && !HasTooManyParts(path);
}

void CLinkIndex::Claim(CLinkIndex* node, std::string_view path, CLinkItem* item) {
    LinkToNumberBase(node, path);
    node->Take(item);
}

// One walk: a path that is taken already has its node, so making a missing one costs nothing
// when the path turns out to be held.
CLinkIndex* CLinkIndex::ReserveFreePath(std::string_view path, CLinkItem* item) {
    if (!CanHoldPath(path))
        return nullptr;
    CLinkIndex* node = FindOrCreatePathNode(path);
    if (node == nullptr || !IsFree(node))
        return nullptr;
    Claim(node, path, item);
    return node;
}

CLinkIndex* CLinkIndex::FindFreeNumberedNode(std::string_view path, std::string& candidate) {
    // The rest of the sequence: stem(start).ext, stem(start + 1).ext ...
    const CNumberedName name = SplitNumberedName(path);
    const int64_t start = name.number >= INT_MAX ? INT_MAX : name.number + 1;
    const int64_t end = std::min<int64_t>(start + kMaxLocalNameCandidates - 1, INT_MAX + 1LL);
    const std::string bare = BareName(name);
    CLinkIndex* base = bare.empty() ? nullptr : FindOrCreatePathNode(bare);
    // Every number below the base's mark is taken, so a scan that reaches the mark may start
    // there, and moves the mark past what it finds taken.
    const bool fromMark = base != nullptr && start <= base->m_firstMaybeFree;
    int64_t number = fromMark ? base->m_firstMaybeFree : start;
    // Above the mark, a scan that starts inside the last run of taken names goes on from its
    // end: links that all name "x(5).html" would otherwise each look at every name the earlier
    // ones took.
    CRare* run = fromMark || base == nullptr ? nullptr : &base->GetRare();
    const bool inRun = run != nullptr && run->runStart <= start && start <= run->runEnd;
    if (inRun)
        number = std::max<int64_t>(number, run->runEnd);
    CLinkIndex* node = nullptr;
    for (; number < end; ++number) {
        candidate = NumberedName(name, number);
        // Longer numbers only make the name longer.
        if (candidate.size() - candidate.find_last_of('/') - 1 > kMaxFileNameBytes)
            break;
        ++GetTrees()->numberedNamesTried;
        CLinkIndex* found = FindOrCreatePathNode(candidate);
        if (IsFree(found)) {
            node = found;
            break;
        }
    }
    const auto taken =
        static_cast<int32_t>(std::min<int64_t>(node != nullptr ? number + 1 : number, INT_MAX));
    if (fromMark)
        base->m_firstMaybeFree = taken;
    if (run != nullptr) {
        if (!inRun)
            run->runStart = static_cast<int32_t>(start);
        run->runEnd = taken;
    }
    return node;
}

CLinkIndex* CLinkIndex::ReservePath(std::string_view path, CLinkItem* item, std::string& reserved) {
    reserved.clear();
    if (CLinkIndex* node = ReserveFreePath(path, item)) {
        reserved.assign(path);
        return node;
    }
    if (!CanHoldPath(path))
        return nullptr;
    std::string candidate;
    CLinkIndex* node = FindFreeNumberedNode(path, candidate);
    if (node == nullptr)
        return nullptr;
    Claim(node, candidate, item);
    reserved = std::move(candidate);
    return node;
}

} // namespace tollaven
