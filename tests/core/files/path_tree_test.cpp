#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/path_tree.h"

namespace tollaven {
namespace {

// A derived tree whose nodes count their destruction, to show that CreateNode is used and that
// releasing the root releases every node.
class CCountedNode : public CPathTreeNode {
public:
    static int s_live;
    static CCountedNode* Create() { return new CCountedNode(); }
    CPathTreeNode* CreateNode() const override { return new CCountedNode(); }

protected:
    CCountedNode() { ++s_live; }
    ~CCountedNode() override { --s_live; }
};
int CCountedNode::s_live = 0;

TEST(PathTree, SeparatorsAndEmptyPartsDoNotMatter) {
    CPathTreeNode* root = CPathTreeNode::Create();
    CPathTreeNode* node = root->FindOrCreate("a/b");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "b");
    EXPECT_EQ(root->Find("a\\b"), node);
    EXPECT_EQ(root->Find("/a//b/"), node);
    EXPECT_EQ(root->Find(""), root);
    EXPECT_EQ(root->Find("///"), root);
    EXPECT_EQ(root->Find("A/b"), nullptr);
    EXPECT_EQ(root->Find("a/b/c"), nullptr);
    EXPECT_EQ(root->Find("a")->GetChildCount(), 1u);
    root->Release();
}

TEST(PathTree, FindOrCreateMakesOnlyWhatIsMissing) {
    ASSERT_EQ(CCountedNode::s_live, 0);
    CPathTreeNode* root = CCountedNode::Create();
    CPathTreeNode* first = root->FindOrCreate("com/example/www/");
    EXPECT_EQ(CCountedNode::s_live, 4);
    EXPECT_EQ(root->FindOrCreate("com\\example\\www"), first);
    EXPECT_EQ(CCountedNode::s_live, 4);
    root->FindOrCreate("com/example/img");
    EXPECT_EQ(CCountedNode::s_live, 5);
    EXPECT_NE(dynamic_cast<CCountedNode*>(first), nullptr);

    std::vector<std::string> names;
    root->Find("com/example")->ForEachChild([&](CPathTreeNode& child) {
        names.push_back(child.GetName());
    });
    EXPECT_EQ(names, (std::vector<std::string>{"img", "www"}));

    // A node someone still holds outlives the tree that made it.
    first->AddRef();
    first->SetData(&names);
    root->Release();
    EXPECT_EQ(CCountedNode::s_live, 1);
    EXPECT_EQ(first->GetData(), &names);
    first->Release();
    EXPECT_EQ(CCountedNode::s_live, 0);
}

// Paths come from pages and cookies: a tree as deep as a hostile path is long must come apart
// without using the stack, and a node that someone holds keeps its own subtree alive.
TEST(PathTree, ReleasingAVeryDeepTreeCostsNoStack) {
    ASSERT_EQ(CCountedNode::s_live, 0);
    constexpr int kDepth = 200000;
    std::string path;
    path.reserve(kDepth * 2);
    for (int i = 0; i < kDepth; ++i)
        path += "a/";
    CPathTreeNode* root = CCountedNode::Create();
    CPathTreeNode* deepest = root->FindOrCreate(path);
    ASSERT_NE(deepest, nullptr);
    CPathTreeNode* middle = root->FindOrCreate(path.substr(0, kDepth));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(CCountedNode::s_live, kDepth + 1);

    middle->AddRef();
    root->Release();
    EXPECT_EQ(CCountedNode::s_live, kDepth / 2 + 1);
    EXPECT_EQ(middle->Find(path.substr(0, kDepth)), deepest);
    middle->Release();
    EXPECT_EQ(CCountedNode::s_live, 0);
}

// A folder of a walk may hold a hundred thousand names: every name made stays findable while
// the folder grows, names that differ only slightly stay apart, and walks see them in name
// order however they were added.
TEST(PathTree, AFolderOfManyNamesFindsEachAndListsThemInOrder) {
    ASSERT_EQ(CCountedNode::s_live, 0);
    constexpr int kNames = 5000;
    CPathTreeNode* root = CCountedNode::Create();
    std::vector<std::string> names;
    std::vector<CPathTreeNode*> made;
    for (int i = 0; i < kNames; ++i) {
        // Added out of order, with names that share long prefixes and differ in case or length.
        const int n = (i * 7919) % kNames;
        names.push_back("file" + std::to_string(n) + (n % 2 == 0 ? ".png" : ".PNG"));
        made.push_back(root->FindOrCreate("dl/" + names.back()));
    }
    CPathTreeNode* folder = root->Find("dl");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetChildCount(), static_cast<size_t>(kNames));
    EXPECT_EQ(CCountedNode::s_live, kNames + 2);
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(folder->Find(names[static_cast<size_t>(i)]), made[static_cast<size_t>(i)]) << i;
    for (const char* missing : {"file0.PNG", "file1.png", "file", "", "file0.png/x", "File0.png"})
        EXPECT_EQ(folder->Find(missing), missing[0] == '\0' ? folder : nullptr) << missing;
    EXPECT_EQ(root->FindOrCreate("dl\\file0.png"), made[0]);
    EXPECT_EQ(folder->GetChildCount(), static_cast<size_t>(kNames));

