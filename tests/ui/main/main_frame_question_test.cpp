// Workers' questions reach the main frame as notices and are answered one at a time: a
// question of the other kind that arrives while one is open gets its dialog when that one
// ends, and closing the window with a question open cancels it at once and then closes.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTimer>

#include "app/app_instance.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/dialogs/question_test_support.h"
#include "tests/ui/main/frame_test_support.h"
#include "ui/dialogs/credentials_dlg.h"
#include "ui/dialogs/replace_file_dlg.h"

namespace tollaven {
namespace {

using testing::CAskingWorker;

// The broker's notices go to the frame, as the program's notifier posts them.
class CFrameNotices : public IRequestOwner {
public:
    explicit CFrameNotices(WindowHandle frame) : m_frame(frame) {}
    bool NotifyRequestsChanged() override {
        PostMessage(m_frame, kUserRequestNotice, 0, 0);
        return true;
    }

private:
    WindowHandle m_frame;
};

class MainFrameQuestions : public ::testing::Test {
protected:
    MainFrameQuestions() : m_test(Services()) {}
    void SetUp() override {
        ASSERT_TRUE(m_test.Frame().Create());
        m_notices = std::make_unique<CFrameNotices>(m_test.Frame().GetHandle());
        m_broker.SetCallback(m_notices.get());
        m_test.Frame().show();
    }
    void TearDown() override { m_broker.SetCallback(nullptr); }
    SMainFrameServices Services() {
        SMainFrameServices services;
        services.broker = &m_broker;
        return services;
    }

    testing::CTestBroker m_broker;
    testing::CTestFrame m_test;
    std::unique_ptr<CFrameNotices> m_notices;
};

TEST_F(MainFrameQuestions, AReplaceQuestionWaitingBehindALoginIsAnsweredAfterIt) {
    std::unique_ptr<CAskingWorker> replace;
    std::vector<std::string> order;
    CScriptedModalRunner runner([&](QDialog& dialog) {
        if (dynamic_cast<CCredentialsDlg*>(&dialog) != nullptr) {
            order.push_back("login");
            // The second question comes while the first is open; its notice reaches the open
            // dialog, which follows only logins.
            CRequestDetail incoming;
            incoming.m_path = "/tmp/incoming.bin";
            CRequestDetail existing;
            existing.m_path = "/tmp/existing.bin";
            replace = std::make_unique<CAskingWorker>(m_broker, incoming, existing, 0);
            ProcessEvents();
            SetControlText(&dialog, CCredentialsDlg::kUserEdit, QStringLiteral("alice"));
            SetControlText(&dialog, CCredentialsDlg::kPasswordEdit, QStringLiteral("Secret1"));
            ClickControl(&dialog, kEndOk);
        } else if (dynamic_cast<CReplaceFileDlg*>(&dialog) != nullptr) {
            order.push_back("replace");
            ClickControl(&dialog, CReplaceFileDlg::kReplaceButton);
        }
        return dialog.result();
    });
    CAskingWorker login(m_broker, "Login to 127.0.0.1", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.IsDone(); }, 10000));
    EXPECT_TRUE(login.Answered());
    EXPECT_EQ(login.UserName(), "alice");
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replace->IsDone(); }, 10000));
    EXPECT_EQ(order, (std::vector<std::string>{"login", "replace"}));
    EXPECT_EQ(m_test.Frame().GetOpenQuestion(), nullptr);
}

TEST_F(MainFrameQuestions, ClosingWithAQuestionOpenCancelsItAndCloses) {
    // The real modal loop: the close arrives while the dialog runs.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (m_test.Frame().GetOpenQuestion() != nullptr) {
            watcher.stop();
            m_test.Frame().close();
        }
    });
    watcher.start();
    CAskingWorker login(m_broker, "Login to 127.0.0.1", "bob");
    // Released by the cancel, long before the broker's time-out of two minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.IsDone(); }, 10000));
    EXPECT_FALSE(login.Answered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_test.Frame().isVisible(); }, 5000));
    EXPECT_EQ(m_test.View().Destroyed(), 1);
}

TEST_F(MainFrameQuestions, ANoticeWithNothingPendingDoesNothing) {
    CScriptedModalRunner runner([](QDialog&) { return int(kEndCancel); });
    SendMessage(m_test.Frame().GetHandle(), kUserRequestNotice, 0, 0);
    EXPECT_TRUE(runner.Runs().empty());
}

} // namespace
} // namespace tollaven
