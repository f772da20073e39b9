// The content pane opening a picture until its first paint, fitted into a 1280 x 800 pane (Qt's
// offscreen platform, the pane shown): a 4000 x 3000 JPEG and PNG (12 MP), beside Qt's
// own path for the same files in the same run (QImageReader, QImage::scaled with smooth
// transformation, and the scaled picture drawn into a window-sized image). The pictures are
// made at start in a temporary folder: smooth colour fields with grain, as a photograph has.
//
// A program of its own: it needs the QApplication that the other benchmarks do without.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/qt_bench_main.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "viewers/content/text_image_view.h"

namespace {

using namespace tollaven;

const QSize kPane(1280, 800);

struct SPicture {
    const char* format;
    QSize size;
};
constexpr SPicture kJpeg{"jpg", {4000, 3000}};
constexpr SPicture kPng{"png", {4000, 3000}};

QImage MakePhoto(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    uint32_t noise = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 28) - 8;
            const auto channel = [grain](double value) {
                return uint32_t(std::clamp(int(value) + grain, 0, 255));
            };
            const double red = 128 + 100 * std::sin(x / 370.0) * std::cos(y / 290.0);
            const double green = 120 + 90 * std::sin((x + y) / 510.0);
            const double blue = 110 + 80 * std::cos((x - y) / 430.0);
            row[x] = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
        }
    }
    return image;
}

// The pictures, written once per run.
const std::string& PicturePath(const SPicture& picture) {
    static QTemporaryDir folder;
    static std::string jpeg, png;
    std::string& path = picture.format == kJpeg.format ? jpeg : png;
    if (path.empty()) {
        path = folder.filePath(QStringLiteral("photo.") + picture.format).toStdString();
        MakePhoto(picture.size).save(QString::fromStdString(path), nullptr, 90);
    }
    return path;
}

// A shown pane of the size, fitting what it opens.
struct SPane {
    QWidget top;
    CTextImageView* view = nullptr;

    SPane() {
        GetSettingsStore()->SetInt(kSettingFitImage, 2);
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new CTextImageView;
        layout->addWidget(view);
        top.resize(kPane);
        top.show();
        QApplication::processEvents();
    }
};

void BM_ContentViewOpenToFirstPaint(benchmark::State& state, const SPicture& picture) {
    const std::string& path = PicturePath(picture);
    SPane pane;
    for (auto _ : state) {
        // The layout paints the picture window before the load returns.
        if (!pane.view->LoadImageFile(path, 0))
            state.SkipWithError("the picture did not load");
        pane.view->Clear();
    }
}

void BM_QtReadScaleDraw(benchmark::State& state, const SPicture& picture) {
    const QString path = QString::fromStdString(PicturePath(picture));
    QImage target(kPane, QImage::Format_RGB32);
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("the picture did not load");
        const QImage scaled = image.scaled(kPane, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::white);
        painter.drawImage((kPane.width() - scaled.width()) / 2,
                          (kPane.height() - scaled.height()) / 2, scaled);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK_CAPTURE(BM_ContentViewOpenToFirstPaint, jpeg_4000x3000, kJpeg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QtReadScaleDraw, jpeg_4000x3000, kJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContentViewOpenToFirstPaint, png_4000x3000, kPng)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QtReadScaleDraw, png_4000x3000, kPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tollaven::bench::RunWindowBenchmarks(argc, argv);
}
