// "Confirm File replace": the nine answers as the waiting worker gets them, the free numbered
// name it proposes, the rename button's rules, the resume buttons and the colour rule.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_instance.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/dialogs/question_test_support.h"
#include "ui/dialogs/replace_file_dlg.h"
#include "ui/dialogs/replace_file_parts.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CAskingWorker;
using testing::CTestBroker;

// The drawing tests compare pixels with these exact values, so a blended pixel at the edge of a
// letter matches neither of them.
const QColor kDarkRed(150, 0, 0);
const QColor kDarkGreen(0, 150, 0);

// Gives each test a real folder on disk, because the name the dialog proposes depends on which
// files already exist beside the questioned one.
class ReplaceFileDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the path, so the folder is emptied before use as well as afterwards.
        m_folder = fs::temp_directory_path() / ("tollaven-replace-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The temporary stream is destroyed at the end of its statement, so the one-byte file is
    // closed and on disk before the path is returned.
    std::string Touch(const std::string& name) {
        const fs::path path = m_folder / name;
        std::ofstream(path) << "x";
        return path.string();
    }
    // A question about "a.bin" in the test folder from a worker that may resume or not.
    std::unique_ptr<CAskingWorker> Ask(CRequestBroker& broker, int32_t resumeAllowed = 1,
                                       int64_t incomingSize = 2048, int64_t existingSize = 1024) {
        const CRequestDetail incoming("http://files.example.org/a.bin", 0, incomingSize,
                                      "2026-12-13 10:00:00", 0);
        // The file on disk holds one byte while the question says 1024. The size the dialog shows
        // therefore comes from the question and not from the disk.
        const CRequestDetail existing(Touch("a.bin"), 0, existingSize, "2026-12-01 09:00:00", 0);
        return std::make_unique<CAskingWorker>(broker, incoming, existing, resumeAllowed);
    }

    fs::path m_folder;
};

// Callers use the result without a null check, so pass only ids of push buttons that the dialog
// has.
QPushButton* Button(QWidget* dialog, int id) {
    return FindControl<QPushButton>(dialog, id);
}