    std::vector<std::string> listed;
    folder->ForEachChild([&](CPathTreeNode& child) { listed.push_back(child.GetName()); });
    std::vector<std::string> walked;
    root->ForEachNodeDepthFirst([&](CPathTreeNode& node) {
        if (&node != root && &node != folder)
            walked.push_back(node.GetName());
    });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
    EXPECT_EQ(walked, names);
    root->Release();
    EXPECT_EQ(CCountedNode::s_live, 0);
}

// The cursor starts below the parts a path shares with the last one, so each step of the
// sequence tests where sharing ends: a longer or shorter name at the same place, empty parts,
// the other separator, a path that is a prefix of the last, and paths without any part.
TEST(PathTreeCursor, FindsWhatTheRootFindsWhateverCameBefore) {
    const char* const sequence[] = {
        "a/b/c", "a/b/d", "a/bc/d", "a/b",   "a/b/c/", "a//b//c", "a\\b\\e", "ab/c",
        "a",     "",      "/",      "a/b/c", "x/y",    "x/yz",    "x/y/z",   "a/b/c",
    };
    CPathTreeNode* root = CPathTreeNode::Create();
    CPathTreeCursor cursor;
    for (const char* path : sequence) {
        CPathTreeNode* found = cursor.FindOrCreate(*root, path);
        EXPECT_EQ(found, root->Find(path)) << path;
        EXPECT_EQ(found, root->FindOrCreate(path)) << path;
    }
    EXPECT_EQ(root->Find("a/b")->GetChildCount(), 3u) << "c, d and e, each made once";
    // A walk from another root forgets the last path: its nodes belong to the first root.
    CPathTreeNode* other = CPathTreeNode::Create();
    CPathTreeNode* elsewhere = cursor.FindOrCreate(*other, "a/b/c");
    EXPECT_EQ(elsewhere, other->Find("a/b/c"));
    EXPECT_NE(elsewhere, root->Find("a/b/c"));
    CPathTreeNode* back = cursor.FindOrCreate(*root, "a/b/d");
    EXPECT_EQ(back, root->Find("a/b/d"));
    root->Release();
    other->Release();
}

// A find through the cursor makes nothing, and a miss part way down leaves the cursor where the
// next walk, a find or a make, still answers as the root does.
TEST(PathTreeCursor, FindsWithoutMakingAfterHitsAndMisses) {
    CPathTreeNode* root = CPathTreeNode::Create();
    for (const char* path : {"a/b/c", "a/b/d", "x/y"})
        root->FindOrCreate(path);
    const struct {
        const char* path;
        bool make;
    } steps[] = {
        {"a/b/c", false}, {"a/b/q/r", false}, {"a/b/d", false}, {"a/z", false},
        {"a/z", true},    {"a/z/w", false},   {"a/b/q", false}, {"x/y/z", false},
        {"x/y", false},   {"", false},        {"a/z", false},
    };
    CPathTreeCursor cursor;
    for (const auto& step : steps) {
        const bool existed = root->Find(step.path) != nullptr;
        CPathTreeNode* found =
            step.make ? cursor.FindOrCreate(*root, step.path) : cursor.Find(*root, step.path);
        EXPECT_EQ(found, root->Find(step.path)) << step.path;
        EXPECT_EQ(found != nullptr, existed || step.make) << step.path;
    }
    EXPECT_EQ(root->Find("a/b")->GetChildCount(), 2u) << "no miss made a node";
    root->Release();
}

} // namespace
} // namespace tollaven
