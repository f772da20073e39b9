// Modal runs on the modal stack, message boxes and the file dialogs.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/window/file_dialogs.h"
#include "platform/window/frame_window.h"
#include "platform/window/message_boxes.h"
#include "platform/window/modal_stack.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "ui_test_dialog.h"

namespace tollaven {
namespace {

// The script is entered twice before it returns once: the run of outer starts inner from within.
// It notes the top dialog on each entry and once more after the inner run, which gives outer,
// inner, outer. The value the script returns is what RunModalDialog hands back, 7 for inner and 3
// for outer.
TEST(ModalStack, DialogIsOnTopWhileItRunsAndNestedRunsUnwindInOrder) {
    CFrameWindow frame(TestLoader());
    // Pushed by hand as the bottom entry, so the checks around the runs can tell that a run leaves
    // the stack as it found it.
    PushModalDialog(&frame);
    QDialog outer(&frame);
    QDialog inner(&outer);
    std::vector<QWidget*> tops;
    CScriptedModalRunner runner([&](QDialog& dialog) {
        tops.push_back(GetTopModalDialog());
        if (&dialog == &outer) {
            // Enters this same lambda with inner, which skips the branch and returns 7.
            EXPECT_EQ(RunModalDialog(inner), 7);
            tops.push_back(GetTopModalDialog());
            return 3;
        }
        return 7;
    });
    EXPECT_EQ(GetTopModalDialog(), &frame);
    EXPECT_EQ(RunModalDialog(outer), 3);
    EXPECT_EQ(tops, (std::vector<QWidget*>{&outer, &inner, &outer}));
    EXPECT_EQ(GetTopModalDialog(), &frame);
    PopModalDialog(&frame);
    EXPECT_EQ(GetTopModalDialog(), nullptr);
}

// The upper window is destroyed while it is still pushed. The stack must then give the one below,
// not a dangling pointer.
TEST(ModalStack, AWindowDestroyedWithoutAPopDropsOut) {
    auto frame = std::make_unique<QWidget>();
    QWidget below;
    PushModalDialog(&below);
    PushModalDialog(frame.get());
    frame.reset();
    EXPECT_EQ(GetTopModalDialog(), &below);
    PopModalDialog(&below);
    EXPECT_EQ(GetTopModalDialog(), nullptr);
}

// The click on control 1168 reaches replaceAll, whose handler calls done(1168). That sets the
// result the script returns, so a code other than Accepted or Rejected comes back whole.
TEST(ModalStack, ScriptedRunnerSetsControlsByIdAndEndsWithAnyCode) {
    QDialog dialog;
    Ui::TestDialog form;
    form.setupUi(&dialog);
    // done() stores the code that result() reads. Without this connection the click would leave
    // the result at 0.
    QObject::connect(form.replaceAll, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.done(1168); });
    CScriptedModalRunner runner([](QDialog& running) {
        EXPECT_TRUE(SetControlText(&running, 1005, QStringLiteral("ftp://mirror.example/")));
        EXPECT_TRUE(ClickControl(&running, 1168));
        // An id that no control carries gives false and leaves the result set by the click before
        // it.
        EXPECT_FALSE(ClickControl(&running, 4242));
        return running.result();
    });
    EXPECT_EQ(RunModalDialog(dialog), 1168);
    EXPECT_EQ(form.address->text(), QStringLiteral("ftp://mirror.example/"));
}

// A box closed without a choice still needs an answer, and it depends on the type: OK for a plain
// box, Cancel where there is a Cancel button, No for a Yes/No box.
TEST(MessageBoxes, AnswersKeepTheirNumbers) {
    struct SCase {
        uint32_t type;
        QMessageBox::StandardButton click; // NoButton: closed without a choice
        int answer;
    };
    const SCase cases[] = {
        {kMessageBoxOk, QMessageBox::Ok, kAnswerOk},
        {kMessageBoxOk, QMessageBox::NoButton, kAnswerOk},
        {kMessageBoxOkCancel | kMessageBoxIconWarning, QMessageBox::Cancel, kAnswerCancel},
        {kMessageBoxOkCancel, QMessageBox::NoButton, kAnswerCancel},
        {kMessageBoxYesNo | kMessageBoxIconQuestion, QMessageBox::Yes, kAnswerYes},
        {kMessageBoxYesNo, QMessageBox::No, kAnswerNo},
        {kMessageBoxYesNo, QMessageBox::NoButton, kAnswerNo},
        {kMessageBoxYesNoCancel, QMessageBox::No, kAnswerNo},
        {kMessageBoxYesNoCancel, QMessageBox::NoButton, kAnswerCancel},
    };
    for (const SCase& test : cases) {
        // Fresh for each case, so the text of an earlier box cannot satisfy the check below.
        QString shownText;
        CScriptedModalRunner runner([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            shownText = box.text();
            EXPECT_EQ(GetTopModalDialog(), &box);
            // For NoButton there is no button to fetch, and button() would return null. The box
            // then keeps the result it has, which Show must turn into the answer for its type.
            if (test.click != QMessageBox::NoButton) {
                box.button(test.click)->click();
            }
            return box.result();
        });
        EXPECT_EQ(MessageBoxes().Show(nullptr, "Empty URL.", "Tollaven", test.type), test.answer)
            << test.type << " " << test.click;
        EXPECT_EQ(shownText, QStringLiteral("Empty URL."));
    }
}

// Code under test asks through MessageBoxes() and FileDialogs(); the fakes answer while they
// live and the Qt ones come back after.
TEST(ServiceFakes, AnswerAndRecordWhileTheyLive) {
    {
        CFakeMessageBoxes boxes;
        boxes.QueueAnswer(kAnswerNo);
        // Takes the one queued answer. The next question finds the queue empty and gets kAnswerOk.
        EXPECT_EQ(MessageBoxes().Show(nullptr, "Replace?", "Tollaven", kMessageBoxYesNo),
                  kAnswerNo);
        EXPECT_EQ(MessageBoxes().Show(nullptr, "Done.", "Tollaven", kMessageBoxOk), kAnswerOk);
        // Stops here on a wrong count, since the checks below index into the list.
        ASSERT_EQ(boxes.Asked().size(), 2u);
        EXPECT_EQ(boxes.Asked()[0].text, "Replace?");
        EXPECT_EQ(boxes.Asked()[0].type, kMessageBoxYesNo);

        CFakeFileDialogs dialogs;
        dialogs.QueueAnswer("/tmp/queue.tvn");
        SFileDialogRequest request;
        request.defaultExtension = "tvn";
        EXPECT_EQ(FileDialogs().GetSaveFileName(request), "/tmp/queue.tvn");
        // With no answer queued the request comes back empty, as from a cancelled dialog, but it
        // is still recorded.
        EXPECT_FALSE(FileDialogs().GetOpenFileName(request).has_value());
        ASSERT_EQ(dialogs.Asked().size(), 2u);
        EXPECT_TRUE(dialogs.Asked()[0].save);
        EXPECT_EQ(dialogs.Asked()[1].request.defaultExtension, "tvn");
    }
    // The fakes ended with the block, so the accessors must give the Qt services again.
    EXPECT_NE(dynamic_cast<CQtMessageBoxes*>(&MessageBoxes()), nullptr);
    EXPECT_NE(dynamic_cast<CQtFileDialogs*>(&FileDialogs()), nullptr);
}

// The filter text is pairs of description and patterns, split by bars. "Pictures|*.png;*.gif||"
// becomes "Pictures (*.png *.gif)": semicolons turn into spaces and the patterns go in
// parentheses, without doubling those a description already has. Only a whole "*.*" pattern
// becomes "*", so "*.*.bak" stays. A description with no patterns gives no filter.
TEST(FileDialogs, FiltersBecomeQtNameFilters) {
    struct SCase {
        std::string filter;
        QStringList expected;
    };
    const SCase cases[] = {
        // "*.*" is every file, a name without a dot too.
        {"Queue files (*.tvn)|*.tvn|All files (*.*)|*.*||",
         {"Queue files (*.tvn)", "All files (*)"}},
        {"Pictures|*.png;*.gif||", {"Pictures (*.png *.gif)"}},
        {"Pages and the rest|*.htm; *.*||", {"Pages and the rest (*.htm *)"}},
        {"Dotted names|*.*.bak||", {"Dotted names (*.*.bak)"}},
        {"", {}},
        {"Dangling|", {}},
    };
    for (const SCase& test : cases) {
        // Joined, so that a failure prints the texts.
        EXPECT_EQ(NameFiltersOf(test.filter).join(u'|').toStdString(),
                  test.expected.join(u'|').toStdString())
            << test.filter;
    }
}

// One real dialog run, offscreen, ended by a timer as a person would end it.
TEST(FileDialogs, QtSaveDialogEndsByATimerWithTheDefaultExtension) {
    const std::filesystem::path folder =
        std::filesystem::path(qEnvironmentVariable("HOME").toStdString()) / "save-dialog";
    std::filesystem::create_directories(folder);
    SFileDialogRequest request;
    request.title = "Save Queue";
    request.filter = "Queue files (*.tvn)|*.tvn||";
    request.startFolder = folder.string();
    request.proposedName = "TransferQueue";
    // The proposed name has no extension, so this one is added: TransferQueue becomes
    // TransferQueue.tvn.
    request.defaultExtension = "tvn";
    bool seen = false;
    // Set before GetSaveFileName because that call blocks; the shot fires inside the dialog's own
    // event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Reached only when the dialog was found, which the check after the call relies on.
        seen = true;
        EXPECT_EQ(GetTopModalDialog(), dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Queue"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Queue files (*.tvn)"});
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    CQtFileDialogs dialogs(false);
    const std::optional<std::string> chosen = dialogs.GetSaveFileName(request);
    EXPECT_TRUE(seen);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (folder / "TransferQueue.tvn").string());
}

