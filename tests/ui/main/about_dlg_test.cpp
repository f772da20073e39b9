// The About box: its texts in the controls the box addresses by id, shown as plain text.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "platform/window/control_id.h"
#include "res/resource_ids.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/main/about_dlg.h"

namespace tollaven {
namespace {

// Two texts must match in full; of the legal notice only a part is compared, so its other wording
// can change without breaking the test.
TEST(AboutDlg, ShowsVersionDescriptionAndNotice) {
    CAboutDlg dialog;
    struct SCase {
        uint32_t id;
        QString text;
    };
    const SCase cases[] = {
        {kControlAboutVersion, QStringLiteral("Tollaven 1.4\n    (Build 41123 Nov 23 2004)")},
        {kControlAboutDescription,
         QStringLiteral("Tollaven - image, file, web page and site download program.")},
    };
    for (const SCase& test : cases) {
        auto* label = FindControl<QLabel>(&dialog, static_cast<int>(test.id));
        ASSERT_NE(label, nullptr) << test.id;
        EXPECT_EQ(label->text(), test.text);
        // Plain text keeps the line break and the indent of the version text, which rich text
        // would collapse into single spaces.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    auto* legal = FindControl<QLabel>(&dialog, static_cast<int>(kControlAboutLegal));
    ASSERT_NE(legal, nullptr);
    EXPECT_TRUE(legal->text().contains(QStringLiteral("KARSENT Software")));
    EXPECT_EQ(GetControlId(&dialog), static_cast<int>(kDialogAbout));
}

TEST(AboutDlg, OkEndsIt) {
    // The runner must exist before DoModal, whose dialog it hands to this script. A new QDialog's
    // result is 0, which is Rejected, so Accepted can only come from the click on control 1.
    CScriptedModalRunner runner([](QDialog& dialog) {
        EXPECT_TRUE(ClickControl(&dialog, 1));
        return dialog.result();
    });
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
}

} // namespace
} // namespace tollaven
