// Two picture windows side by side, for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/viewers/viewers_tests --child
//   picture_demo [--dark]
// Left: a canvas zoomed three times, larger than its window, scrolled into the middle (drag it
// or turn the wheel). Right: the same canvas plain, centred on a mixed background of the
// desktop's window and highlight colours; with --dark the palette is a dark desktop's.

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include "imaging/sys_color_pair.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "viewers/picture/bitmap_drawing.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

void PaintCanvas(CPictureWnd& window) {
    window.SetCanvasSize(120, 80);
    QImage canvas = WritableImageView(window.GetCanvas());
    QPainter painter(&canvas);
    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(190, 220, 250));
    painter.fillRect(canvas.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 200, 40));
    painter.drawEllipse(QPoint(88, 22), 12, 12);
    painter.setBrush(QColor(40, 140, 60));
    painter.drawRect(0, 60, 120, 20);
    for (int x = 0; x < 120; x += 8)
        painter.fillRect(x, 56, 4, 4, QColor(30, 100, 40));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 62, 120, 18), Qt::AlignCenter, QStringLiteral("Tollaven"));
}

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(picture_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    QWidget top;
    top.setWindowTitle(QStringLiteral("Picture windows"));
    auto* layout = new QHBoxLayout(&top);

    auto* zoomed = new CPictureWnd;
    SPictureSettings& zoom = zoomed->Settings();
    zoom.m_zoomMode = kPictureZoomFactors;
    zoom.m_zoomX = zoom.m_zoomY = 3.0;
    zoom.m_panEnabled = true;
    zoomed->SetHandCursor(QCursor(Qt::OpenHandCursor));
    zoomed->SetDragCursor(QCursor(Qt::ClosedHandCursor));
    PaintCanvas(*zoomed);

    auto* plain = new CPictureWnd;
    SPictureSettings& mixed = plain->Settings();
    mixed.m_background.m_second = {kSysColorHighlight, 0};
    mixed.m_mixAlpha = 60;
    PaintCanvas(*plain);

    layout->addWidget(zoomed);
    layout->addWidget(plain);
    top.resize(520, 240);
    top.show();
    // The wheel and drag scroll from where the owner left the picture once it is laid out.
    QTimer::singleShot(0, zoomed, [zoomed] { zoomed->ScrollTo(120, 80); });
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return application.exec();
}
