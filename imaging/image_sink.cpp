/*
 * Converts a decoder's rows into the sink's 32-bit pixels and keeps the stored header in step with
 * the target. An image starts through BeginImage or BeginImageInPlace, which check the header, ask
 * the derived sink for memory and store the header only once that has worked. Rows then arrive
 * through ConvertPixels, which takes sample format and transparent key from the stored header, or
 * are written straight into the target, with EndImageInPlace filling the rest.
 */
#include "imaging/image_sink.h"

#include <algorithm>

#include "imaging/color_table.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_conversion.h"
#include "imaging/pixel_format.h"

namespace tollaven {

bool CImageSink::BeginImage(const CImageHeader& header) {
    if (!IsAcceptableHeader(header))
        return false;
    if (!Allocate(header.m_geometry.m_width, header.m_geometry.m_height, header.m_format)) {
        ForgetLostImage();
        return false;
    }
    // Stored only after Allocate, because IsLargerThanHeld compares the new image with the header
    // held before it.
    m_header = WithFormatBits(header);
    return true;
}

CPixelSurface CImageSink::BeginImageInPlace(const CImageHeader& header) {
    const int32_t width = header.m_geometry.m_width;
    const int32_t height = header.m_geometry.m_height;
    if (!IsAcceptableHeader(header))
        return {};
    if (!AllocateUnfilled(width, height, header.m_format)) {
        ForgetLostImage();
        return {};
    }
    const CPixelSurface surface = GetSurface();
    if (surface.IsEmpty() || surface.m_width != width || surface.m_height != height) {
        // A target of other sides cannot take the decoder's rows; it is left as Allocate
        // leaves it.
        FillRowsFrom(0);
        ForgetLostImage();
        return {};
    }
    m_header = WithFormatBits(header);
    return surface;
}

void CImageSink::ForgetLostImage() {
    const CPixelSurface surface = GetSurface();
    // A surface that still has the held image's sides is taken as still holding it, so a refused
    // newcomer does not cost the old image its header.
    if (surface.IsEmpty() || surface.m_width != m_header.m_geometry.m_width ||
        surface.m_height != m_header.m_geometry.m_height)
        ForgetImage();
}

void CImageSink::EndImageInPlace(int32_t rowsWritten) {
    FillRowsFrom(rowsWritten);
}

void CImageSink::FillRowsFrom(int32_t from) {
    const CPixelSurface surface = GetSurface();
    if (surface.IsEmpty() || from >= surface.m_height)
        return;
    // One fill runs across all the rows, with Row(m_height) as the end just past the last, so the
    // rows must lie in memory without gaps.
    std::fill(surface.Row(std::max(from, 0)), surface.Row(surface.m_height), GetFillPixel());
}

CImageHeader CImageSink::WithFormatBits(const CImageHeader& header) {
    CImageHeader kept = header;
    // IsLargerThanHeld multiplies by this field, so it is derived from the format whatever the
    // decoder put there.
    kept.m_bitsPerPixel = GetBitsPerPixel(header.m_format);
    return kept;
}

bool CImageSink::IsLargerThanHeld(int32_t width, int32_t height, int32_t format) const {
    const int64_t pixels = int64_t{width} * height;
    if (pixels > GetPixelBudget())
        return false;
    const int64_t held = IsAcceptableHeader(m_header)
                             ? int64_t{m_header.m_bitsPerPixel} * m_header.m_geometry.m_width *
                                   m_header.m_geometry.m_height
                             : 0;
    // Equal sizes keep the held image: 100 x 100 at 8 bits and 50 x 50 at 32 bits both come to
    // 80,000 bits.
    return held < GetBitsPerPixel(format) * pixels;
}

bool CImageSink::ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                               const CColorTable* palette, const uint8_t* mask, int32_t maskBytes) {
    const CPixelSurface surface = GetSurface();
    if (surface.m_bits == nullptr || surface.m_width < 1)
        return false;
    if (y < 0 || y >= surface.m_height)
        return true;
    return ConvertIntoRow(surface.Row(y), surface.m_width, x, data, byteCount, palette, mask,
                          maskBytes);
}

bool CImageSink::ConvertIntoRow(uint32_t* row, int32_t width, int32_t x, const uint8_t* data,
                                int32_t byteCount, const CColorTable* palette, const uint8_t* mask,
                                int32_t maskBytes) const {
    x = std::max(x, 0);
    if (x >= width || data == nullptr)
        return true;
    const int64_t pixels = CountRunPixels(m_header.m_format, byteCount);
    if (pixels < 0)
        return false;

    CPixelRun run;
    run.m_target = row + x;
    run.m_data = data;
    // Eight pixels of data starting at column 7 of a 10-pixel row are cut to 3.
    run.m_count = static_cast<int32_t>(std::min<int64_t>(pixels, width - x));
    run.m_column = x;
    run.m_mask = mask;
    run.m_maskBytes = mask != nullptr ? maskBytes : 0;
    const CColor64& key = m_header.m_transparentKey;
    // A key of -1 means none; with the flag at 1 only the first channel is used.
    run.m_key = key.m_flag == 1 ? key.m_channels[0] : -1;
    if (palette != nullptr) {
        run.m_hasPalette = true;
        run.m_palette = palette->GetData();
        run.m_paletteCount = palette->GetData() != nullptr ? palette->GetCount() : 0;
    }
    run.m_blend = m_blend;
    return ConvertPixelRun(m_header.m_format, run);
}

} // namespace tollaven
