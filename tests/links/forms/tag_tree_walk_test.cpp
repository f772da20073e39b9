#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/tags/tag_parser.h"
#include "links/forms/tag_tree_walk.h"
#include "tests/support/stop_after.h"

namespace tollaven {
namespace {

// Writes down each visit as "<type>:<name or text>@<context>" and gives an element's children
// the element's depth as context.
class CRecordingVisitor : public ITagVisitor {
public:
    intptr_t VisitTag(const CTagNode& node, intptr_t context) override {
        const std::string label = node.GetName().empty() ? node.GetMarkup() : node.GetName();
        visits.push_back(std::to_string(node.GetType()) + ":" + label + "@" +
                         std::to_string(context));
        return context + 1;
    }
    std::vector<std::string> visits;
};

using testing::CStopAfter;

TEST(TagTreeWalk, VisitsInDocumentOrderWithEachElementsContext) {
    CTagNode root;
    CTagParser(ETagParseMode::kHtml)
        .ParseText(root, "<form><!-- note --><p>Name<input name=a><b>x</b></form><<>tail", nullptr);
    CRecordingVisitor visitor;
    WalkTagTree(root, visitor, 10, nullptr);
    // The root container and the comment are not shown; their children keep the context.
    const std::vector<std::string> expected{
        "3:form@10", "2:p@11", "1:Name@11", "2:input@11",
        "3:b@11",    "1:x@12", "5:<<>@10",  "1:tail@10",
    };
    EXPECT_EQ(visitor.visits, expected);
}

TEST(TagTreeWalk, StopIsAskedBeforeTheNodeAndEachChild) {
    const std::string page = "<ul><li>1<li>2<li>3</ul>";
    struct {
        int questionsAnswered;
        size_t visits;
    } const cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {100, 7}};
    for (const auto& c : cases) {
        CTagNode root;
        CTagParser(ETagParseMode::kHtml).ParseText(root, page, nullptr);
        CRecordingVisitor visitor;
        CStopAfter stop(c.questionsAnswered);
        WalkTagTree(*root.GetChild(0), visitor, 0, &stop);
        EXPECT_EQ(visitor.visits.size(), c.visits) << c.questionsAnswered;
    }
}

// A tree built by code is not held to the parser's depth cap; the walk must not recurse.
TEST(TagTreeWalk, ReachesTheBottomOfAVeryDeepTree) {
    constexpr int kDepth = 100000;
    CTagNode root;
    CTagNode* parent = &root;
    for (int i = 0; i < kDepth; ++i)
        parent = parent->AddChild("div", {}, {}, kTagClosedElement);
    parent->AddChild("", {}, "bottom", kTagText);
    CRecordingVisitor visitor;
    WalkTagTree(root, visitor, 0, nullptr);
    ASSERT_EQ(visitor.visits.size(), size_t{kDepth} + 1);
    EXPECT_EQ(visitor.visits.back(), "1:bottom@" + std::to_string(kDepth));
}

} // namespace
} // namespace tollaven
