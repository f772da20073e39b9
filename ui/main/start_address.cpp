/*
 * Splits a typed address with CRemoteResource and rebuilds it from the parts; the user name and
 * password decide which form is built.
 */
#include "ui/main/start_address.h"

#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

bool PrepareRemoteStartAddress(std::string& address, std::optional<SStartPassword>& password) {
    // Cleared before anything can fail, so that no password from an earlier call is left in it.
    password.reset();
    CRemoteResource resource;
    if (!resource.SetUrl(address)) {
        return false;
    }
    const std::string user = resource.GetUser();
    const std::string secret = resource.GetPassword();
    // Tested before the password, so a "$" user name drops even a "$" password.
    if (EqualsNoCase(user, "$")) {
        address = resource.GetUrl(true, true, false);
    } else if (secret == "$") {
        address = resource.GetUrl(true, true, true);
    } else {
        address = resource.GetUrl(true, true, false);
        if (!user.empty() && !secret.empty()) {
            password = SStartPassword{resource.GetUrl(false, true, false), secret};
        }
    }
    return true;
}

} // namespace tollaven
