// Reads hostile layout texts (they come from the settings file) into the main view's split
// tree: the reader never reads past the text, every share ends in 0..100, the laid-out cells
// stay inside the node, and what is written back reads back the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ui/controls/pane_layout.h"

using tollaven::fuzzing::Require;
using namespace tollaven;

namespace {

std::unique_ptr<CSplitNode> MakeMainViewTree() {
    auto root = std::make_unique<CSplitNode>(false);
    root->AddCell(MakeVSplit2({MakeCaptionItem("Transfer Folders"), -18},
                              {std::make_unique<CLayoutItem>(), 100}),
                  30);
    root->AddCell(MakeBarItem(), -5);
    root->AddCell(MakeVSplit5({MakeCaptionItem("Selected Item Content"), -18},
                              {std::make_unique<CLayoutItem>(), 65}, {MakeBarItem(), -5},
                              {MakeCaptionItem("Transfer Queue"), -18},
                              {std::make_unique<CLayoutItem>(), 35}),
                  70);
    return root;
}

void RequireInside(CSplitNode& node) {
    const SLayoutRect& rect = node.GetRect();
    for (int i = 0; i < node.GetCellCount(); ++i) {
        const CLayoutCell& cell = node.GetCell(i);
        if (cell.relative) {
            Require(cell.size >= 0 && cell.size <= 100);
        }
        Require(cell.rect.Width() >= 0 && cell.rect.Height() >= 0);
        if (cell.relative) {
            Require(cell.rect.left >= rect.left && cell.rect.right <= rect.right);
            Require(cell.rect.top >= rect.top && cell.rect.bottom <= rect.bottom);
        }
        if (CSplitNode* child = node.GetChildNode(i)) {
            RequireInside(*child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length: a read past the end is caught.
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    std::copy(data, data + size, copy.get());
    std::string_view text(copy.get(), size);

    auto root = MakeMainViewTree();
    root->LoadLayout(text);
    root->SetRect({0, 0, 800, 600});
    RequireInside(*root);

    std::string written;
    root->SaveLayout(written);
    auto again = MakeMainViewTree();
    std::string_view view = written;
    again->LoadLayout(view);
    Require(view.empty());
    std::string rewritten;
    again->SaveLayout(rewritten);
    Require(rewritten == written);
    return 0;
}
