#include <gtest/gtest.h>

#include <vector>

#include "core/items/data_item_set.h"
#include "tests/core/items/data_item_test_support.h"

namespace tollaven {
namespace {

using testing::CCountedItem;
using testing::NewItem;

class DataItemSet : public ::testing::Test {
protected:
    // root (a (a1, a2), b), built with the set.
    void SetUp() override {
        m_aliveBefore = CCountedItem::Alive();
        m_set = CDataItemSet::Create();
        m_root = NewItem();
        m_a = NewItem();
        m_b = NewItem();
        m_a1 = NewItem();
        m_a2 = NewItem();
        m_set->Add(m_root);
        m_set->AddWithChildren(m_root, {m_a, m_b});
        m_set->AddWithChildren(m_a, {m_a1, m_a2});
        for (CBaseDataItem* item : {m_root, m_a, m_b, m_a1, m_a2})
            item->Release(); // the tree and the set hold them now
    }
    void TearDown() override {
        if (m_set != nullptr)
            m_set->Release();
        EXPECT_EQ(CCountedItem::Alive(), m_aliveBefore) << "items leaked";
    }

    int m_aliveBefore = 0;
    CDataItemSet* m_set = nullptr;
    CBaseDataItem* m_root = nullptr;
    CBaseDataItem* m_a = nullptr;
    CBaseDataItem* m_b = nullptr;
    CBaseDataItem* m_a1 = nullptr;
    CBaseDataItem* m_a2 = nullptr;
};

TEST_F(DataItemSet, HoldsTheTreeAndNumbersItDepthFirst) {
    EXPECT_EQ(m_set->GetCount(), 5);
    EXPECT_EQ(m_root->GetChildCount(), 2);
    EXPECT_EQ(m_a->GetChildCount(), 2);
    EXPECT_EQ(m_root->GetOrderNumber(), 0);
    EXPECT_EQ(m_a->GetOrderNumber(), 1);
    EXPECT_EQ(m_a1->GetOrderNumber(), 2);
    EXPECT_EQ(m_a2->GetOrderNumber(), 3);
    EXPECT_EQ(m_b->GetOrderNumber(), 4);
    EXPECT_EQ(m_set->Find(m_a2->GetId(), false), m_a2);

    CDataItemArray items;
    CDataItemIdMap map;
    EXPECT_EQ(m_set->GetItems(&items, &map), 5);
    EXPECT_EQ(items, (CDataItemArray{m_root, m_a, m_b, m_a1, m_a2}));
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(m_a1->AddRef(), 5); // tree, set, array, map, and this one
    m_a1->Release();
    for (CBaseDataItem* item : items)
        item->Release();
    for (auto& entry : map)
        entry.second->Release();

    // Adding again changes nothing.
    m_set->Add(m_a);
    EXPECT_EQ(m_set->GetCount(), 5);
}

TEST_F(DataItemSet, FindAfterRemovalIsNull) {
    const uint32_t id = m_b->GetId();
    EXPECT_TRUE(m_set->RemoveById(id));
    EXPECT_EQ(m_set->Find(id, false), nullptr);
    EXPECT_FALSE(m_set->RemoveById(id));
    EXPECT_EQ(m_set->GetCount(), 4);
    EXPECT_EQ(m_root->GetChildCount(), 2); // the tree is not touched

    CBaseDataItem* detached = m_set->DetachById(m_a1->GetId());
    EXPECT_EQ(detached, m_a1);
    EXPECT_EQ(m_set->Find(m_a1->GetId(), true), nullptr);
    detached->Release(); // the set's reference came with it
    EXPECT_EQ(m_set->DetachById(12345678), nullptr);
}

TEST_F(DataItemSet, RemovingAChildTakesItsSubtreeOutOfTreeAndSet) {
    const uint32_t a1 = m_a1->GetId();
    EXPECT_EQ(m_set->Remove(m_a), 1);
    EXPECT_EQ(m_set->GetCount(), 2);
    EXPECT_EQ(m_set->Find(a1, false), nullptr);
    EXPECT_EQ(m_root->GetChildCount(), 1);
    EXPECT_EQ(m_root->GetDescendantCount(), 1);
    EXPECT_EQ(m_root->GetChild(0, false), m_b);
    EXPECT_EQ(m_b->GetIndexInParent(), 0);
}

TEST_F(DataItemSet, ARootLeavesTheSetByIdAlone) {
    m_root->AddRef();
    // The root leaves the set, its subtree stays in both; a1 has a parent and is removed from it.
    EXPECT_EQ(m_set->RemoveArray({m_root, m_a1}), 2);
    EXPECT_EQ(m_set->GetCount(), 3);
    EXPECT_EQ(m_set->Find(m_root->GetId(), false), nullptr);
    for (CBaseDataItem* item : {m_a, m_b, m_a2})
        EXPECT_EQ(m_set->Find(item->GetId(), false), item);
    EXPECT_EQ(m_root->GetDescendantCount(), 3);
    EXPECT_EQ(m_a->GetChildCount(), 1);
    // Once the root has gone, what it held is numbered from the set's own tops.
    m_set->Renumber();
    EXPECT_EQ(m_a->GetOrderNumber(), 0);
    EXPECT_EQ(m_a2->GetOrderNumber(), 1);
    EXPECT_EQ(m_b->GetOrderNumber(), 2);
    EXPECT_EQ(m_set->Remove(m_root), 0); // no longer there
    m_root->Release();
}

TEST_F(DataItemSet, EveryListedChildJoinsWithItsSubtree) {
    // A tree outside the set: elsewhere (held (deep)).
    CCountedItem* elsewhere = NewItem();
    CCountedItem* held = NewItem();
    CCountedItem* deep = NewItem();
    elsewhere->AddChildren({held});
    held->AddChildren({deep});
    held->Release();
    deep->Release();

    CCountedItem* item = NewItem();
    CCountedItem* fresh = NewItem();
    // `held` has a parent already and stays with it; it joins the set all the same, with `deep`.
    m_set->AddWithChildren(item, {fresh, held, item});
    EXPECT_EQ(item->GetChildCount(), 1);
    EXPECT_EQ(held->GetParent(false), elsewhere);
    EXPECT_EQ(m_set->GetCount(), 9);
    for (CBaseDataItem* joined : CDataItemArray{item, fresh, held, deep})
        EXPECT_EQ(m_set->Find(joined->GetId(), false), joined);
    EXPECT_EQ(m_set->Find(elsewhere->GetId(), false), nullptr);
    item->Release();
    fresh->Release();
    elsewhere->Release();
}

TEST_F(DataItemSet, ListingAnItemAfterItsAncestorIsSafe) {
    CBaseDataItem* items[] = {m_a, m_a1, m_a2, nullptr};
    EXPECT_EQ(m_set->RemoveItems(items, 4), 1);
    EXPECT_EQ(m_set->GetCount(), 2);
}

TEST_F(DataItemSet, ReleasingTheSetReleasesWhatItHolds) {
    CDataItemSet* set = CDataItemSet::Create();
    EXPECT_EQ(set->AddRef(), 2);
    EXPECT_EQ(set->Release(), 1);
    CCountedItem* lone = NewItem();
    set->Add(lone);
    lone->Release();
    const int alive = CCountedItem::Alive();
    set->Release(); // no RemoveAll first
    EXPECT_EQ(CCountedItem::Alive(), alive - 1);
}

TEST_F(DataItemSet, RemoveAllAndManyRemovalsKeepTheOrder) {
    std::vector<CBaseDataItem*> children;
    for (int i = 0; i < 200; ++i)
        children.push_back(NewItem());
    m_set->AddWithChildren(m_b, children);
    for (CBaseDataItem* child : children)
        child->Release();
    for (size_t i = 0; i < children.size(); i += 2)
        EXPECT_TRUE(m_set->RemoveById(children[i]->GetId()));
    CDataItemArray items;
    m_set->GetItems(&items, nullptr);
    ASSERT_EQ(items.size(), 105u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(items[5 + i], children[2 * i + 1]);
    for (CBaseDataItem* item : items)
        item->Release();
    m_root->AddRef(); // the set held the root's only reference
    m_set->RemoveAll();
    EXPECT_EQ(m_set->GetCount(), 0);
    EXPECT_EQ(m_root->GetDescendantCount(), 204); // the tree stays
    m_root->Release();
}

// TakeAll empties the set as RemoveAll does, in the set's order and without a gap where items
// left, but the caller gets the set's references: nothing goes until the caller lets go, and
// the set then holds nothing of them.
TEST_F(DataItemSet, TakeAllHandsTheReferencesOver) {
    CDataItemArray taken{m_b}; // what the array held before stays in front
    m_b->AddRef();
    m_set->TakeAll(taken);
    EXPECT_EQ(m_set->GetCount(), 0);
    EXPECT_EQ(m_set->Find(m_a->GetId(), false), nullptr);
    EXPECT_EQ(taken, (CDataItemArray{m_b, m_root, m_a, m_b, m_a1, m_a2}));
    const int alive = CCountedItem::Alive();
    EXPECT_EQ(alive, m_aliveBefore + 5);
    // The set held the root's only reference, so letting go of what was taken frees the tree.
    for (CBaseDataItem* item : taken)
        item->Release();
    EXPECT_EQ(CCountedItem::Alive(), alive - 5);
    // The emptied set takes items again.
    CCountedItem* fresh = NewItem();
    m_set->Add(fresh);
    fresh->Release();
    EXPECT_EQ(m_set->GetCount(), 1);
}

} // namespace
} // namespace tollaven
