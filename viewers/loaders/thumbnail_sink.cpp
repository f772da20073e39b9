/*
 * Makes a thumbnail by one of two paths, and m_rowByRow tells which is in use. Row by row,
 * BeginImageInRowOrder sizes the thumbnail up front and ConvertPixels feeds each wanted row
 * through m_row to m_reducer. Otherwise the base class takes the pixels whole and FinishThumbnail
 * scales them. A size accepted by TakesReducedSize is remembered, because the final fit goes by
 * the full size.
 */
#include "viewers/loaders/thumbnail_sink.h"

#include <algorithm>
#include <new>

#include "imaging/color_table.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_conversion.h"

namespace tollaven {

bool CThumbnailSink::TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                                      int32_t fullHeight) {
    if (!m_full.has_value())
        m_full = CFrameGeometry{fullWidth, fullHeight};
    // Rounding can shift the proportions: libjpeg makes 1001 x 750 at an eighth 126 x 94, a
    // slightly wider shape. A reduced size is refused if its fit differs by even one pixel.
    CFrameGeometry reduced, whole;
    m_scaler.GetOutputRect(reduced, CFrameGeometry{width, height});
    m_scaler.GetOutputRect(whole, *m_full);
    if (GetCanvasWidth(reduced) != GetCanvasWidth(whole) ||
        GetCanvasHeight(reduced) != GetCanvasHeight(whole))
        return false;
    m_reduced = true;
    return true;
}

bool CThumbnailSink::BeginImageInRowOrder(const CImageHeader& header) {
    const int32_t width = header.m_geometry.m_width;
    const int32_t height = header.m_geometry.m_height;
    // The product is taken in 64 bits, as 50000 x 50000 would overflow an int32_t.
    if (m_thumbnail == nullptr || m_rowByRow || !IsAcceptableHeader(header) ||
        int64_t{width} * height > GetPixelBudget())
        return BeginImage(header);
    CFrameGeometry fitted;
    m_scaler.GetOutputRect(fitted, header.m_geometry);
    const int32_t fittedWidth = GetCanvasWidth(fitted);
    const int32_t fittedHeight = GetCanvasHeight(fitted);
    // A picture that is its own thumbnail, or one that fits into no pixel, goes the whole way.
    if ((fittedWidth == width && fittedHeight == height) || fittedWidth < 1 || fittedHeight < 1)
        return BeginImage(header);
    try {
        m_row.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_thumbnail->SizeForBitmap(fittedWidth, fittedHeight))
        return false;
    m_thumbnail->Fill(0);
    // m_rowByRow is still false here, so after this fallback the later calls take the
    // whole-picture path and FinishThumbnail sizes the thumbnail again.
    if (!m_scaler.StartRowReduction(m_reducer, m_thumbnail->GetSurface(), header.m_geometry, width,
                                    height))
        return BeginImage(header);
    m_header = WithFormatBits(header);
    m_rowByRow = true;
    return true;
}

bool CThumbnailSink::ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                                   const CColorTable* palette, const uint8_t* mask,
                                   int32_t maskBytes) {
    if (!m_rowByRow)
        return CBufferImageSink::ConvertPixels(x, y, data, byteCount, palette, mask, maskBytes);
    // A skipped row counts as success, so that the decode goes on.
    if (y < 0 || y >= m_header.m_geometry.m_height || !m_reducer.WantsRow(y))
        return true;
    uint32_t* row = m_row.data();
    const auto width = static_cast<int32_t>(m_row.size());
    // The pixels a conversion leaves alone (a transparent key, a mask, columns past the data,
    // a blend) hold the fill, as in a picture decoded whole. A row that the conversion stores
    // whole needs no fill first.
    const bool storedWhole = !m_blend && x <= 0 && mask == nullptr &&
                             m_header.m_transparentKey.m_flag != 1 &&
                             CountRunPixels(m_header.m_format, byteCount) >= width;
    // m_row is reused: with data for 99 of 100 pixels, the last would otherwise keep the colour of
    // an earlier row.
    if (!storedWhole)
        std::fill(row, row + width, GetFillPixel());
    if (!ConvertIntoRow(row, width, x, data, byteCount, palette, mask, maskBytes))
        return false;
    m_reducer.AddRow(y, row);
    return true;
}

CImageHeader CThumbnailSink::GetPictureHeader() const {
    CImageHeader header = GetHeader();
    if (m_reduced)
        header.m_geometry = *m_full;
    return header;
}

bool CThumbnailSink::FinishThumbnail() {
    if (!HasImage() || m_thumbnail == nullptr)
        return false;
    // A thumbnail whose last rows could not be drawn is not one.
    if (m_rowByRow)
        return m_reducer.Finish(GetFillPixel());
    const CPixelSurface pixels = GetSurface();
    if (pixels.IsEmpty())
        return false;
    CFrameGeometry fitted;
    m_scaler.GetOutputRect(fitted, GetPictureHeader().m_geometry);
    if (!m_thumbnail->SizeForBitmap(GetCanvasWidth(fitted), GetCanvasHeight(fitted)))
        return false;
    m_thumbnail->Fill(0);
    // The fit went by the full size, but the surface holds the picture as decoded, so Scale gets
    // the decoded geometry.
    return m_scaler.Scale(pixels, m_thumbnail->GetSurface(), GetHeader().m_geometry);
}

} // namespace tollaven
