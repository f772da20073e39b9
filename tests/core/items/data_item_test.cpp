/*
 * Checks the tree of reference-counted items: ownership, totals carried upwards, change stamps,
 * observers and the ways of walking it. A tree holds one reference to each child, so the tests
 * drop their own after attaching and let the release of the root free the rest. Changes to a
 * checked item's sizes travel up through its ancestors, and CheckTotals recomputes those sums from
 * the leaves to compare them. Observer tests record calls as item and code pairs, and a few use a
 * second thread to reach moments that a single thread cannot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "core/items/data_item.h"
#include "core/items/data_item_set.h"
#include "platform/kernel/clock.h"
#include "tests/core/items/data_item_test_support.h"
#include "tests/support/held_destruction.h"
#include "tests/support/wait_until.h"

namespace tollaven {
namespace {

using testing::CCountedItem;
using testing::CRecordingObserver;
using testing::NewItem;

// Each test must free what it makes: the number of live items is taken before the body and must be
// the same after it, so a missed Release fails the test that forgot it.
class DataItem : public ::testing::Test {
protected:
    void SetUp() override { m_aliveBefore = CCountedItem::Alive(); }
    void TearDown() override { EXPECT_EQ(CCountedItem::Alive(), m_aliveBefore) << "items leaked"; }

    int m_aliveBefore = 0;
};

// Attaches `child` to `parent`; the tree then holds the only reference.
void Attach(CBaseDataItem* parent, CBaseDataItem* child) {
    parent->AddChildren(&child, 1);
    child->Release();
}

// The pointers are borrowed, because false asks GetChild for no reference. They stay good only
// while the tree or the caller holds the items, so removing children makes such a list stale.
std::vector<CBaseDataItem*> ChildrenOf(CBaseDataItem* item) {
    std::vector<CBaseDataItem*> children;
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
        children.push_back(item->GetChild(i, false));
    return children;
}

// A size of -1 or 0 adds nothing to a total, so the expected sums can never fall below zero.
int64_t Counted(int64_t size) {
    return size > 0 ? size : 0;
}

// What an item should hold about the items below it; its own size and check mark are left out. The
// arrays have one entry for each of the two sizes.
struct CExpected {
    int32_t descendants = 0;
    int64_t children[2] = {0, 0};
    int64_t checkedDescendants[2] = {0, 0};
};

// Recomputes what every item must hold and compares; returns the item's own totals.
CExpected CheckTotals(CBaseDataItem* item, const std::string& where) {
    // Works from the bottom up and calls itself once per level, so it suits only shallow trees. It
    // borrows child pointers, so no other thread may change the tree meanwhile.
    CExpected expected;
    const std::vector<CBaseDataItem*> children = ChildrenOf(item);
    for (size_t i = 0; i < children.size(); ++i) {
        CBaseDataItem* child = children[i];
        EXPECT_EQ(child->GetIndexInParent(), static_cast<int32_t>(i)) << where;
        EXPECT_EQ(child->GetParent(false), item) << where;
        const CExpected below = CheckTotals(child, where);
        expected.descendants += below.descendants + 1;
        for (int which = 0; which < 2; ++which) {
            // What lies below a child counts even when the child itself is unchecked; the check
            // mark decides only about the child's own size. An unchecked node of size 10 over a
            // checked leaf of 7 thus gives its parent 0 for children and 7 for descendants.
            expected.checkedDescendants[which] += below.checkedDescendants[which];
            if (child->IsChecked()) {
                expected.children[which] += Counted(child->GetSize(which));
                expected.checkedDescendants[which] += Counted(child->GetSize(which));
            }
        }
    }
    EXPECT_EQ(item->GetDescendantCount(), expected.descendants) << where;
    for (int which = 0; which < 2; ++which) {
        EXPECT_EQ(item->GetCheckedChildrenTotal(which), expected.children[which]) << where;
        EXPECT_EQ(item->GetCheckedDescendantsTotal(which), expected.checkedDescendants[which])
            << where;
        EXPECT_GE(item->GetCheckedDescendantsTotal(which), 0) << where;
    }
    return expected;
}

// Lists the item itself first and then everything below it, again as borrowed pointers.
void CollectTree(CBaseDataItem* item, std::vector<CBaseDataItem*>& all) {
    all.push_back(item);
    for (CBaseDataItem* child : ChildrenOf(item))
        CollectTree(child, all);
}

TEST_F(DataItem, NewItemsStartAsDescribed) {
    CCountedItem* item = NewItem();
    CCountedItem* other = NewItem();
    EXPECT_NE(item->GetId(), 0u);
    EXPECT_GT(other->GetId(), item->GetId());
    EXPECT_EQ(item->GetKind(), 0);
    EXPECT_EQ(item->GetFlags(), kDataItemNotify);
    EXPECT_EQ(item->GetSize(0), -1);
    EXPECT_EQ(item->GetSize(1), -1);
    EXPECT_EQ(item->GetOrderNumber(), -1);
    EXPECT_EQ(item->GetIndexInParent(), -1);
    EXPECT_EQ(item->GetViewState(), -1);
    EXPECT_EQ(item->GetParent(false), nullptr);
    EXPECT_EQ(item->GetChild(0, false), nullptr);
    EXPECT_EQ(item->GetShellItemId(), nullptr);
    // The three start at 9 so that a value GetTriple failed to write would show.
    int32_t a = 9, b = 9, c = 9;
    item->GetTriple(a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(item->GetDate().IsValid());
    EXPECT_STREQ(item->GetRuntimeClass(), "CCountedItem");
    CBaseDataItem* made = item->Create();
    EXPECT_STREQ(made->GetRuntimeClass(), "CCountedItem");
    // Release returns the count that is left, so 0 means that the item from Create had a single
    // reference and is now gone.
    EXPECT_EQ(made->Release(), 0);
    EXPECT_EQ(item->AddRef(), 2);
    EXPECT_EQ(item->Release(), 1);
    item->Release();
    other->Release();
}

TEST_F(DataItem, StampsAlwaysGrow) {
    CCountedItem* item = NewItem();
    uint32_t previous = item->GetStamp();
    bool sawStepOfOne = false;
    for (int i = 0; i < 1000; ++i) {
        item->TouchStamp();
        const uint32_t stamp = item->GetStamp();
        // The difference is read as signed, so the check still holds when the 32-bit stamp wraps
        // past its largest value.
        ASSERT_GT(static_cast<int32_t>(stamp - previous), 0);
        sawStepOfOne = sawStepOfOne || stamp - previous == 1;
        previous = stamp;
    }
    EXPECT_TRUE(sawStepOfOne); // a thousand changes do not all fall into different ticks

    uint32_t newest = 0;
    // Only a stamp strictly newer than the one given counts as a change. On a no, newest stays as
    // the caller left it.
    EXPECT_FALSE(item->ChangedSince(item->GetStamp(), newest));
    EXPECT_EQ(newest, 0u);
    // Starting five below the item's stamp, newest is raised to it; starting five above, further
    // down, it stays where it was. One variable can therefore collect the maximum over many items.
    newest = item->GetStamp() - 5;
    EXPECT_TRUE(item->ChangedSince(item->GetStamp() - 1, newest));
    EXPECT_EQ(newest, item->GetStamp());
    newest = item->GetStamp() + 5;
    EXPECT_TRUE(item->ChangedSince(item->GetStamp() - 1, newest));
    EXPECT_EQ(newest, item->GetStamp() + 5); // newest is only ever raised

    const uint32_t children = item->GetChildrenStamp();
    item->TouchChildrenStamp();
    newest = 0;
    EXPECT_TRUE(item->ChildrenChangedSince(children, newest));
    EXPECT_FALSE(item->ChildrenChangedSince(item->GetChildrenStamp(), newest));
    item->Release();
}

TEST_F(DataItem, CheckingCarriesPositiveSizesUpwards) {
    CCountedItem* root = NewItem();
    CCountedItem* parent = NewItem();
    Attach(root, parent);
    CCountedItem* child = NewItem(100, -1);
    Attach(parent, child);

    child->SetChecked(true);
    EXPECT_EQ(parent->GetCheckedChildrenTotal(0), 100);
    EXPECT_EQ(parent->GetCheckedChildrenTotal(1), 0);
    EXPECT_EQ(parent->GetCheckedDescendantsTotal(0), 100);
    // The root's only child is the unchecked parent, so its children total stays 0 while the 100
    // from two levels down appears in its descendants total.
    EXPECT_EQ(root->GetCheckedChildrenTotal(0), 0);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 100);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 0);

    // SetSize returns the change in the counted size, not in the stored one. From -1 to 500 it is
    // 500, back to -1 it is -500, and from -1 to 0 it is 0 although the stored value does change.
    EXPECT_EQ(child->SetSize(500, 1), 500);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 500);
    EXPECT_EQ(child->SetSize(-1, 1), -500);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 0);
    EXPECT_EQ(child->SetSize(-1, 1), 0);
    EXPECT_EQ(child->SetSize(0, 1), 0);
    EXPECT_EQ(child->GetSize(1), 0);

    child->SetChecked(false);
    EXPECT_EQ(parent->GetCheckedChildrenTotal(0), 0);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 0);

    // An unchecked item's size changes move no totals.
    EXPECT_EQ(child->SetSize(300, 0), 200);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 0);
    // The size index must be 0 or 1; with 7 the call reports no change.
    EXPECT_EQ(child->SetSize(1, 7), 0);
    root->Release();
}

// A loader sets both sizes and the date at once: the totals move as two SetSize calls would
// move them, the stamp is touched, and observers hear of sizes (only when they changed) and data.
TEST_F(DataItem, SizesAndTripleSetAtOnceCarryAndTellAsSingleSettersDo) {
    CCountedItem* root = NewItem();
    CCountedItem* parent = NewItem();
    Attach(root, parent);
    CCountedItem* child = NewItem(100, -1, true);
    Attach(parent, child);
    CRecordingObserver observer;
    child->AddObserver(&observer);
    const uint32_t stampBefore = child->GetStamp();

    child->SetSizesAndTriple({300, 50}, {7, 8, 0});
    EXPECT_EQ(parent->GetCheckedChildrenTotal(0), 300);
    EXPECT_EQ(parent->GetCheckedChildrenTotal(1), 50);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 300);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 50);
    int32_t a = 0, b = 0, c = 0;
    child->GetTriple(a, b, c);
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({7, 8, 0}));
    uint32_t newest = 0;
    EXPECT_TRUE(child->ChangedSince(stampBefore, newest));
    using Calls = std::vector<std::pair<CBaseDataItem*, int>>;
    // Both sizes changed, from 100 to 300 and from -1 to 50, yet code 4 comes only once, followed
    // by code 1 for the data.
    EXPECT_EQ(observer.Calls(), (Calls{{child, 4}, {child, 1}}));

    observer.Forget();
    child->SetSizesAndTriple({300, 50}, {1, 2, 0});
    EXPECT_EQ(observer.Calls(), (Calls{{child, 1}})) << "sizes unchanged";
    child->SetSizesAndTriple({-1, 50}, {1, 2, 0});
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 0) << "a negative size counts as 0";
    child->RemoveObserver(&observer);
    root->Release();
}

TEST_F(DataItem, TotalsDoNotDependOnTheOrderTheTreeWasBuilt) {
    // A checked leaf under an unchecked node, attached bottom-up as a loaded queue file does.
    CCountedItem* root = NewItem();
    CCountedItem* middle = NewItem(10, 10, false);
    CCountedItem* leaf = NewItem(7, 3, true);
    Attach(middle, leaf);
    // By now the middle item already holds 7 and 3 from its leaf, so attaching it must carry those
    // sums to the root as well. Its own 10 and 10 stay out because it is unchecked.
    Attach(root, middle);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 7);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 3);
    EXPECT_EQ(root->GetCheckedChildrenTotal(0), 0);
    CheckTotals(root, "bottom-up");

    // Removing the subtree takes exactly that away: nothing stale, nothing negative.
    root->RemoveAllChildren();
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 0);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(1), 0);
    EXPECT_EQ(root->GetDescendantCount(), 0);
    root->Release();
}

TEST_F(DataItem, AddChildrenSkipsWhatWouldBreakTheTree) {
    CCountedItem* root = NewItem();
    CCountedItem* item = NewItem();
    Attach(root, item);
    CCountedItem* other = NewItem();
    CCountedItem* childOfOther = NewItem();
    Attach(other, childOfOther);
    CCountedItem* fresh = NewItem();
    // Each entry but one is refused for its own reason: the item itself, a null, an ancestor that
    // would close a loop, and a child that belongs to another parent. The fresh item is listed
    // twice and must be attached once.
    CBaseDataItem* list[] = {item, nullptr, root, childOfOther, fresh, fresh};
    item->AddChildren(list, 6);
    EXPECT_EQ(item->GetChildCount(), 1);
    EXPECT_EQ(item->GetChild(0, false), fresh);
    // The two are the item and the fresh one below it, so the addition reached the root's count as
    // well.
    EXPECT_EQ(root->GetDescendantCount(), 2);
    EXPECT_EQ(childOfOther->GetParent(false), other);
    fresh->Release();
    other->Release();
    root->Release();
}

TEST_F(DataItem, RemovingTheMiddleChildRenumbersTheRest) {
    CCountedItem* parent = NewItem();
    CBaseDataItem* children[3] = {NewItem(), NewItem(), NewItem()};
    parent->AddChildren(children, 3);
    for (CBaseDataItem* child : children)
        child->Release();
    CBaseDataItem* middle = children[1];
    middle->AddRef(); // kept by the test past the removal
    parent->RemoveChildren(&middle, 1);
    EXPECT_EQ(parent->GetChildCount(), 2);
    // The last child moves from index 2 to 1, since indexes always run from 0 without a gap.
    EXPECT_EQ(children[2]->GetIndexInParent(), 1);
    EXPECT_EQ(parent->GetChild(1, false), children[2]);
    EXPECT_EQ(middle->GetParent(false), nullptr);
    EXPECT_EQ(middle->GetIndexInParent(), -1);
    // Not a child any more: a second removal does nothing.
    parent->RemoveChildren(&middle, 1);
    EXPECT_EQ(parent->GetChildCount(), 2);
    // The tree gave up its reference at the first removal, so the test's is the last. Had the
    // second removal released the item again, this call would touch freed memory.
    EXPECT_EQ(middle->Release(), 0);
    parent->Release();
}

TEST_F(DataItem, RemovedSubtreesComeApartEvenWhenHeld) {
    CCountedItem* root = NewItem();
    CCountedItem* branch = NewItem(5, 5, true);
    CCountedItem* leaf = NewItem(1, 1, true);
    Attach(branch, leaf);
    Attach(root, branch);
    // The extra references keep both items alive past the removal, so that their state can be
    // looked at afterwards.
    branch->AddRef();
    leaf->AddRef();
    CBaseDataItem* list[] = {branch, branch}; // listed twice: removed once
    root->RemoveChildren(list, 2);
    EXPECT_EQ(root->GetDescendantCount(), 0);
    EXPECT_EQ(root->GetCheckedDescendantsTotal(0), 0);
    // Removal takes the whole subtree apart, not just the link to the root: the branch loses its
    // leaf and its totals although someone still holds it.
    EXPECT_EQ(branch->GetChildCount(), 0);
    EXPECT_EQ(branch->GetDescendantCount(), 0);
    EXPECT_EQ(branch->GetCheckedDescendantsTotal(0), 0);
    EXPECT_EQ(leaf->GetParent(false), nullptr);
    EXPECT_EQ(leaf->Release(), 0);
    EXPECT_EQ(branch->Release(), 0);
    root->Release();
}

// An item whose own destructor holds, so that the base class's has not yet run.
class CHeldItem : public CCountedItem {
public:
    explicit CHeldItem(testing::CDestructionHold& hold) : m_hold(hold) {}

protected:
    // A derived destructor runs before that of its base, so during the hold the reference count is
    // already 0 while the child still points to this parent.
    ~CHeldItem() override { m_hold.Hold(); }

private:
    testing::CDestructionHold& m_hold;
};

// A parent's count reaches 0 before its destructor detaches the children under the item lock. A
// child on another thread meanwhile neither revives it (which would delete it twice) nor tells its
// observers anything.
TEST_F(DataItem, AParentBeingDestroyedIsNotRevivedByItsChildren) {
    const std::vector<std::pair<const char*, std::function<void(CBaseDataItem*)>>> cases = {
        {"GetParent", [](CBaseDataItem* child) { EXPECT_EQ(child->GetParent(true), nullptr); }},
        {"NotifyParentObservers",
         [](CBaseDataItem* child) { child->NotifyParentObservers(kDataItemChangedData); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        testing::CDestructionHold hold;
        auto* parent = new CHeldItem(hold);
        CCountedItem* child = NewItem();
        CBaseDataItem* children[] = {child};
        // AddChildren is called directly and not through Attach, so the test keeps its own
        // reference and the child outlives its parent.
        parent->AddChildren(children, 1);
        CRecordingObserver observer;
        parent->AddObserver(&observer);
        EXPECT_TRUE(hold.During([&] { parent->Release(); }, [&] { act(child); }));
        EXPECT_TRUE(observer.Calls().empty());
        EXPECT_EQ(observer.m_refs, 1);
        EXPECT_EQ(child->GetParent(false), nullptr);
        EXPECT_EQ(child->Release(), 0);
    }
}

TEST_F(DataItem, ObserversHearTheCodesAndAreDroppedWhenTheyAnswerNo) {
    CCountedItem* parent = NewItem();
    CCountedItem* child = NewItem(10, -1, true);
    CRecordingObserver parentObserver, childObserver;
    parent->AddObserver(&parentObserver);
    child->AddObserver(&childObserver);
    parent->AddObserver(nullptr);
    // One reference is the test's own and one the item's; adding a null observer did nothing.
    EXPECT_EQ(parentObserver.m_refs, 2);

    Attach(parent, child);
    child->SetViewState(4);
    child->SetViewState(4); // no change, no call
    child->SetKind(2);
    child->SetTriple(1, 2, 3);
    child->SetSize(20, 0);
    child->SetChecked(false);
    child->NotifyParentObservers(64);
    using Calls = std::vector<std::pair<CBaseDataItem*, int>>;
    // The child's observer hears code 1 for the view state, the kind and the triple, and 4 for the
    // size. Attaching and unchecking tell it nothing.
    EXPECT_EQ(childObserver.Calls(), (Calls{{child, 1}, {child, 1}, {child, 1}, {child, 4}}));
    // The parent hears 3 when its children change, and 4 each time its totals move: once for the
    // size going from 10 to 20 and once for the unchecking. The 64 is the code passed in by hand.
    EXPECT_EQ(parentObserver.Calls(), (Calls{{parent, 3}, {parent, 4}, {parent, 4}, {parent, 64}}));

    // Notification switched off: nothing is told.
    childObserver.Forget();
    child->EnableNotify(false);
    EXPECT_FALSE(child->IsNotifyEnabled());
    child->SetViewState(5);
    EXPECT_TRUE(childObserver.Calls().empty());
    child->EnableNotify(true);

    // An observer that answers no hears that one call, then nothing, and is released.
    childObserver.m_keep = false;
    child->SetViewState(6);
    child->SetViewState(7);
    EXPECT_EQ(childObserver.Calls().size(), 1u);
    // The answer no made the item drop its reference during the first call, which leaves only the
    // test's.
    EXPECT_EQ(childObserver.m_refs, 1);

    parent->RemoveObserver(&parentObserver);
    EXPECT_EQ(parentObserver.m_refs, 1);
    parent->AddObserver(&parentObserver);
    parent->Release(); // the item lets go of its observers when it goes
    EXPECT_EQ(parentObserver.m_refs, 1);
}

// Runs an action of the test's while it is told, then answers like a recording observer.
class CActingObserver : public CRecordingObserver {
public:
    // The action is moved out and cleared before it runs, so it happens once even if it causes
    // another notification. The explicit null is needed because a moved-from std::function is not
    // guaranteed to be empty.
    bool OnDataItemChanged(CBaseDataItem* item, int code) override {
        const bool keep = CRecordingObserver::OnDataItemChanged(item, code);
        if (m_action) {
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
        return keep;
    }
    std::function<void()> m_action;
};

// Telling runs from 2 down to 0. When 2 removes 0, the latter has not had its turn and hears
// nothing. When 1 removes 2, the latter has been told already, and the list closing up must
// neither skip 0 nor tell 1 again.
TEST_F(DataItem, ObserversRemovedWhileOthersAreToldAreNotToldAndNoneTwice) {
    struct SCase {
        int remover; // observers 0, 1 and 2 are told from the last to the first
        int removed;
        int told[3];
    } cases[] = {
        {2, 0, {0, 1, 1}}, {2, 2, {1, 1, 1}}, {1, 2, {1, 1, 1}},
        {2, 1, {1, 0, 1}}, {0, 2, {1, 1, 1}}, {0, 1, {1, 1, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.remover << " removes " << c.removed);
        CCountedItem* item = NewItem();
        CActingObserver observers[3];
        for (CActingObserver& observer : observers)
            item->AddObserver(&observer);
        observers[c.remover].m_action = [&] { item->RemoveObserver(&observers[c.removed]); };
        item->NotifyObservers(kDataItemChangedData);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(observers[i].Calls().size(), static_cast<size_t>(c.told[i])) << i;
        // Removal in the middle of a round must still release the observer exactly once.
        EXPECT_EQ(observers[c.removed].m_refs, 1);

        // The next change reaches the two that are left, once each.
        for (CActingObserver& observer : observers)
            observer.Forget();
        item->NotifyObservers(kDataItemChangedData);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(observers[i].Calls().size(), i == c.removed ? 0u : 1u) << i;
        item->Release();
    }
}

// When the item lets go of an observer, another thread tries the observer lock (by removing the
// observer from an item that never had it) and tells whether it got it.
class CReleaseProbe : public IDataItemObserver {
public:
    explicit CReleaseProbe(CBaseDataItem* other) : m_other(other) {}
    // The task uses this object, so the object may not go before the task ends, even when the wait
    // in Release gave up earlier.
    ~CReleaseProbe() override {
        if (m_probe.valid())
            m_probe.wait();
    }
    int32_t AddRef() override { return ++m_refs; }
    // The wait is what detects a held lock: if the releasing thread still has the observer lock,
    // the other thread cannot finish RemoveObserver, the wait runs into its limit and
    // m_lockWasFree stays false. The limit turns what would be a deadlock into a failed check.
    int32_t Release() override {
        const int32_t left = --m_refs;
        if (left == 1) { // the item's reference is gone; the test keeps its own
            m_probe = std::async(std::launch::async, [this] { m_other->RemoveObserver(this); });
            m_lockWasFree =
                m_probe.wait_for(std::chrono::milliseconds(testing::kDefaultWaitLimitMs)) ==
                std::future_status::ready;
        }
        return left;
    }
    bool OnDataItemChanged(CBaseDataItem*, int) override { return m_keep; }

    // Starts at 1 for the test; the item's reference makes it 2, so falling back to 1 marks the
    // moment when the item lets go.
    std::atomic<int32_t> m_refs{1};
    bool m_keep = true;
    bool m_lockWasFree = false;

private:
    CBaseDataItem* m_other;
    std::future<void> m_probe;
};

// An observer's last release may run its owner's code, which may take the item lock; the item
// lock comes before the observer lock, so the observer lock is left first.
TEST_F(DataItem, ObserversAreReleasedAfterTheObserverLockIsLeft) {
    enum EWay { kAnswersNo, kRemoved, kRemovedByAnotherObserver, kItemGoes };
    for (EWay way : {kAnswersNo, kRemoved, kRemovedByAnotherObserver, kItemGoes}) {
        SCOPED_TRACE(way);
        CCountedItem* item = NewItem();
        CCountedItem* other = NewItem();
        CReleaseProbe probe(other);
        CActingObserver remover;
        item->AddObserver(&probe);
        // The remover is added last because observers are told from the last to the first: it must
        // act before the probe has its turn.
        item->AddObserver(&remover);
        switch (way) {
        case kAnswersNo:
            probe.m_keep = false;
            item->NotifyObservers(kDataItemChangedData);
            break;
        case kRemoved:
            item->RemoveObserver(&probe);
            break;
        case kRemovedByAnotherObserver:
            remover.m_action = [&] { item->RemoveObserver(&probe); };
            item->NotifyObservers(kDataItemChangedData);
            break;
        case kItemGoes:
            item->Release();
            // Keeps the common clean-up below from releasing an item that has already gone.
            item = nullptr;
            break;
        }
        EXPECT_EQ(probe.m_refs, 1);
        EXPECT_TRUE(probe.m_lockWasFree);
        if (item != nullptr)
            item->Release();
        other->Release();
    }
}

// Applies random changes to a small tree and compares every total with a recomputation.
TEST_F(DataItem, TotalsMatchARecomputationAfterRandomChanges) {
    // The fixed seed repeats the same changes on every run of a build, so a failing step can be
    // reached again.
    std::mt19937 random(20240601);
    // Gives a number from 0 to n - 1, so n must be at least 1; the removal branch checks for an
    // empty list before it calls this.
    auto pick = [&](int64_t n) { return std::uniform_int_distribution<int64_t>(0, n - 1)(random); };
    // Both -1 and 0 are there because they count alike but are stored differently, so moving
    // between them must leave the totals alone.
    const int64_t sizes[] = {-1, 0, 1, 7, 100, 5000};
    auto randomSize = [&] { return sizes[pick(6)]; };
    auto randomItem = [&] { return NewItem(randomSize(), randomSize(), pick(2) == 0); };

    CCountedItem* root = NewItem();
    for (int step = 0; step < 3000; ++step) {
        // Collected afresh at each step, because a removal in the step before may have freed items
        // that an older list still names.
        std::vector<CBaseDataItem*> all;
        CollectTree(root, all);
        CBaseDataItem* target = all[static_cast<size_t>(pick(static_cast<int64_t>(all.size())))];
        switch (pick(6)) {
        case 0:
            target->SetChecked(!target->IsChecked());
            break;
        case 1:
        case 2:
            target->SetSize(randomSize(), static_cast<int>(pick(2)));
            break;
        case 3: { // a subtree built bottom-up, then attached
            // Growth stops above 80 items. A batch adds at most 3 items with 2 children each, 9 in
            // all, so the tree never passes 89 and the full check at every step stays cheap.
            if (all.size() > 80)
                break;
            std::vector<CBaseDataItem*> batch;
            for (int64_t i = 0, n = 1 + pick(3); i < n; ++i) {
                CCountedItem* item = randomItem();
                for (int64_t j = 0, m = pick(3); j < m; ++j)
                    Attach(item, randomItem());
                batch.push_back(item);
            }
            target->AddChildren(batch);
            for (CBaseDataItem* item : batch)
                item->Release();
            break;
        }
        // Takes the picks 4 and 5, so removals come up twice as often as additions.
        default: { // remove some children with their subtrees
            std::vector<CBaseDataItem*> children = ChildrenOf(target);
            if (children.empty())
                break;
            // Shuffling and then shortening leaves a random choice of 1 to all of the children, in
            // an order unrelated to their indexes.
            std::shuffle(children.begin(), children.end(), random);
            children.resize(static_cast<size_t>(1 + pick(static_cast<int64_t>(children.size()))));
            target->RemoveChildren(children.data(), static_cast<int32_t>(children.size()));
            break;
        }
        }
        CheckTotals(root, "step " + std::to_string(step));
        // Stops at the first step with wrong totals, since every later step would only repeat the
        // failure.
        if (::testing::Test::HasFailure())
            break;
    }
    root->Release();
}

// CheckTotals and CollectTree call themselves once per level and would need a deep stack here, so
// the results are compared with known numbers instead.
TEST_F(DataItem, DeepTreesCostNoStack) {
    constexpr int kDepth = 200000;
    // Built from the leaf up, so each addition is at a root.
    CBaseDataItem* top = NewItem(1, -1, true);
    for (int i = 1; i < kDepth; ++i) {
        CBaseDataItem* parent = NewItem(1, -1, true);
        Attach(parent, top);
        top = parent;
    }
    // The top does not count itself, so both figures are 199999: that many items below it, each
    // checked and of size 1.
    EXPECT_EQ(top->GetDescendantCount(), kDepth - 1);
    EXPECT_EQ(top->GetCheckedDescendantsTotal(0), kDepth - 1);

    int32_t counter = 0;
    top->NumberDescendants(counter);
    EXPECT_EQ(counter, kDepth - 1);
    // Items made early in the loop have older stamps than the top. Going back 100000 from the
    // newest makes them count as changed too.
    uint32_t stamp = top->GetStamp() - 100000;
    CDataItemArray changed;
    EXPECT_EQ(top->GetChangedItems(stamp, &changed, nullptr, true, nullptr), kDepth - 1);
    for (CBaseDataItem* item : changed)
        item->Release();
    struct CCounter : IDataItemVisitor {
        void Visit(CBaseDataItem*) override { ++visited; }
        int visited = 0;
    } visitor;
    top->VisitDescendants(visitor);
    EXPECT_EQ(visitor.visited, kDepth - 1);
    CDataItemSet* set = CDataItemSet::Create();
    // Adding the top brings its whole subtree into the set, and here the top itself counts, hence
    // the full depth.
    set->Add(top);
    EXPECT_EQ(set->GetCount(), kDepth);
    set->Release();
    top->Release(); // the whole chain goes without recursion
}

TEST_F(DataItem, GetChangedItemsCollectsWhatChanged) {
    CCountedItem* root = NewItem();
    CCountedItem* a = NewItem();
    CCountedItem* b = NewItem();
    CCountedItem* c = NewItem();
    Attach(b, c);
    CBaseDataItem* children[] = {a, b};
    root->AddChildren(children, 2);
    a->Release();
    b->Release();

    // Starting from the newest stamp of all four items means that nothing counts as changed yet.
    uint32_t stamp = std::max({root->GetStamp(), a->GetStamp(), b->GetStamp(), c->GetStamp()});
    const uint32_t before = stamp;
    // Stamps count per item; past the newest one the clock decides.
    SleepMilliseconds(5);
    CDataItemArray items;
    EXPECT_EQ(root->GetChangedItems(stamp, &items, nullptr, true, nullptr), 0);
    EXPECT_EQ(stamp, before);

    c->SetViewState(1);
    b->SetViewState(1);
    struct CRefuse : IDataItemFilter {
        bool Accepts(CBaseDataItem* item) override { return item != refused; }
        CBaseDataItem* refused = nullptr;
    } filter;
    filter.refused = b;
    CDataItemIdMap map;
    EXPECT_EQ(root->GetChangedItems(stamp, &items, &map, true, &filter), 1);
    EXPECT_EQ(items, CDataItemArray{c}); // b refused, its child still found
    EXPECT_EQ(map.size(), 1u);
    // The stamp moves past b as well, although the filter refused it, so the next poll does not
    // come upon the same change again.
    EXPECT_EQ(stamp, std::max(b->GetStamp(), c->GetStamp()));
    EXPECT_EQ(c->AddRef(), 4); // tree, array and map references
    c->Release();
    for (CBaseDataItem* item : items)
        item->Release();
    for (auto& entry : map)
        entry.second->Release();
    // The references were given back just above, so these pointers must not stay in an array that
    // is used again.
    items.clear();

    // The first poll moved its stamp forward, so this one needs the saved value to see the same
    // changes again.
    uint32_t fromStart = before;
    EXPECT_EQ(root->GetChangedItems(fromStart, &items, nullptr, false, nullptr), 1);
    // The item c changed too, but it sits below b and is a grandchild of the root.
    EXPECT_EQ(items, CDataItemArray{b}); // not recursive: children only
    items.front()->Release();
    root->Release();
}

TEST_F(DataItem, NumberingAndVisitingOrders) {
    // root: a (a1, a2), b (b1)
    CCountedItem* root = NewItem();
    CCountedItem* a = NewItem();
    CCountedItem* b = NewItem();
    CCountedItem* a1 = NewItem();
    CCountedItem* a2 = NewItem();
    CCountedItem* b1 = NewItem();
    CBaseDataItem* aChildren[] = {a1, a2};
    a->AddChildren(aChildren, 2);
    Attach(b, b1);
    CBaseDataItem* rootChildren[] = {a, b};
    root->AddChildren(rootChildren, 2);
    int32_t counter = 10;
    root->NumberDescendants(counter);
    // Numbers go to the five items below the root, 10 to 14, and the counter is left at the next
    // free one. The root itself takes none.
    EXPECT_EQ(counter, 15);
    EXPECT_EQ(a->GetOrderNumber(), 10);
    EXPECT_EQ(a1->GetOrderNumber(), 11);
    EXPECT_EQ(a2->GetOrderNumber(), 12);
    EXPECT_EQ(b->GetOrderNumber(), 13);
    EXPECT_EQ(b1->GetOrderNumber(), 14);

    struct CRecorder : IDataItemVisitor {
        void Visit(CBaseDataItem* item) override { order.push_back(item); }
        CDataItemArray order;
    } visitor;
    root->VisitDescendants(visitor);
    // Visiting reaches both children of the root before any grandchild, whereas the numbering
    // above goes down into a before it comes to b.
    EXPECT_EQ(visitor.order, (CDataItemArray{a, b, a1, a2, b1}));
    // The item b1 is missing from this list because Attach has already dropped the test's
    // reference to it.
    for (CBaseDataItem* item : {static_cast<CBaseDataItem*>(a), static_cast<CBaseDataItem*>(b),
                                static_cast<CBaseDataItem*>(a1), static_cast<CBaseDataItem*>(a2)})
        item->Release();
    root->Release();
}

TEST_F(DataItem, ShellItemIdAndDate) {
    CCountedItem* item = NewItem();
    const uint32_t stamp = item->GetStamp();
    const CItemIdBytes list = {4, 0, 'a', 'b', 0, 0};
    item->SetShellItemId(&list);
    // Must stop the test when it fails, because the next line follows the pointer.
    ASSERT_NE(item->GetShellItemId(), nullptr);
    EXPECT_EQ(*item->GetShellItemId(), list);
    EXPECT_NE(item->GetStamp(), stamp);
    item->SetShellItemId(nullptr);
    EXPECT_EQ(item->GetShellItemId(), nullptr);

    const CDateTime date = CDateTime::FromParts(2005, 6, 7, 8, 9, 10);
    item->SetDate(date);
    EXPECT_EQ(item->GetDate(), date);
    item->SetDate(CDateTime(0.0, EDateTimeStatus::kNull));
    EXPECT_EQ(item->GetDate().GetStatus(), EDateTimeStatus::kNull);
    // The date is read from the same three values that SetTriple writes, with the status in the
    // third, so any number can end up there.
    item->SetTriple(0, 0, 77); // a status no date has reads as not valid
    EXPECT_EQ(item->GetDate().GetStatus(), EDateTimeStatus::kInvalid);
    item->Release();
}

// A walker thread changes a tree while a view thread polls it; run under ThreadSanitizer too.
TEST_F(DataItem, WalkerAndViewThreadsShareATree) {
    CCountedItem* root = NewItem();
    CRecordingObserver observer;
    root->AddObserver(&observer);
    std::atomic<bool> done{false};
    std::thread walker([&] {
        std::mt19937 random(7);
        for (int round = 0; round < 1000; ++round) {
            std::vector<CBaseDataItem*> batch;
            for (int i = 0; i < 5; ++i)
                batch.push_back(NewItem(static_cast<int64_t>(random() % 1000), -1, i % 2 == 0));
            // The index may lie past the last child, which gives null. The reference asked for
            // keeps the parent alive while it is worked on.
            CBaseDataItem* parent = root->GetChild(static_cast<int32_t>(random() % 4), true);
            if (parent == nullptr) {
                parent = root;
                // The root gets a reference too, so that the Release at the end of the round is
                // right for either parent.
                parent->AddRef();
            }
            parent->AddChildren(batch);
            for (CBaseDataItem* item : batch)
                item->Release();
            // Only the tree holds this item now, which is enough because no other thread removes
            // items. It is checked, as i was 0, so the new size also moves the totals above it.
            batch[0]->SetSize(static_cast<int64_t>(random() % 5000), 0);
            if (parent->GetChildCount() > 30) {
                CBaseDataItem* first = parent->GetChild(0, false);
                parent->RemoveChildren(&first, 1);
            }
            parent->Release();
        }
        done = true;
    });
    std::thread view([&] {
        uint32_t stamp = root->GetStamp();
        while (!done) {
            CDataItemArray changed;
            root->GetChangedItems(stamp, &changed, nullptr, true, nullptr);
            // Each collected item came with its own reference, so reading it is fine even if the
            // walker takes it out of the tree at the same moment.
            for (CBaseDataItem* item : changed) {
                item->GetSize(0);
                item->GetCheckedDescendantsTotal(0);
                item->Release();
            }
            uint32_t newest = stamp;
            root->ChildrenChangedSince(stamp, newest);
        }
    });
    walker.join();
    view.join();
    // Waits until both threads have ended, since the check follows borrowed pointers and compares
    // sums that must not move while it runs.
    CheckTotals(root, "after the threads");
    root->RemoveObserver(&observer);
    root->Release();
}

} // namespace
} // namespace tollaven
