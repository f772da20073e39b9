#include "net/http/http_session_services.h"

#include <atomic>

namespace tollaven {
namespace {

std::atomic<ICookieStore*> g_cookieStore{nullptr};
std::atomic<IPasswordStore*> g_passwordStore{nullptr};
std::atomic<IHttpAuthentication*> g_httpAuthentication{nullptr};

} // namespace

ICookieStore* GetCookieStore() {
    return g_cookieStore.load();
}

void SetCookieStore(ICookieStore* store) {
    g_cookieStore.store(store);
}

IPasswordStore* GetPasswordStore() {
    return g_passwordStore.load();
}

void SetPasswordStore(IPasswordStore* store) {
    g_passwordStore.store(store);
}

IHttpAuthentication* GetHttpAuthentication() {
    return g_httpAuthentication.load();
}

void SetHttpAuthentication(IHttpAuthentication* authentication) {
    g_httpAuthentication.store(authentication);
}

} // namespace tollaven
