#pragma once
// The node that a redirect to another server becomes.

#include <string>

namespace tollaven {

class CLinkItem;
class CRemoteLinkItem;
class ILinkProject;

// The redirected node's only child link, one level deeper and on another site, at the address
// that `location` (the redirect's target as the transfer read it) names, resolved against the
// node's own; Waiting when the job downloads it, else as the walk filter asks for external
// links, and Not supported at an address the walk does not fetch over the network. The caller
// owns the reference returned.
CRemoteLinkItem* MakeRedirectTarget(CLinkItem& node, const std::string& location,
                                    ILinkProject* project);

} // namespace tollaven
