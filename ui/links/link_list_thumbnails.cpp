// The link list's thumbnail cells: the box with its border band, the picture the content loader
// made for the node's primary, or the text that stands for it while it loads or after it failed,
// and the line that says what the picture is; and the mouse-over text that names it too.

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

#include "imaging/image_decoder.h"
#include "imaging/sys_color_pair.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "platform/kernel/format.h"
#include "platform/window/drawing.h"
#include "platform/window/system_colors.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_list_ctrl.h"
#include "viewers/loaders/content_loader.h"

namespace tollaven {

namespace {

// The position is the format number, so 1 reads "bmp" and 3 reads "jpeg"; a new name has to go in
// at its own number. Slot 0 doubles as the answer for numbers outside the table.
constexpr const char* kFormatNames[] = {"???", "bmp", "gif", "jpeg", "png", "tiff", "icon", "pcx"};
constexpr int kActiveCaption = 2;

// The decoded picture of the node's primary (no placeholder), or null.
CImageFrameRef LookupPicture(CThumbnailCache& cache, CLinkItem& item) {
    // The cache is keyed by the primary's id, so a duplicate node finds the picture made for its
    // primary. The counted reference is needed only until the id is read.
    CLinkItem* primary = item.GetPrimaryReference();
    CImageFrameRef frame = cache.Lookup(primary->GetId());
    primary->Release();
    // Id 0 marks a decoded picture; another id is a placeholder such as loading or failure, whose
    // header must not be reported as the node's.
    if (frame != nullptr && frame->GetId() != 0)
        return nullptr;
    return frame;
}

// Keeps empty or absurd dimensions out of the info line and the tip; both ends of each range are
// allowed.
bool IsDrawableHeader(const CImageHeader& header) {
    return header.m_bitsPerPixel >= 1 && header.m_bitsPerPixel <= 64 &&
           header.m_geometry.m_width >= 1 && header.m_geometry.m_width <= kMaxImageSide &&
           header.m_geometry.m_height >= 1 && header.m_geometry.m_height <= kMaxImageSide;
}

} // namespace

const char* GetImageFormatName(int32_t format) {
    // A stored or decoded number is anybody's: one past the table names nothing.
    if (format < 0 || format >= static_cast<int32_t>(std::size(kFormatNames)))
        return kFormatNames[0];
    return kFormatNames[format];
}

// Paints from the back forwards: border band, inner background, frame, then exactly one content.
// Loading text comes first, then failure text, then the type icon, then the picture, and the
// earlier ones return.
void CLinkListCtrl::DrawThumbnailCell(QPainter& painter, const SItemPaint& paint, CLinkItem& item,
                                      const QRect& box) {
    const QAbstractItemView* view = ActiveView();
    const QPalette& palette = view->palette();
    const int borderWidth = m_thumbSize.borderWidth;
    const int borderHeight = m_thumbSize.borderHeight;
    const bool selected = paint.IsSelected();
    // The whole box is filled and the inner fill below covers its middle, leaving only the band
    // coloured. Without a border nothing would remain visible, so the fill is skipped.
    if (selected && (borderWidth >= 1 || borderHeight >= 1))
        painter.fillRect(box,
                         palette.color(view->hasFocus() ? QPalette::Highlight : QPalette::Button));
    const QRect inner = box.adjusted(borderWidth, borderHeight, -borderWidth, -borderHeight);
    painter.fillRect(inner, palette.color(QPalette::Base));
    // The frame sits one pixel inside the box, so it needs a border of at least 2 in one direction
    // to have room in the band.
    if (!selected && m_mode == kLinkListThumbnails && (borderWidth > 1 || borderHeight > 1))
        DrawRectFrame(painter, box.adjusted(1, 1, -1, -1), Qt::SolidLine, 1,
                      GetSysQColor(kActiveCaption));

    // Id and type are copied out so that the reference can go back at once. Both come from the
    // primary, while the fallback icon further down is chosen by the item itself.
    CLinkItem* primary = item.GetPrimaryReference();
    const uint32_t key = primary->GetId();
    const int32_t type = primary->GetType();
    primary->Release();
    CImageFrameRef frame = m_cache.Lookup(key);
    // -1 stands for no frame at all, which keeps it apart from 0, a decoded picture.
    const int32_t frameId = frame != nullptr ? frame->GetId() : -1;
    // The queue is asked only when the cache has nothing, so a picture already decoded stays on
    // show even if its key is queued again.
    const bool loading =
        frameId == kPlaceholderLoading ||
        (frame == nullptr && m_contentLoader != nullptr && m_contentLoader->IsQueued(key));
    const STextStyle textStyle{palette.color(QPalette::Text), {}, nullptr, {}};
    const int textFlags = Qt::AlignCenter | Qt::TextWordWrap;
    if (loading) {
        DrawStyledText(painter, "loading image...", inner, textFlags, textStyle);
        return;
    }
    if (frameId == kPlaceholderFailure) {
        DrawStyledText(painter, "Can't load image", inner, textFlags, textStyle);
        return;
    }
    // The pointer reaches into the frame, so `frame` must stay alive until the picture is drawn at
    // the end.
    CColorTable* pixels = frameId == 0 ? &frame->GetThumbnail() : nullptr;
    if (type != kLinkTypeImage || pixels == nullptr || pixels->GetCount() == 0) {
        // One side under 32 is enough for the small icon: a 48x24 thumbnail gets 16 pixels.
        // QRect's centre rounds down, hence the + 1: in an inner width of 100 starting at 0 the
        // centre is 49, and a 32 pixel icon starts at 34 with 34 pixels free on both sides.
        const bool small = m_thumbSize.width < 32 || m_thumbSize.height < 32;
        const int side = small ? 16 : 32;
        if (const CSystemImageList* list =
                GetSystemImageList(small ? EIconSize::kSmall : EIconSize::kLarge))
            list->Draw(
                painter, GetLinkItemIconIndex(&item),
                QPoint(inner.center().x() - side / 2 + 1, inner.center().y() - side / 2 + 1));
        return;
    }
    // A view of the frame's own pixels (blue, green, red, alpha in memory), never a copy.
    const QImage image(reinterpret_cast<const uchar*>(pixels->GetData()), pixels->GetWidth(),
                       pixels->GetHeight(), pixels->GetWidth() * 4, QImage::Format_ARGB32);
    // Bounding by the image's own size means a picture is shrunk but never enlarged. In a 96x96
    // inner box, 200x100 becomes 96x48, while 40x30 stays as it is.
    const QSize size =
        image.size().scaled(inner.size().boundedTo(image.size()), Qt::KeepAspectRatio);
    const QRect target(inner.x() + (inner.width() - size.width()) / 2,
                       inner.y() + (inner.height() - size.height()) / 2, size.width(),
                       size.height());
    painter.drawImage(target, image);
}

// Empty when there is no decoded picture or its header is out of range. A known type gives text
// like "640x480x24 jpeg"; an unknown one gives the dimensions alone.
std::string CLinkListCtrl::GetInfoLine(CLinkItem& item) const {
    CImageFrameRef frame = LookupPicture(const_cast<CThumbnailCache&>(m_cache), item);
    if (frame == nullptr || !IsDrawableHeader(frame->GetHeader()))
        return {};
    const CImageHeader& header = frame->GetHeader();
    if (header.m_type <= kImageUnknown)
        return FormatString("%dx%d", header.m_geometry.m_width, header.m_geometry.m_height);
    return FormatString("%dx%dx%d %s", header.m_geometry.m_width, header.m_geometry.m_height,
                        header.m_bitsPerPixel, GetImageFormatName(header.m_type));
}

void CLinkListCtrl::DrawInfoLine(QPainter& painter, CLinkItem& item, const QRect& rect) const {
    const std::string line = GetInfoLine(item);
    if (line.empty())
        return;
    DrawStyledText(painter, line, rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   {ActiveView()->palette().color(QPalette::Text), {}, nullptr, {}});
}

// GetLinkItem hands over a counted reference, which is held until the texts and the picture lookup
// are done and then released. An index without an item gives an empty tip.
std::string CLinkListCtrl::GetTipText(int index) {
    CLinkItem* item = GetLinkItem(index);
    if (item == nullptr)
        return {};
    std::string tip = FormatString("%s\r\nSize: %s\r\nTime: %s",
                                   GetLinkItemColumnText(*item, kLinkColumnName, true).c_str(),
                                   GetLinkItemColumnText(*item, kLinkColumnSize, true).c_str(),
                                   GetLinkItemColumnText(*item, kLinkColumnDate, true).c_str());
    // The image line is left out for placeholders and out-of-range headers. Unlike the info line,
    // it states depth and format name even when the type is unknown.
    if (CImageFrameRef frame = LookupPicture(m_cache, *item)) {
        const CImageHeader& header = frame->GetHeader();
        if (IsDrawableHeader(header))
            tip += FormatString("\r\nImage: %dx%dx%d %s", header.m_geometry.m_width,
                                header.m_geometry.m_height, header.m_bitsPerPixel,
                                GetImageFormatName(header.m_type));
    }
    item->Release();
    return tip;
}

} // namespace tollaven
