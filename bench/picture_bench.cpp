// The picture window repainting a 4000 x 3000 canvas in a 1280 x 800 window (Qt's offscreen
// platform, into an RGB32 image as a window's store is) at zoom 1, 4, 7 and 20, beside
// QPainter::drawImage of the same visible canvas area into the same target. At zoom 20 the
// zoomed canvas (80000 pixels across) passes the drawing limit and the window fills instead;
// 7 is the deepest zoom this canvas is still drawn at.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/noise_buffer.h"
#include "bench/qt_bench_main.h"
#include "viewers/picture/bitmap_drawing.h"
#include "viewers/picture/picture_wnd.h"

namespace {

using namespace tollaven;

constexpr int kCanvasWidth = 4000;
constexpr int kCanvasHeight = 3000;
const QSize kWindow(1280, 800);

// A window showing the noise canvas at the zoom, scrolled to the middle of the picture.
std::unique_ptr<CPictureWnd> MakeWindow(double zoom) {
    auto window = std::make_unique<CPictureWnd>();
    window->resize(kWindow);
    SPictureSettings& settings = window->Settings();
    settings.m_zoomMode = kPictureZoomFactors;
    settings.m_zoomX = settings.m_zoomY = zoom;
    window->SetCanvasSize(kCanvasWidth, kCanvasHeight);
    const std::vector<uint32_t> noise =
        bench::MakeNoise<uint32_t>(size_t(kCanvasWidth) * kCanvasHeight);
    std::memcpy(window->GetCanvas().GetBits(), noise.data(), noise.size() * sizeof(uint32_t));
    const QRect picture = window->GetPictureRect(true);
    window->ScrollTo((picture.width() - kWindow.width()) / 2,
                     (picture.height() - kWindow.height()) / 2);
    return window;
}

void SetFrameRate(benchmark::State& state) {
    state.counters["paints/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// arg: zoom
void BM_PictureWindowRepaint(benchmark::State& state) {
    const auto window = MakeWindow(double(state.range(0)));
    QImage target(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        window->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    SetFrameRate(state);
}

// arg: zoom. The canvas area the window shows, drawn straight over the whole target.
void BM_DrawImageReference(benchmark::State& state) {
    const double zoom = double(state.range(0));
    const auto window = MakeWindow(zoom);
    const QImage view = OpaqueImageView(window->GetCanvas());
    const QPoint scroll = window->Geometry().GetScrollPos();
    const QRectF source(scroll.x() / zoom, scroll.y() / zoom, kWindow.width() / zoom,
                        kWindow.height() / zoom);
    QImage target(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kWindow)), view, source);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    SetFrameRate(state);
}

BENCHMARK(BM_PictureWindowRepaint)->Arg(1)->Arg(4)->Arg(7)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImageReference)->Arg(1)->Arg(4)->Arg(7)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
