#pragma once
// A scripted proxy for the handshake tests: the answers of SOCKS4, SOCKS5 and CONNECT proxies
// built byte by byte, including what real proxies never send (answers in 1-byte pieces, a
// name as the SOCKS5 bound address, a head without end), run by a CScriptedServer. After its
// last answer the proxy speaks as the target would (a server that speaks first), so a test can
// tell that the handshake took no byte past the proxy's reply.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/scripted_server.h"

namespace tollaven::testing {

// What a target that speaks first sends as soon as the tunnel stands.
inline const std::string kTargetGreeting = "220 target ready\r\n";

// SOCKS4: version 0 of the reply, the code (90 granted, 91 refused), then a port and an address
// that clients do not read.
inline std::string Socks4Reply(uint8_t code) {
    return std::string{'\0', static_cast<char>(code), '\x1F', '\x90', '\x7F', '\0', '\0', '\x01'};
}
// SOCKS5 method choice (0 none, 2 user name and password, 0xFF none acceptable).
inline std::string Socks5Choice(uint8_t method) {
    return std::string{'\x05', static_cast<char>(method)};
}
// RFC 1929 login status (0 accepted).
inline std::string Socks5LoginStatus(uint8_t status) {
    return std::string{'\x01', static_cast<char>(status)};
}
// SOCKS5 connect reply with a bound address of `addressType`: 1 IPv4, 3 a name, 4 IPv6; any
// other type gets four bytes.
inline std::string Socks5Reply(uint8_t code, uint8_t addressType = 1) {
    std::string reply{'\x05', static_cast<char>(code), '\0', static_cast<char>(addressType)};
    if (addressType == 3)
        reply += std::string("\x0Dproxy.example", 14);
    else
        reply += std::string(addressType == 4 ? 16 : 4, '\x01');
    return reply + "\x04\x38";
}

// One exchange of the handshake: wait for `expect` bytes of the client, then answer.
struct SProxyExchange {
    size_t expect = 0;
    std::string answer;
};

// The proxy's script: each exchange in turn, every answer sent at once or (`trickle`) one byte
// a millisecond, then `afterwards` (the target's greeting; a test that puts the greeting into
// the last answer's segment passes ""), then it reads until the client closes.
inline std::vector<SPeerStep> ProxyScript(const std::vector<SProxyExchange>& exchanges,
                                          bool trickle,
                                          const std::string& afterwards = kTargetGreeting) {
    std::vector<SPeerStep> script;
    for (const SProxyExchange& exchange : exchanges) {
        script.push_back(Expect(exchange.expect));
        script.push_back(trickle ? Trickle(exchange.answer, 1) : Greet(exchange.answer));
    }
    if (!afterwards.empty())
        script.push_back(Greet(afterwards));
    script.push_back(Hold());
    return script;
}

} // namespace tollaven::testing