// Each row is checked at both ends: what DoModal() returns and what the worker receives. Both are
// needed because end codes repeat: Replace and Replace All end with 1, while Skip, Cancel and Esc
// end with 2.
TEST_F(ReplaceFileDlgTest, EachAnswerReachesTheWorkerWithItsCode) {
    struct SCase {
        const char* name;
        int button; // 0: Esc
        int32_t answer;
        int endCode;
    };
    // Cancel and Esc give the worker kAnswerSkipAll, not kAnswerSkip, although the dialog ends
    // with the same code 2 as for Skip.
    const SCase cases[] = {
        {"Replace", CReplaceFileDlg::kReplaceButton, kAnswerReplace, 1},
        {"Skip", CReplaceFileDlg::kSkipButton, kAnswerSkip, 2},
        {"Replace All", CReplaceFileDlg::kReplaceAllButton, kAnswerReplaceAll, 1},
        {"Cancel", CReplaceFileDlg::kCancelButton, kAnswerSkipAll, 2},
        {"Esc", 0, kAnswerSkipAll, 2},
        {"Rename to", CReplaceFileDlg::kRenameButton, kAnswerRenameTo, 1168},
        {"Numerate", CReplaceFileDlg::kNumerateButton, kAnswerNumerate, 5},
        {"Numerate All", CReplaceFileDlg::kNumerateAllButton, kAnswerNumerateAll, 6},
        {"Resume", CReplaceFileDlg::kResumeButton, kAnswerResume, 7},
        {"Resume All", CReplaceFileDlg::kResumeAllButton, kAnswerResumeAll, 8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the worker and the dialog, which are both built on it, so that it is
        // destroyed after them.
        CTestBroker broker;
        auto worker = Ask(broker);
        CReplaceFileDlg dialog(broker);
        ASSERT_TRUE(dialog.TakePendingRequest());
        // Must exist before DoModal(), which does not return until the dialog ends; the script is
        // what ends it from inside.
        CScriptedModalRunner runner([&](QDialog& running) {
            // Typed for every row, so the answers other than Rename also show that they ignore the
            // name. The blanks around it must be gone from the path expected below: " b.bin "
            // becomes "b.bin".
            SetControlText(&running, CReplaceFileDlg::kNewNameEdit, QStringLiteral(" b.bin "));
            if (c.button == 0)
                QTest::keyClick(&running, Qt::Key_Escape);
            else
                EXPECT_TRUE(ClickControl(&running, c.button));
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), c.endCode);
        // The answer is read only after this wait, since the worker takes it up on its own and may
        // not be finished when DoModal() returns.
        ASSERT_TRUE(worker->WaitDone());
        EXPECT_EQ(worker->Answer(), c.answer);
        // Only a rename changes the existing file's path: the typed name beside it.
        const std::string path = (m_folder / (c.answer == kAnswerRenameTo ? "b.bin" : "a.bin"));
        EXPECT_EQ(worker->Existing().m_path, path);
    }
}

TEST_F(ReplaceFileDlgTest, ShowsBothFilesAndProposesTheFirstFreeNumberedName) {
    struct SCase {
        int taken; // "a(1).bin" up to "a(taken).bin" exist
        const char* proposed;
    };
    // The rows share one folder and files pile up in it, so the counts must ascend. With the row
    // for 3 first, the row for 0 would find a(1) to a(3) and be offered a(4).
    const SCase cases[] = {{0, "a(1).bin"}, {1, "a(2).bin"}, {2, "a(3).bin"}, {3, "a(4).bin"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.taken);
        // These files have to be there before the dialog takes the question and looks for a free
        // name. With two taken, a(1) and a(2) are passed over and a(3) is proposed.
        for (int n = 1; n <= c.taken; ++n)
            Touch("a(" + std::to_string(n) + ").bin");
        CTestBroker broker;
        auto worker = Ask(broker);
        CReplaceFileDlg dialog(broker);
        ASSERT_TRUE(dialog.TakePendingRequest());
        CScriptedModalRunner runner([&](QDialog& running) {
            auto* question = FindControl<QLabel>(&running, CReplaceFileDlg::kQuestionText);
            EXPECT_EQ(question->text(),
                      QStringLiteral("This folder already contains a file named 'a.bin'."));
            EXPECT_EQ(question->textFormat(), Qt::PlainText);
            EXPECT_EQ(GetControlText(FindControl(&running, CReplaceFileDlg::kExistingPath)),
                      QString::fromStdString((m_folder / "a.bin").string()));
            EXPECT_EQ(GetControlText(FindControl(&running, CReplaceFileDlg::kIncomingPath)),
                      QStringLiteral("http://files.example.org/a.bin"));
            EXPECT_EQ(GetControlText(FindControl(&running, CReplaceFileDlg::kNewNameEdit)),
                      QString::fromUtf8(c.proposed));
            ClickControl(&running, CReplaceFileDlg::kSkipButton);
            return running.result();
        });
        dialog.DoModal();
        // Read after the dialog has ended: the dialog object still holds its lines then. 1024
        // bytes give 1.00 KB, and the time text from the question appears unchanged.
        EXPECT_EQ(dialog.GetExistingLine(),
                  "Size: 1.00 KB (1,024 Bytes), Time modified: 2026-12-01 09:00:00");
        EXPECT_EQ(dialog.GetIncomingLine(),
                  "Size: 2.00 KB (2,048 Bytes), Time modified: 2026-12-13 10:00:00");
        ASSERT_TRUE(worker->WaitDone());
    }
}

// Follows the rename button through the states of its field: proposed name, blanks only, one typed
// letter, and focus.
TEST_F(ReplaceFileDlgTest, RenameNeedsANameAndBecomesTheDefaultInItsField) {
    CTestBroker broker;
    auto worker = Ask(broker);
    CReplaceFileDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([&](QDialog& running) {
        QPushButton* rename = Button(&running, CReplaceFileDlg::kRenameButton);
        auto* name = FindControl<QLineEdit>(&running, CReplaceFileDlg::kNewNameEdit);
        // Enabled from the start, because the field already holds the proposed name.
        EXPECT_TRUE(rename->isEnabled());
        EXPECT_TRUE(Button(&running, CReplaceFileDlg::kReplaceButton)->isDefault());
        // Three blanks count as no name, which agrees with the trimming of a typed name when the
        // rename is answered.
        name->setText(QStringLiteral("   "));
        EXPECT_FALSE(rename->isEnabled());
        name->clear();
        // A real key press, so the button is shown to react to typing and not just to a text set
        // by the program. One letter is enough.
        QTest::keyClick(name, Qt::Key_C);
        EXPECT_TRUE(rename->isEnabled());
        // Sent straight to the field, so the test does not depend on the desktop making the window
        // active and granting real focus.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(name, &focusIn);
        EXPECT_TRUE(rename->isDefault());
        // The default mark has to move, not be added: in a Qt dialog Enter presses the default
        // button, and in this field that should rename instead of replace.
        EXPECT_FALSE(Button(&running, CReplaceFileDlg::kReplaceButton)->isDefault());
        ClickControl(&running, CReplaceFileDlg::kSkipButton);
        return running.result();
    });
    dialog.DoModal();
    ASSERT_TRUE(worker->WaitDone());
}

TEST_F(ReplaceFileDlgTest, ResumeButtonsOnlyWhenTheWorkerCanResume) {
    // Values on both sides of the limit: 1 and 2 show the two buttons, 0 and -1 hide them, so
    // anything above zero means that resuming is possible.
    for (int32_t resumeAllowed : {-1, 0, 1, 2}) {
        SCOPED_TRACE(resumeAllowed);
        CTestBroker broker;
        auto worker = Ask(broker, resumeAllowed);
        CReplaceFileDlg dialog(broker);
        ASSERT_TRUE(dialog.TakePendingRequest());
        CScriptedModalRunner runner([&](QDialog& running) {
            // isHidden() tells whether the button itself was hidden. isVisible() would also be
            // false for a button whose dialog is not on screen.
            for (int id : {CReplaceFileDlg::kResumeButton, CReplaceFileDlg::kResumeAllButton})
                EXPECT_EQ(Button(&running, id)->isHidden(), resumeAllowed <= 0);
            ClickControl(&running, CReplaceFileDlg::kSkipButton);
            return running.result();
        });
        dialog.DoModal();
        ASSERT_TRUE(worker->WaitDone());
    }
}

// The lines compare as texts: "Size: 9..." sorts after "Size: 10...", whatever the numbers.
TEST(ReplaceFileParts, TheColourFollowsTheTextOrderOfTheLines) {
    struct SCase {
        const char* existing;
        const char* incoming;
        QColor color;
    };
    // Dark red means the existing line sorts before the incoming one; equal lines are green.
    // "Size: 10" against "Size: 9" is decided at '1' before '9', hence red. In the last row the
    // byte C3 must rank above '?'; compared as a negative char it would turn the result green.
    const SCase cases[] = {
        {"Size: 1 KB, Time modified: a", "Size: 2 KB, Time modified: a", kDarkRed},
        {"Size: 2 KB, Time modified: a", "Size: 1 KB, Time modified: a", kDarkGreen},
        {"Size: 10 KB, Time modified: a", "Size: 9 KB, Time modified: a", kDarkRed},
        {"Size: 1 KB, Time modified: a", "Size: 1 KB, Time modified: a", kDarkGreen},
        {"Size: ?, Time modified: ?", "Size: \xC3\xA9", kDarkRed},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PickDescriptionColor(c.existing, c.incoming), c.color) << c.incoming;
}

TEST_F(ReplaceFileDlgTest, TheDescriptionLinesAreDrawnBoldInTheChosenColour) {
    CTestBroker broker;
    // The incoming size comes first: 9 KB incoming against 10 KB existing. As text "10" sorts
    // before "9", so both lines are dark red; a comparison of the numbers would have made them
    // green.
    auto worker = Ask(broker, 1, 9 * 1024, 10 * 1024);
    CReplaceFileDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([&](QDialog& running) {
        // Sized and shown first, so that the layout has given the lines their room before they are
        // grabbed.
        running.resize(running.sizeHint());
        running.show();
        for (int id : {CReplaceFileDlg::kExistingLine, CReplaceFileDlg::kIncomingLine}) {
            auto* line = dynamic_cast<CDescriptionLine*>(FindControl(&running, id));
            // An ASSERT macro returns without a value and would not compile in a lambda that
            // returns one. Going on also makes sure that the click ending the dialog is reached.
            if (line == nullptr) {
                ADD_FAILURE() << "no description line " << id;
                continue;
            }
            EXPECT_EQ(line->GetColor(), kDarkRed);
            const QImage picture = line->grab().toImage();
            // One pixel of the exact colour is enough, since most letter edges are blended with
            // the background. The absence of green shows that both lines share one colour.
            bool red = false;
            bool green = false;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    red = red || picture.pixelColor(x, y) == kDarkRed;
                    green = green || picture.pixelColor(x, y) == kDarkGreen;
                }
            }
            EXPECT_TRUE(red);
            EXPECT_FALSE(green);
        }
        ClickControl(&running, CReplaceFileDlg::kSkipButton);
        return running.result();
    });
    dialog.DoModal();
    ASSERT_TRUE(worker->WaitDone());
}

