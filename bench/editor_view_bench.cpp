// The editor view on Qt's offscreen platform, in a 100,000-line C file with its rules and a
// window of 60 rows by 200 columns:
// - a typed key to its repaint, which keeps the colours the edited lines had (the text is
//   coloured again only after a pause in typing);
// - that later recolouring: the paint that colours the whole text again;
// - one paint of the 60 x 200 cells with nothing changed;
// beside the reference: QPainter drawing the same 60 rows as plain strings in the same font.
// Goals: the key's repaint within a frame (16 ms), the unchanged paint under 5 ms.
//
// A program of its own: it needs the QApplication that most benchmarks do without.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/qt_bench_main.h"
#include "core/tasks/clock_source.h"
#include "viewers/editor/color_edit_view.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/syntax_rules.h"

namespace {

using namespace tollaven;

constexpr int kLines = 100000;
constexpr int kRows = 60;
constexpr int kColumns = 200;

class CBenchClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return m_now.load(); }
    void Advance(int64_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<int64_t> m_now{1000000};
};

std::string MakeSource() {
    std::string text;
    for (int line = 0; line < kLines; ++line) {
        switch (line % 4) {
        case 0:
            text += "/* block " + std::to_string(line) + " */\r\n";
            break;
        case 1:
            text += "static int value" + std::to_string(line) + " = 0x1F; // note\r\n";
            break;
        case 2:
            text += "\tif (value > 10) return \"text\";\r\n";
            break;
        default:
            text += "#define NAME" + std::to_string(line) + " 42\r\n";
            break;
        }
    }
    return text;
}

struct SViewSetup {
    CBenchClock clock;
    std::unique_ptr<CColorEditView> view;
    QImage target;

    // The view's own paint, into an image: the same paint a repaint runs, without waiting for
    // the platform to expose a window.
    void Paint() { view->render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); }

    SViewSetup() {
        view = std::make_unique<CColorEditView>(nullptr, &clock);
        view->SetBuffer(new CEditTextBuffer, true);
        view->SetSyntaxRules(new CSyntaxRules(3), true, false);
        view->SetShowLineNumbers(true, false);
        view->SetText(MakeSource(), false, 0);
        const CEditColorScheme& scheme = view->Scheme();
        view->resize((kColumns + 8) * scheme.GetCharWidth() + 20,
                     kRows * scheme.GetLineHeight() + 20);
        view->show();
        view->SetFirstVisible(kLines / 2, 0);
        view->SelectOffsets(view->GetBuffer()->GetTotalLength() / 2,
                            view->GetBuffer()->GetTotalLength() / 2, false);
        target = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        Paint();
    }
    void Type(char c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(view.get(), &press);
    }
};

void BM_KeyToRepaint(benchmark::State& state) {
    SViewSetup setup;
    for (auto _ : state) {
        setup.Type('a');
        setup.Paint();
    }
}

void BM_RecolourAfterPause(benchmark::State& state) {
    SViewSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Type('a');
        setup.Paint();
        setup.clock.Advance(2001);
        state.ResumeTiming();
        setup.view->OnMessage(kRecolourTickMessage, 0, 0);
        setup.Paint();
    }
}

void BM_PaintUnchanged(benchmark::State& state) {
    SViewSetup setup;
    for (auto _ : state)
        setup.Paint();
}

void BM_PlainTextReference(benchmark::State& state) {
    SViewSetup setup;
    const CEditColorScheme& scheme = setup.view->Scheme();
    QPixmap target(setup.view->size());
    std::vector<QString> rows;
    for (int row = 0; row < kRows; ++row)
        rows.push_back(QString(kColumns, QChar('a' + row % 26)));
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setFont(scheme.GetFont());
        painter.fillRect(target.rect(), Qt::white);
        for (int row = 0; row < kRows; ++row)
            painter.drawText(0, row * scheme.GetLineHeight() + scheme.GetCharHeight(), rows[row]);
    }
}

BENCHMARK(BM_KeyToRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourAfterPause)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
