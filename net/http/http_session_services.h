#pragma once
// What the HTTP session asks of the cookie store, the stored-password store and the HTTP
// authentication, which live in components of their own. Each has a default: the process's
// cookie store (net/cookies/cookie_store.h), the process's password store
// (net/auth/password_store.h) and the built-in Basic, NTLM and Negotiate logins
// (http_authentication.h). Tests install their own.
//
// An installed service must outlive every session; the sessions call it from their worker
// threads, so it does its own locking.

#include <cstdint>
#include <memory>
#include <string>

namespace tollaven {

class CByteBuffer;
class CDateTime;
class CHttpSession;
class CRemoteResource;
class ILog;

class ICookieStore {
public:
    virtual ~ICookieStore() = default;
    // The "Cookie:" value for a request to `host` and `path`; "" when no cookie matches.
    // `secure` asks for cookies marked secure as well.
    virtual std::string GetCookiesForUrl(const std::string& host, const std::string& path,
                                         bool secure) = 0;
    // Keeps one "Set-Cookie:" value that `host` sent at the local time `now`.
    virtual void ParseSetCookie(const std::string& value, const std::string& host,
                                const CDateTime& now) = 0;
    // False only when the store holds no cookie at all, so that no request is asked about.
    virtual bool MayHoldCookies() { return true; }
};

class IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    // The password stored for a site key (its address with the user name, without path and
    // password); "" when none.
    virtual std::string Lookup(const std::string& key) = 0;
    virtual void SetPassword(const std::string& key, const std::string& password) = 0;
};

// The authentication of one request loop: its login, its method, the authorization text it
// sends and the steps the loop calls.
class IHttpAuthState {
public:
    virtual ~IHttpAuthState() = default;
    // Whether the user is to be asked for a login at the top of the next pass.
    virtual bool NeedsPrompt() const = 0;
    // Asks the user; 0 answered, else the result that ends the loop (1 cancelled).
    virtual int32_t PromptStep(ILog* log) = 0;
    // Before each request: may set Basic credentials without waiting for a challenge.
    virtual void PreemptiveBasicStep() = 0;
    // After a 401 answer whose body was read: true to send the request again, false when the
    // 401 is final.
    virtual bool ChallengeStep(const CByteBuffer& head) = 0;
    // After a 3xx answer: the authorization is dropped unless it is Basic.
    virtual void OnRedirect() = 0;
    // After a 200 or 206 answer: keeps the login that was sent, when one was.
    virtual void RememberStep() = 0;
    // The "Authorization:" value of the next request; "" for none.
    virtual std::string GetAuthorization() const = 0;
    // 0 none, 1 Basic, 2 NTLM, 3 Negotiate.
    virtual int32_t GetMethod() const = 0;
};

class IHttpAuthentication {
public:
    virtual ~IHttpAuthentication() = default;
    // The state of a request loop that starts with this login. `prompt` is set when the user
    // name or the password was the mark "$" that asks for a login.
    virtual std::unique_ptr<IHttpAuthState>
    BeginRequestLoop(CHttpSession& session, CRemoteResource& request, const std::string& userName,
                     const std::string& password, bool prompt) = 0;
};

// The installed services. Installing null puts the default back.
ICookieStore* GetSessionCookieStore();
void SetSessionCookieStore(ICookieStore* store);
IPasswordStore* GetSessionPasswordStore();
void SetSessionPasswordStore(IPasswordStore* store);
IHttpAuthentication* GetHttpAuthentication();
void SetHttpAuthentication(IHttpAuthentication* authentication);

} // namespace tollaven
