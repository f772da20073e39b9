#pragma once
// The links of a parsed HTML page: the elements and attributes that carry addresses, each found
// link handed to a sink with its link kind (ELinkKind) in document order.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/stop_signal.h"
#include "core/tags/tag_node.h"

namespace tollaven {

class ILinkSink {
public:
    virtual ~ILinkSink() = default;
    // One link: its kind, its value as written (quotes removed, character references left for
    // the resolver), the element that carried it and the context of the element's parent. The
    // answer is the context for the element's children.
    virtual intptr_t OnLink(int32_t kind, std::string_view value, const CTagNode& element,
                            intptr_t context) = 0;
};

// Every link kind.
inline constexpr uint32_t kAllLinkKinds = 0xFFFFFFFFu;

// Visits `node` and its subtree in document order and reports each link whose kind k has bit
// (1 << (k - 1)) in `kindMask` and whose value is not empty. A SCRIPT's content is not looked
// at. `stop` (may be null) is asked before each node; a stop ends the walk. The walk keeps its
// own stack, so a deep page never reaches the call stack.
void ExtractLinks(const CTagNode& node, ILinkSink& sink, intptr_t context, uint32_t kindMask,
                  IStopSignal* stop);

// The address of a refresh META element's CONTENT ("5; URL=next.html"): the text after the '='
// that follows "URL" (any case), blanks and one pair of matching quotes removed; none when the
// content names no address.
std::optional<std::string_view> FindRefreshUrl(std::string_view content);

} // namespace tollaven
