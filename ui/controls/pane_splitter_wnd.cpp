/*
 * Hosts a tree of split nodes in a widget: the tree works out the rectangles and this code
 * supplies the Qt side. A resize runs RecalcLayout, which moves the child windows through
 * CWindowItem and queues a paint; paintEvent then walks the same tree with a painter for bars and
 * captions. Mouse events are hit-tested against the bars, and from press to release m_dragNode
 * names the node that takes the moves. LoadLayout only stores proportions, so RecalcLayout has to
 * follow it.
 */
#include "ui/controls/pane_splitter_wnd.h"

#include <qdrawutil.h>

#include <QMouseEvent>
#include <QPainter>

#include "platform/window/drawing.h"

namespace tollaven {
namespace {

QRect ToQRect(const SLayoutRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Bars and captions in the colours of the widget's palette: button face, window text, and the
// light and dark lines of raised and etched edges.
class CPalettePainter final : public ILayoutPainter {
public:
    CPalettePainter(QPainter& painter, const QPalette& palette, const QFont& captionFont)
        : m_painter(painter), m_palette(palette), m_captionFont(captionFont) {}

    void PaintBar(const SLayoutRect& layoutRect, bool verticalNode) override {
        const QRect rect = ToQRect(layoutRect);
        m_painter.fillRect(rect, m_palette.color(QPalette::Button));
        // A raised edge on the two long sides: light before, dark after.
        const QColor light = m_palette.color(QPalette::Light);
        const QColor dark = m_palette.color(QPalette::Dark);
        // The cells of a vertical node lie one above the other, so its bar runs across and the
        // long sides are the top and bottom.
        if (verticalNode) {
            m_painter.fillRect(rect.left(), rect.top(), rect.width(), 1, light);
            // bottom() is the last row inside the rectangle: top 10 and height 4 give 13, so the
            // dark line stays within the bar.
            m_painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, dark);
        } else {
            m_painter.fillRect(rect.left(), rect.top(), 1, rect.height(), light);
            m_painter.fillRect(rect.right(), rect.top(), 1, rect.height(), dark);
        }
    }

    void PaintCaption(const SLayoutRect& layoutRect, const std::string& text,
                      bool framed) override {
        const QRect rect = ToQRect(layoutRect);
        m_painter.fillRect(rect, m_palette.color(QPalette::Button));
        if (!framed || rect.isEmpty()) {
            return;
        }
        qDrawShadeRect(&m_painter, rect, m_palette, true, 1);
        m_painter.save();
        // The clip keeps a text wider than the caption off the neighbouring cells; restore lifts
        // it for whatever the tree paints next.
        m_painter.setClipRect(rect);
        STextStyle style;
        style.color = m_palette.color(QPalette::WindowText);
        style.font = &m_captionFont;
        DrawStyledText(m_painter, text, rect, Qt::AlignCenter | Qt::TextSingleLine, style);
        m_painter.restore();
    }

private:
    // References only: painter, palette and font must outlive this object, which paintEvent makes
    // for a single paint.
    QPainter& m_painter;
    const QPalette& m_palette;
    const QFont& m_captionFont;
};

} // namespace

void CWindowItem::Layout(const SLayoutRect& rect) {
    // The QPointer turns null when the window is destroyed elsewhere; its cell then stays in the
    // tree and lays out nothing.
    if (m_window != nullptr) {
        m_window->setGeometry(ToQRect(rect));
        m_window->update();
    }
}

CLayoutItemPtr MakeWindowItem(QWidget* window) {
    return std::make_unique<CWindowItem>(window);
}

CPaneSplitterWnd::CPaneSplitterWnd(QWidget* parent) : CWindow<QWidget>(parent) {
    // Without tracking, moves arrive only while a button is down and the size cursor would not
    // appear on hovering over a bar.
    setMouseTracking(true);
}

void CPaneSplitterWnd::RecalcLayout() {
    m_root.Layout(ClientRect());
    update();
}

const QFont& CPaneSplitterWnd::GetCaptionFont() {
    // The widget's font is read on the first call only; later calls return the same object, so the
    // reference stays valid as long as the widget.
    if (m_captionFont == nullptr) {
        m_captionFont = std::make_unique<QFont>(font());
        m_captionFont->setPixelSize(11);
        m_captionFont->setWeight(QFont::Normal);
    }
    return *m_captionFont;
}

void CPaneSplitterWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CPalettePainter layoutPainter(painter, palette(), GetCaptionFont());
    m_root.Paint(layoutPainter, ClientRect(), m_root.IsVertical());
}

void CPaneSplitterWnd::resizeEvent(QResizeEvent* event) {
    CWindow<QWidget>::resizeEvent(event);
    RecalcLayout();
}

CSplitNode* CPaneSplitterWnd::HitBar(const QPoint& point, int& index) {
    index = -1;
    return m_root.HitTest(point.x(), point.y(), nullptr, index);
}

void CPaneSplitterWnd::ShowSizeCursor(const CSplitNode& node) {
    setCursor(node.IsVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void CPaneSplitterWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int index = -1;
    CSplitNode* node = event->button() == Qt::LeftButton ? HitBar(point, index) : nullptr;
    // StartDrag can refuse a bar; the press then goes to the base class like one beside the bars.
    if (node != nullptr && node->StartDrag(index, point.x(), point.y())) {
        // Qt grabs the mouse for the widget under the press until the release.
        m_dragNode = node;
        ShowSizeCursor(*node);
        return;
    }
    CWindow<QWidget>::mousePressEvent(event);
}

void CPaneSplitterWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragNode != nullptr && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a popup took the mouse): the drag ended where it was.
        m_dragNode->EndDrag();
        m_dragNode = nullptr;
    }
    if (m_dragNode != nullptr) {
        // When MoveDrag returns false the node is let go, and this move is handled below as plain
        // hovering.
        if (m_dragNode->MoveDrag(point.x(), point.y())) {
            // Painted at once instead of queued, so the bars keep up with the mouse.
            repaint();
            ShowSizeCursor(*m_dragNode);
            return;
        }
        m_dragNode = nullptr;
    }
    int index = -1;
    if (const CSplitNode* node = HitBar(point, index)) {
        ShowSizeCursor(*node);
    } else {
        unsetCursor();
    }
    CWindow<QWidget>::mouseMoveEvent(event);
}

void CPaneSplitterWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragNode != nullptr && event->button() == Qt::LeftButton) {
        m_dragNode->EndDrag();
        m_dragNode = nullptr;
        return;
    }
    CWindow<QWidget>::mouseReleaseEvent(event);
}

} // namespace tollaven
