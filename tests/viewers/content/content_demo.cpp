// Three content panes side by side, for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/viewers/viewers_tests --child
//   content_demo
// Left: this program's make-fixtures script as text. Middle: a picture fitted into its pane.
// Right: an animation at full size, playing.

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "viewers/content/text_image_view.h"

namespace {

std::string DataPath(const char* name) {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/viewers/content/data/" + name;
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(content_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    QWidget top;
    top.setWindowTitle(QStringLiteral("Content panes"));
    auto* layout = new QHBoxLayout(&top);

    auto* text = new CTextImageView;
    auto* fitted = new CTextImageView;
    auto* animated = new CTextImageView;
    for (CTextImageView* pane : {text, fitted, animated})
        layout->addWidget(pane);
    top.resize(900, 300);
    top.show();
    text->LoadTextFile(DataPath("make_fixtures.sh"), true);
    fitted->LoadImageFile(DataPath("wide.png"), 0);
    fitted->FitImageToBounds();
    animated->LoadImageFile(DataPath("timed.gif"), 0);
    for (int step = 0; step < 3; ++step)
        animated->ZoomIn();
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return application.exec();
}
