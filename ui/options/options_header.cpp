/*
 * Paints the band over the pages as one off-screen image: gradient first, then the picture, then
 * the title. The picture is loaded once in the constructor and sets the minimum height, while
 * SetTitle only stores the text and asks for a repaint. Each paint event composes the whole image
 * anew at the widget's current size.
 */
#include "ui/options/options_header.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "imaging/pixel_surface.h"
#include "imaging/rgba_color.h"
#include "platform/window/resource_loader.h"
#include "platform/window/system_colors.h"
#include "res/resource_ids.h"
#include "ui/controls/gradient_fill.h"

namespace tollaven {
namespace {

constexpr int kPictureLeft = 16;
constexpr int kSystemColorButtonFace = 15;

// Scales each channel and cuts off the fraction, so 212 at 0.6 gives 127. The factor has to stay
// within 0 to 1 for the result to fit a byte.
CRgbaColor ToRgba(const QColor& color, double factor) {
    return CRgbaColor{}.Set(static_cast<uint8_t>(color.red() * factor),
                            static_cast<uint8_t>(color.green() * factor),
                            static_cast<uint8_t>(color.blue() * factor), 255);
}

} // namespace

COptionsHeader::COptionsHeader(QWidget* parent) : QWidget(parent) {
    m_picture =
        CResourceLoader::Program().LoadImage(EResourceType::kBitmap, kBitmapOptionsHeader, true);
    // Leaves 4 pixels above and below the picture: one of 48 rows asks for 56. Without a picture
    // the height is 0 and 40 applies.
    setMinimumHeight(std::max(40, m_picture.height() + 8));
    // Qt then does not clear the background, so each paint has to cover the whole widget, which
    // the gradient does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void COptionsHeader::SetTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    update();
}

QImage COptionsHeader::PaintCanvas() const {
    QImage canvas(size(), QImage::Format_ARGB32);
    // A widget of zero width or height gives a null image with no pixels to write to.
    if (canvas.isNull())
        return canvas;
    // ARGB32 rows are 0xAARRGGBB words without padding at these widths' 4-byte pixels.
    CPixelSurface surface{reinterpret_cast<uint32_t*>(canvas.bits()), canvas.width(),
                          canvas.height()};
    const QColor face = GetSysQColor(kSystemColorButtonFace);
    // The new image's pixels are undefined until this fill. It writes straight into the image's
    // memory, so it is done before a painter is opened on it.
    GradientFill(surface, ToRgba(face, 0.6), ToRgba(face, 1.0), true);
    QPainter painter(&canvas);
    int textLeft = 32;
    int textTop = 16;
    if (!m_picture.isNull()) {
        const int top = (height() - m_picture.height()) / 2;
        painter.drawImage(kPictureLeft, top, m_picture);
        // Keeps the same gap on both sides of the picture: one 32 wide ends at 48, and the text
        // starts at 64.
        textLeft = 2 * kPictureLeft + m_picture.width();
        textTop = top;
    }
    if (!m_title.isEmpty()) {
        QFont font = QApplication::font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(textLeft, textTop, width() - textLeft, height() - textTop),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    }
    return canvas;
}

void COptionsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, PaintCanvas());
}

} // namespace tollaven
