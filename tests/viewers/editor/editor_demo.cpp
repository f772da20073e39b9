// Two editor views side by side, for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/viewers/viewers_tests --child
//   editor_demo [--dark]
// Left: a C file coloured by its rules, with the focus, a selection and the caret. Right: a
// transfer log that another thread keeps writing, followed live and shown from its end.

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>

#include "core/log/log.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "viewers/editor/color_edit_view.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"
#include "viewers/picture/desktop_colors.h"

namespace {

// A Latin-1 byte, a form feed and an escape each take one cell, as they do for the caret.
const std::string kSource = std::string(R"(#include <stdio.h>

/* Counts the lines of a file. */
/* Caf)") + "\xE9: \x0c|\x1b|" +
                            R"( */
static int CountLines(FILE* file)
{
	int lines = 0;
	for (int c; (c = fgetc(file)) != EOF;)
		if (c == '\n')
			++lines;
	return lines;
}

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s FILE\n", argv[0]);
		return 2;
	}
	FILE* file = fopen(argv[1], "r");
	if (file == NULL)
		return 1; // nothing to count
	printf("%d lines\n", CountLines(file));
	fclose(file);
	return 0;
}
)";

} // namespace

TOLLAVEN_CHILD_PROGRAM(editor_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    // As the program does at start-up: the editor's colours follow the desktop's palette.
    FollowApplicationPalette();
    QWidget top;
    top.setWindowTitle(QStringLiteral("Editor views"));
    auto* layout = new QHBoxLayout(&top);

    auto* source = new CColorEditView;
    source->SetBuffer(new CEditTextBuffer, true);
    source->SetSyntaxRules(new CSyntaxRules(3), true, false);
    source->SetText(kSource, true, 0);
    source->SelectOffsets(46, 56, true);

    auto* logView = new CColorEditView;
    logView->SetBuffer(new CEditTextBuffer, true);
    logView->SetReadOnly(true);
    CLog* log = CLog::Create();
    logView->AttachLog(log);

    layout->addWidget(source, 3);
    layout->addWidget(logView, 2);
    top.resize(760, 360);
    top.show();
    top.activateWindow();
    source->setFocus();

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int line = 1; !stop.load(); ++line) {
            log->AddLine(kLogStatus, "GET /files/part" + std::to_string(line) + ".bin: 200 OK");
            std::this_thread::sleep_for(std::chrono::milliseconds(line < 40 ? 5 : 200));
        }
    });
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    const int result = application.exec();
    stop = true;
    writer.join();
    logView->AttachLog(nullptr);
    log->Release();
    return result;
}