// On a dark desktop the same hue is drawn brighter, so that the line stays readable.
TEST(ReplaceFileParts, ADarkBackgroundBrightensTheLine) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        CDescriptionLine line;
        if (dark)
            line.setPalette(DarkTestPalette());
        line.SetText(QStringLiteral("Size: 9 KB, Time modified: ?"));
        line.SetColor(kDarkGreen);
        line.resize(line.sizeHint());
        const QImage picture = line.grab().toImage();
        // lighter(170) raises the brightness to 170 percent and keeps the hue: 150 * 1.7 = 255, so
        // the line is expected in (0, 255, 0) on the dark palette.
        const QColor drawn = dark ? kDarkGreen.lighter(170) : kDarkGreen;
        bool found = false;
        for (int y = 0; y < picture.height() && !found; ++y)
            for (int x = 0; x < picture.width() && !found; ++x)
                found = picture.pixelColor(x, y) == drawn;
        EXPECT_TRUE(found) << drawn.name().toStdString();
    }
}

TEST_F(ReplaceFileDlgTest, ANameFromTheServerIsShownAsPlainText) {
    CTestBroker broker;
    // A size of -1 is shown as "?", as the existing line checked at the end proves. The address
    // carries both markup and a line break.
    const CRequestDetail incoming("http://h/<b>x</b>\r\n.bin", 0, -1, "?", 0);
    const CRequestDetail existing(Touch("<b>bold<i>.bin"), 0, -1, "?", 0);
    CAskingWorker worker(broker, incoming, existing, 0);
    CReplaceFileDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    CScriptedModalRunner runner([&](QDialog& running) {
        auto* question = FindControl<QLabel>(&running, CReplaceFileDlg::kQuestionText);
        // A QLabel left to detect the format itself could take the tags in this name for markup
        // and hide them from the user.
        EXPECT_EQ(question->textFormat(), Qt::PlainText);
        EXPECT_TRUE(question->text().contains(QStringLiteral("named '<b>bold<i>.bin'.")));
        const QString shown = GetControlText(FindControl(&running, CReplaceFileDlg::kIncomingPath));
        // The line break must not reach the screen, whereas the tags stay readable as typed. What
        // stands in place of the break is left open.
        EXPECT_FALSE(shown.contains(QChar('\r')) || shown.contains(QChar('\n')))
            << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("http://h/<b>x</b>")));
        ClickControl(&running, CReplaceFileDlg::kSkipButton);
        return running.result();
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.GetExistingLine(), "Size: ?, Time modified: ?");
    ASSERT_TRUE(worker.WaitDone());
}

