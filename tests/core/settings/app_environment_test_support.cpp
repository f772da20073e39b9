/*
 * Replaces environment variables and process-wide settings on construction and puts them back on
 * destruction. The application environment changes the variables before it touches the registry
 * file and the identity, both when it starts and when it ends, so that folders worked out
 * afterwards follow the new values. As this state belongs to the whole process, tests that use it
 * must not run side by side in one process.
 */
#include "tests/core/settings/app_environment_test_support.h"

#include <stdlib.h>

#include "core/settings/app_identity.h"
#include "platform/registry/registry.h"

namespace tollaven::testing {

CScopedEnvironment::CScopedEnvironment(const char* name, const char* value) : m_name(name) {
    // Copied at once, because a later setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// A variable that was unset is unset again, not left behind as an empty one.
CScopedEnvironment::~CScopedEnvironment() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

CAppTestEnvironment::CAppTestEnvironment() {
    const std::string home = m_folder.GetPath();
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/config"},
        {"XDG_DATA_HOME", home + "/data"},
        {"XDG_CACHE_HOME", home + "/cache"},
    };
    // setenv copies the text, so the local array may go out of scope.
    for (const auto& [name, value] : variables)
        m_variables.push_back(std::make_unique<CScopedEnvironment>(name, value.c_str()));
    SetCurrentUserRegistryFile("");
    CAppIdentity* identity = GetAppIdentity();
    identity->SetValue(kIdentityCompany, "KARSENT Software");
    identity->SetValue(kIdentityProduct, "Tollaven");
    identity->SetValue(kIdentityVersion, "1.4");
}

CAppTestEnvironment::~CAppTestEnvironment() {
    m_variables.clear();
    // Forget the folders built under the temporary home.
    CAppIdentity* identity = GetAppIdentity();
    identity->SetValue(kIdentityCompany, "KARSENT Software");
    // Nowhere: a later test without this environment never reaches the user's real file.
    SetCurrentUserRegistryFile("/dev/null/registry.reg");
}

std::string CAppTestEnvironment::GetRegistryFile() const {
    return m_folder.GetPath() + "/config/KARSENT Software/Tollaven/registry.reg";
}

std::string CAppTestEnvironment::GetDataFolder() const {
    return m_folder.GetPath() + "/data/KARSENT Software/Tollaven";
}

} // namespace tollaven::testing
