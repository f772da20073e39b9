// The questions of a real download, answered through the dialogs as a person would: a walk
// fetches a file from nginx behind a Basic login, the request broker's notice reaches a frame
// stand-in, which runs the login dialog and later the replace dialog; the scripted runner
// plays the person. The files on disk are what each answer says.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/auth/password_store.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/dialogs/question_test_support.h"
#include "ui/dialogs/credentials_dlg.h"
#include "ui/dialogs/replace_file_dlg.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRemote = "0123456789";
constexpr const char* kLocal = "ABCDE";

class QuestionDownloadTest : public testing::CWalkFixture {
protected:
    void SetUp() override {
        CWalkFixture::SetUp();
        if (!testing::CNginxPeer::IsInstalled())
            TOLLAVEN_MISSING_PEER("nginx");
        // Both questions come through the process's broker, as in the program.
        SetFetchServices({m_manager, GetRequestBroker()});
        GetPasswordStore()->RemoveAll();
        std::ofstream(m_folder / "htpasswd") << "alice:{PLAIN}Secret1\n";
        ASSERT_TRUE(m_nginx.Start("location /private/ { auth_basic \"Tollaven\"; "
                                  "auth_basic_user_file " +
                                  (m_folder / "htpasswd").string() + "; }"))
            << m_nginx.GetError();
        m_nginx.WriteFile("private/data.bin", kRemote);
    }
    void TearDown() override {
        GetPasswordStore()->RemoveAll();
        CWalkFixture::TearDown();
    }

    // Downloads the file as a "Download File" of the user's would, with the frame answering
    // the questions through `person`; false when the walk did not end.
    bool Download(const CScriptedModalRunner::Script& person) {
        testing::CQuestionFrame frame(*GetRequestBroker());
        CScriptedModalRunner runner(person);
        m_project->Clear();
        const int before = m_walks.load();
        CSiteItem* site = MakeSite(m_nginx.Url("/private/data.bin"), kDownloadKindFile);
        // As the frame starts a file: the file alone, straight into the folder.
        site->SetInt(kSitePreserveHost, 0);
        site->SetInt(kSitePreservePath, 0);
        EXPECT_EQ(m_project->AddSite(site, false), 1);
        // The frame's notices need this thread's events to run while the walk waits.
        const bool ended =
            QTest::qWaitFor([&] { return m_walks.load() > before && !m_project->IsRunning(); },
                            testing::kTransferWaitMs);
        m_questions = frame.Questions();
        return ended;
    }
    std::string Local(const std::string& name) const {
        const fs::path path = m_folder / "dl" / name;
        return fs::exists(path) ? testing::ReadFile(path) : "<none>";
    }
    void WriteLocal(const std::string& data) const {
        std::ofstream(m_folder / "dl" / "data.bin", std::ios::binary | std::ios::trunc) << data;
    }

    // Logs in as alice; answers a replace question with the button `replaceButton`, typing
    // `newName` first.
    CScriptedModalRunner::Script Person(int replaceButton, const std::string& newName = {}) {
        return [this, replaceButton, newName](QDialog& dialog) {
            if (dynamic_cast<CCredentialsDlg*>(&dialog) != nullptr) {
                m_prompts.push_back(dialog.windowTitle().toStdString());
                SetControlText(&dialog, CCredentialsDlg::kUserEdit, QStringLiteral("alice"));
                SetControlText(&dialog, CCredentialsDlg::kPasswordEdit, QStringLiteral("Secret1"));
                ClickControl(&dialog, kEndOk);
            } else if (dynamic_cast<CReplaceFileDlg*>(&dialog) != nullptr) {
                ++m_replaceQuestions;
                if (!newName.empty())
                    SetControlText(&dialog, CReplaceFileDlg::kNewNameEdit,
                                   QString::fromStdString(newName));
                ClickControl(&dialog, replaceButton);
            } else {
                ADD_FAILURE() << "an unexpected dialog";
                dialog.reject();
            }
            return dialog.result();
        };
    }

    testing::CNginxPeer m_nginx;
    int m_questions = 0;
    int m_replaceQuestions = 0;
    std::vector<std::string> m_prompts;
};

TEST_F(QuestionDownloadTest, TheLoginDialogAndThenEachReplaceAnswerDecideTheFiles) {
    ASSERT_TRUE(Download(Person(CReplaceFileDlg::kCancelButton)));
    EXPECT_EQ(Local("data.bin"), kRemote);
    EXPECT_EQ(m_prompts, std::vector<std::string>{m_nginx.Url("")});
    EXPECT_EQ(m_replaceQuestions, 0);

    struct SCase {
        const char* name;
        int button;
        const char* newName;
        const char* data;    // data.bin afterwards
        const char* renamed; // renamed.bin afterwards
    };
    const SCase cases[] = {
        {"Skip", CReplaceFileDlg::kSkipButton, "", kLocal, "<none>"},
        {"Resume", CReplaceFileDlg::kResumeButton, "", "ABCDE56789", "<none>"},
        {"Rename to", CReplaceFileDlg::kRenameButton, "renamed.bin", kLocal, kRemote},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLocal(kLocal);
        fs::remove(m_folder / "dl" / "renamed.bin");
        m_replaceQuestions = 0;
        ASSERT_TRUE(Download(Person(c.button, c.newName)));
        EXPECT_EQ(m_replaceQuestions, 1);
        EXPECT_EQ(Local("data.bin"), c.data);
        EXPECT_EQ(Local("renamed.bin"), c.renamed);
    }
}

} // namespace
} // namespace tollaven