// A running dialog whose question is withdrawn moves on to the next one: paths, proposed name and
// resume buttons are replaced, and the answer given then goes to the second worker.
TEST_F(ReplaceFileDlgTest, FollowsANewerQuestionOfItsKind) {
    CTestBroker broker;
    auto first = Ask(broker);
    CReplaceFileDlg dialog(broker);
    ASSERT_TRUE(dialog.TakePendingRequest());
    const CRequestDetail incoming("http://h/c.txt", 0, 5, "t", 0);
    const CRequestDetail existing(Touch("c.txt"), 0, 3, "t", 0);
    // Lives outside the script because its answer is read after DoModal() has returned.
    std::unique_ptr<CAskingWorker> second;
    CScriptedModalRunner runner([&](QDialog& running) {
        second = std::make_unique<CAskingWorker>(broker, incoming, existing, 0);
        // The second question is put before the first is cancelled, so another one is already
        // waiting when the dialog looks for its next.
        broker.CancelRequest(first->Number());
        EXPECT_TRUE(first->WaitDone());
        // A posted message is handled only when events are processed, so ProcessEvents() has to
        // come before the controls are read.
        PostMessage(dialog.GetHandle(), kUserRequestNotice, 0, 0);
        ProcessEvents();
        EXPECT_EQ(GetControlText(FindControl(&running, CReplaceFileDlg::kIncomingPath)),
                  QStringLiteral("http://h/c.txt"));
        EXPECT_EQ(GetControlText(FindControl(&running, CReplaceFileDlg::kNewNameEdit)),
                  QStringLiteral("c(1).txt"));
        // The first worker could resume and this one cannot, so buttons that were showing have to
        // disappear.
        EXPECT_TRUE(Button(&running, CReplaceFileDlg::kResumeButton)->isHidden());
        ClickControl(&running, CReplaceFileDlg::kNumerateButton);
        return running.result();
    });
    EXPECT_EQ(dialog.DoModal(), CReplaceFileDlg::kNumerateButton);
    ASSERT_TRUE(second->WaitDone());
    EXPECT_EQ(second->Answer(), kAnswerNumerate);
    EXPECT_EQ(first->Answer(), kAnswerSkip); // cancelled: nobody answered it
}

} // namespace
} // namespace tollaven
