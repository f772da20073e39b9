// Runs one copy of the program without windows: the start-up of the real instance, the
// broadcast records it receives written to standard output ("received <code> <value>"), and
// these commands on standard input, one a line, until "quit" or the input's end:
//   cookie <host> <Set-Cookie value>   password <key> <password>   history <address>
//   setting <id> <number>              show <host> <key> <id>
// "show" prints the cookies sent to the host, the key's password and the setting.
// A second copy asks the first to show itself and ends with status 0.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "app/app_instance.h"
#include "app/data_files.h"
#include "app/instance_steps.h"
#include "core/settings/app_identity.h"
#include "core/settings/app_settings.h"
#include "core/settings/settings_store.h"
#include "core/tasks/singleton.h"
#include "links/history/history_list.h"
#include "net/auth/password_store.h"
#include "net/cookies/cookie_store.h"
#include "platform/kernel/date_time.h"

namespace tollaven {
namespace {

void Show(std::istringstream& words) {
    std::string host, key;
    int id = 0;
    words >> host >> key >> id;
    std::string cookies;
    GetCookieStore()->GetCookiesForUrl(host, "/", false, cookies);
    std::string password;
    GetPasswordStore()->Lookup(key, password);
    std::cout << "cookies " << cookies << "\npassword " << password << "\nsetting "
              << GetSettingsStore()->GetIntValue(static_cast<uint16_t>(id)) << "\n";
}

// False when the copy should end.
bool RunCommand(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string first;
    words >> first;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command == "quit")
        return false;
    if (command == "cookie")
        GetCookieStore()->ParseSetCookie(rest, first, CDateTime::NowLocal());
    else if (command == "password")
        GetPasswordStore()->SetPassword(first, rest);
    else if (command == "history") {
        GetHistoryList(0)->Add(first, true, 50);
        SaveHistoryFile(0);
    } else if (command == "setting")
        GetSettingsStore()->SetInt(static_cast<uint16_t>(std::stoi(first)), std::stoi(rest));
    else if (command == "show") {
        std::istringstream again(line.substr(command.size()));
        Show(again);
    }
    std::cout << "done " << command << std::endl;
    return true;
}

int RunCopy() {
    GetAppIdentity()->SetValue(kIdentityCompany, "KARSENT Software");
    GetAppIdentity()->SetValue(kIdentityProduct, "Tollaven");
    RegisterAppSettings();
    CInstanceSteps steps;
    CAppInstance instance(steps);
    if (instance.IsAlreadyRunning()) {
        instance.ActivateOtherInstance();
        instance.Shutdown();
        return 0;
    }
    instance.Startup(1024, 768);
    std::cout << "ready" << std::endl;
    std::string pending;
    for (bool running = true; running;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0},
                             {steps.GetBus().GetDescriptor(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
            continue;
        while (auto record = steps.GetBus().Receive())
            std::cout << "received " << record->code << " " << record->value << std::endl;
        if (watched[0].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
            running = RunCommand(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    instance.Shutdown();
    GetAtExitList().DestroyAll();
    std::cout << "ended" << std::endl;
    return 0;
}

} // namespace
} // namespace tollaven

int main() {
    return tollaven::RunCopy();
}
