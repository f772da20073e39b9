/*
 * Gives sessions their cookie store, password store and authentication through replaceable
 * interfaces. A getter returns the installed service or, while none is installed, a default built
 * on first use: adapters forwarding to the process's stores, or the built-in authentication.
 * Setters only swap a pointer, so a caller that already fetched the earlier service goes on using
 * that one.
 */
#include "net/http/http_session_services.h"

#include <atomic>

#include "net/auth/password_store.h"
#include "net/cookies/cookie_store.h"
#include "net/http/http_authentication.h"

namespace tollaven {
namespace {

// These pointers own nothing: replacing a service does not delete it, so whoever installed it
// keeps that duty. They start as null before any dynamic initialization runs.
std::atomic<ICookieStore*> g_cookieStore{nullptr};
std::atomic<IPasswordStore*> g_passwordStore{nullptr};
std::atomic<IHttpAuthentication*> g_httpAuthentication{nullptr};

// The process's stores seen through the session's interfaces.
class CProcessCookieStore : public ICookieStore {
public:
    std::string GetCookiesForUrl(const std::string& host, const std::string& path,
                                 bool secure) override {
        std::string text;
        GetCookieStore()->GetCookiesForUrl(host, path, secure, text);
        return text;
    }
    void ParseSetCookie(const std::string& value, const std::string& host,
                        const CDateTime& now) override {
        GetCookieStore()->ParseSetCookie(value, host, now);
    }
    bool MayHoldCookies() override { return GetCookieStore()->HoldsCookies(); }
};

class CProcessPasswordStore : public IPasswordStore {
public:
    std::string Lookup(const std::string& key) override {
        // Stays "" if the store writes nothing, which the interface defines as no stored password.
        std::string password;
        GetPasswordStore()->Lookup(key, password);
        return password;
    }
    void SetPassword(const std::string& key, const std::string& password) override {
        GetPasswordStore()->SetPassword(key, password);
    }
};

// None holds state of its own, so they are never destroyed: sessions may still call them while
// the process exits.
ICookieStore& GetProcessCookieStore() {
    // Initialization of a local static is thread-safe, so worker threads racing on the first call
    // still share one object.
    static auto* store = new CProcessCookieStore();
    return *store;
}

IPasswordStore& GetProcessPasswordStore() {
    static auto* store = new CProcessPasswordStore();
    return *store;
}

IHttpAuthentication& GetBuiltInAuthentication() {
    static auto* authentication = new CHttpAuthentication();
    return *authentication;
}

} // namespace

ICookieStore* GetSessionCookieStore() {
    // Loaded once into a local: a second load for the return could yield null if a setter ran
    // after the test.
    ICookieStore* store = g_cookieStore.load();
    return store != nullptr ? store : &GetProcessCookieStore();
}

void SetSessionCookieStore(ICookieStore* store) {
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
