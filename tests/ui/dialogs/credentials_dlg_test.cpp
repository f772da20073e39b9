// "Prompt": the login question of a worker blocked in the request broker, answered, cancelled,
// followed to a newer question or closed when nothing waits any more.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "app/app_instance.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/dialogs/question_test_support.h"
#include "ui/dialogs/credentials_dlg.h"

namespace tollaven {
namespace {

using testing::CAskingWorker;
using testing::CTestBroker;

constexpr int kOk = 1;
constexpr int kCancel = 2;

QLineEdit* Field(QWidget* dialog, int id) {
    return FindControl<QLineEdit>(dialog, id);
}

TEST(CredentialsDlg, IsTheUserAndTheHiddenPasswordUnderThePrompt) {
    CTestBroker broker;
    CAskingWorker worker(broker, "http://files.example.org", "alice", "old");
    CCredentialsDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([](QDialog& running) {
        EXPECT_EQ(running.windowTitle(), QStringLiteral("http://files.example.org"));
        EXPECT_EQ(Field(&running, CCredentialsDlg::kUserEdit)->text(), QStringLiteral("alice"));
        QLineEdit* password = Field(&running, CCredentialsDlg::kPasswordEdit);
        EXPECT_EQ(password->text(), QStringLiteral("old"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(ClickControl(&running, kCancel));
        return running.result();
    });
    dialog.DoModal();
    ASSERT_TRUE(worker.WaitDone());
}

TEST(CredentialsDlg, FocusGoesToTheUserWhenItIsEmptyElseToThePassword) {
    struct SCase {
        const char* user;
        int focused;
    };
    const SCase cases[] = {{"", CCredentialsDlg::kUserEdit},
                           {"alice", CCredentialsDlg::kPasswordEdit}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.user);
        CTestBroker broker;
        CAskingWorker worker(broker, "http://h", c.user);
        CCredentialsDlg dialog(broker);
        ASSERT_TRUE(dialog.TakePendingRequest());
        CScriptedModalRunner runner([&](QDialog& running) {
            EXPECT_EQ(running.focusWidget(), FindControl(&running, c.focused));
            EXPECT_TRUE(ClickControl(&running, kCancel));
            return running.result();
        });
        dialog.DoModal();
        ASSERT_TRUE(worker.WaitDone());
    }
}

TEST(CredentialsDlg, OkWakesTheWaitingWorkerWithWhatWasTyped) {
    CTestBroker broker;
    CAskingWorker worker(broker, "http://h", "");
    CCredentialsDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([](QDialog& running) {
        SetControlText(&running, CCredentialsDlg::kUserEdit, QStringLiteral("bob"));
        SetControlText(&running, CCredentialsDlg::kPasswordEdit, QStringLiteral("pa ss:w<b>"));
        EXPECT_TRUE(ClickControl(&running, kOk));
        return running.result();
    });
    EXPECT_EQ(dialog.DoModal(), kOk);
    ASSERT_TRUE(worker.WaitDone());
    EXPECT_TRUE(worker.Answered());
    EXPECT_EQ(worker.UserName(), "bob");
    EXPECT_EQ(worker.Password(), "pa ss:w<b>");
}

TEST(CredentialsDlg, CancelEscAndTheCloseBoxAnswerCancelled) {
    struct SCase {
        const char* name;
        void (*end)(QDialog& dialog);
    };
    const SCase cases[] = {
        {"Cancel", [](QDialog& dialog) { ClickControl(&dialog, kCancel); }},
        {"Esc", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close box",
         [](QDialog& dialog) {
             // Only a shown dialog has a close box.
             dialog.show();
             QCloseEvent close;
             QApplication::sendEvent(&dialog, &close);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBroker broker;
        CAskingWorker worker(broker, "http://h", "alice");
        CCredentialsDlg dialog(broker);
        ASSERT_TRUE(dialog.TakePendingRequest());
        CScriptedModalRunner runner([&](QDialog& running) {
            SetControlText(&running, CCredentialsDlg::kPasswordEdit, QStringLiteral("typed"));
            c.end(running);
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), kCancel);
        ASSERT_TRUE(worker.WaitDone());
        EXPECT_FALSE(worker.Answered());
        EXPECT_EQ(worker.Password(), "");
    }
}

// The notice while the dialog is open: the same question changes nothing, a newer one takes
// the place of one whose worker gave up, and nothing pending closes the dialog.
TEST(CredentialsDlg, FollowsANewerQuestionAndClosesWhenNoneWaits) {
    CTestBroker broker;
    CAskingWorker first(broker, "http://first.example", "ann");
    CCredentialsDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    std::unique_ptr<CAskingWorker> second;
    CScriptedModalRunner runner([&](QDialog& running) {
        auto notice = [&] {
            PostMessage(dialog.GetHandle(), kUserRequestNotice, 0, 0);
            ProcessEvents();
        };
        second = std::make_unique<CAskingWorker>(broker, "http://second.example", "ben");
        notice();
        EXPECT_EQ(running.windowTitle(), QStringLiteral("http://first.example"));
        EXPECT_EQ(dialog.GetRequest().m_number, first.Number());

        // The first worker's session closed: its question is cancelled behind the dialog.
        broker.CancelRequest(first.Number());
        EXPECT_TRUE(first.WaitDone());
        notice();
        EXPECT_EQ(running.windowTitle(), QStringLiteral("http://second.example"));
        EXPECT_EQ(Field(&running, CCredentialsDlg::kUserEdit)->text(), QStringLiteral("ben"));
        EXPECT_EQ(dialog.GetRequest().m_number, second->Number());
        EXPECT_EQ(running.result(), 0); // still open

        broker.CancelRequest(second->Number());
        EXPECT_TRUE(second->WaitDone());
        notice();
        return running.result();
    });
    EXPECT_EQ(dialog.DoModal(), kCancel);
    EXPECT_FALSE(first.Answered());
    EXPECT_FALSE(second->Answered());
}

// The frame closing ends an open question without an answer: its worker is let go at once
// rather than after its time-out.
TEST(CredentialsDlg, AForcedEndCancelsTheQuestion) {
    CTestBroker broker;
    CAskingWorker worker(broker, "http://h", "alice");
    CCredentialsDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([&](QDialog& running) {
        running.done(kCancel);
        return running.result();
    });
    EXPECT_EQ(dialog.DoModal(), kCancel);
    ASSERT_TRUE(worker.WaitDone());
    EXPECT_FALSE(worker.Answered());
}

// Through the frame's notice: one question a notice, each answered by its own dialog.
TEST(CredentialsDlg, TheFrameAnswersEachWorkerInTurn) {
    CRequestBroker broker(50, 120000);
    testing::CQuestionFrame frame(broker);
    int runs = 0;
    CScriptedModalRunner runner([&](QDialog& running) {
        ++runs;
        const std::string user = "user" + std::to_string(runs);
        SetControlText(&running, CCredentialsDlg::kUserEdit, QString::fromStdString(user));
        SetControlText(&running, CCredentialsDlg::kPasswordEdit, QStringLiteral("secret"));
        ClickControl(&running, kOk);
        return running.result();
    });
    CAskingWorker first(broker, "http://h", "");
    CAskingWorker second(broker, "http://h", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.IsDone() && second.IsDone(); }, 30000));
    EXPECT_EQ(frame.Questions(), 2);
    EXPECT_TRUE(first.Answered());
    EXPECT_TRUE(second.Answered());
    EXPECT_NE(first.UserName(), second.UserName());
    EXPECT_EQ(first.Password(), "secret");
}

} // namespace
} // namespace tollaven