// What the dialog lists in its folder, once it has read the folder.
QStringList ListedNames(QFileDialog& dialog) {
    // The object name Qt's own file dialog gives its list. Where no such child exists the result
    // is empty.
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    if (view == nullptr) {
        return names;
    }
    // Rows are counted below the root index, which is the folder shown; the model itself reaches
    // beyond that folder.
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
    }
    return names;
}

// One folder is seen through two filters: the first lists notes.txt alone, the last must add
// README, which has no dot.
TEST(FileDialogs, AllFilesListsNamesWithoutADot) {
    const std::filesystem::path folder =
        std::filesystem::path(qEnvironmentVariable("HOME").toStdString()) / "open-dialog";
    std::filesystem::create_directories(folder);
    for (const char* name : {"README", "notes.txt"}) {
        // The temporary stream closes at the end of the statement, so the file is written before
        // the dialog reads the folder.
        std::ofstream(folder / name) << "text";
    }
    SFileDialogRequest request;
    request.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
    request.startFolder = folder.string();
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The text files' filter first: once the folder is read, it shows notes.txt alone.
        EXPECT_TRUE(WaitFor([&] { return ListedNames(*dialog) == QStringList{"notes.txt"}; }));
        // Taken from the dialog's own list because the text there is the converted one, "All files
        // (*)", not the one in the request.
        dialog->selectNameFilter(dialog->nameFilters().last());
        // The model filters again on its next pass.
        WaitFor([&] { return ListedNames(*dialog).size() == 2; });
        // Copied out before the dialog is rejected, as the list view is not there to ask
        // afterwards.
        listed = ListedNames(*dialog);
        QMetaObject::invokeMethod(dialog, "reject");
    });
    CQtFileDialogs dialogs(false);
    EXPECT_FALSE(dialogs.GetOpenFileName(request).has_value());
    // The view's order does not matter here. The sort is case-sensitive, which puts README before
    // notes.txt.
    listed.sort();
    EXPECT_EQ(listed.join(u' ').toStdString(), "README notes.txt");
}

TEST(FileDialogs, CancelGivesNothing) {
    CScriptedModalRunner runner([](QDialog&) { return QDialog::Rejected; });
    CQtFileDialogs dialogs(false);
    EXPECT_FALSE(dialogs.GetOpenFileName({}).has_value());
    // One entry, holding the class name, shows that a single dialog was run and that it was a file
    // dialog.
    EXPECT_EQ(runner.Runs(), std::vector<QString>{"QFileDialog"});
}

} // namespace
} // namespace tollaven
