#include "net/http/http_session_services.h"

#include <atomic>

#include "net/auth/password_store.h"
#include "net/http/http_authentication.h"

namespace tollaven {
namespace {

std::atomic<ICookieStore*> g_cookieStore{nullptr};
std::atomic<IPasswordStore*> g_passwordStore{nullptr};
std::atomic<IHttpAuthentication*> g_httpAuthentication{nullptr};

// The process's store seen through the session's interface.
class CProcessPasswordStore : public IPasswordStore {
public:
    std::string Lookup(const std::string& key) override {
        std::string password;
        GetPasswordStore()->Lookup(key, password);
        return password;
    }
    void SetPassword(const std::string& key, const std::string& password) override {
        GetPasswordStore()->SetPassword(key, password);
    }
};

// Both hold no state of their own, so they are never destroyed: sessions may still call them
// while the process exits.
IPasswordStore& GetProcessPasswordStore() {
    static auto* store = new CProcessPasswordStore();
    return *store;
}

IHttpAuthentication& GetBuiltInAuthentication() {
    static auto* authentication = new CHttpAuthentication();
    return *authentication;
}

} // namespace

ICookieStore* GetCookieStore() {
    return g_cookieStore.load();
}

void SetCookieStore(ICookieStore* store) {
    g_cookieStore.store(store);
}

IPasswordStore* GetSessionPasswordStore() {
    IPasswordStore* store = g_passwordStore.load();
    return store != nullptr ? store : &GetProcessPasswordStore();
}

void SetSessionPasswordStore(IPasswordStore* store) {
    g_passwordStore.store(store);
}

IHttpAuthentication* GetHttpAuthentication() {
    IHttpAuthentication* authentication = g_httpAuthentication.load();
    return authentication != nullptr ? authentication : &GetBuiltInAuthentication();
}

void SetHttpAuthentication(IHttpAuthentication* authentication) {
    g_httpAuthentication.store(authentication);
}

} // namespace tollaven
