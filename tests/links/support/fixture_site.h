#pragma once
// The link collector's fixture site: pages with every kind of link, written into the document
// root of an nginx peer by make_fixture_site.py.

#include <cstdlib>
#include <string>

#include "tests/peers/nginx_peer.h"
#include "tests/support/source_folder.h"

namespace tollaven::testing {

// True when the site was written.
inline bool WriteFixtureSite(const CNginxPeer& nginx) {
    const std::string command =
        "python3 '" + SourcePath("tests/links/support/make_fixture_site.py") + "' '" +
        nginx.DocumentRoot() + "' 127.0.0.1:" + std::to_string(nginx.Port());
    return std::system(command.c_str()) == 0;
}

} // namespace tollaven::testing
