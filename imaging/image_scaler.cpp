/*
 * Computes where a scaled frame lands and draws it by copying, averaging down or enlarging
 * bilinearly. Zooming applies one factor fixed at construction, while fitting works out its ratio
 * from the canvas and the box on each call, so output geometry, whole-picture scaling and
 * row-by-row reduction all go through FitSizeKeepingAspect and agree. The scaling calls change no
 * scaler state. The drawing itself is left to AlphaBlit, ReduceByAveraging, EnlargeBilinear and
 * CRowReducer.
 */
#include "imaging/image_scaler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/alpha_blit.h"
#include "imaging/resample.h"
#include "imaging/row_reducer.h"

namespace tollaven {
namespace {

template <typename TScale>
CFrameGeometry MapWords(const CFrameGeometry& geometry, TScale scale) {
    return {scale(geometry.m_width), scale(geometry.m_height),      scale(geometry.m_left),
            scale(geometry.m_top),   scale(geometry.m_canvasWidth), scale(geometry.m_canvasHeight)};
}

int32_t TruncateToWord(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

bool CopyAtOrigin(const CPixelSurface& source, const CPixelSurface& destination) {
    AlphaBlit(destination, source, 0, 0, 0, 0, source.m_width, source.m_height);
    return true;
}

} // namespace

void CImageScaler::GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry) {
    output = geometry;
}

bool CImageScaler::Scale(const CPixelSurface& source, const CPixelSurface& destination,
                         const CFrameGeometry&) {
    return CopyAtOrigin(source, destination);
}

CZoomScaler::CZoomScaler(double factor, int32_t quality)
    : m_factor(factor > 0 && std::isfinite(factor) ? factor : 1.0), m_quality(quality) {
    m_enlarges = m_factor > 1.0;
}

CZoomScaler::CZoomScaler(int32_t numerator, int32_t denominator, int32_t quality)
    : m_quality(quality) {
    // A rejected ratio leaves m_factor at its initial 1.0, matching the 1 / 1 set below.
    if (numerator >= 1 && denominator > 0) {
        m_numerator = numerator;
        m_denominator = denominator;
        m_factor = static_cast<double>(numerator) / denominator;
    } else {
        m_numerator = m_denominator = 1;
    }
    m_enlarges = m_factor > 1.0;
}

void CZoomScaler::GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry) {
    output = MapWords(geometry, [this](int32_t word) { return TruncateToWord(word * m_factor); });
}

bool CZoomScaler::Scale(const CPixelSurface& source, const CPixelSurface& destination,
                        const CFrameGeometry& geometry) {
    if (!(m_factor > 0))
        return false;
    // The exact comparison is enough for whole ratios: equal numerator and denominator, such as 3
    // / 3, divide to exactly 1.0.
    if (m_factor == 1.0)
        return CopyAtOrigin(source, destination);
    if (m_factor < 1.0)
        ReduceByAveraging(source, destination, m_factor, m_quality, destination.m_width,
                          destination.m_height, geometry);
    else
        EnlargeBilinear(source, destination, m_factor);
    return true;
}

void CFitScaler::GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry) {
    int32_t numerator = 1, denominator = 1;
    FitSizeKeepingAspect(output, numerator, denominator, m_maxWidth, m_maxHeight, geometry);
}

bool CFitScaler::Scale(const CPixelSurface& source, const CPixelSurface& destination,
                       const CFrameGeometry& geometry) {
    CFrameGeometry fitted;
    int32_t numerator = 1, denominator = 1;
    FitSizeKeepingAspect(fitted, numerator, denominator, m_maxWidth, m_maxHeight, geometry);
    // This also takes a source that was already reduced: with a 400 x 300 canvas and a 100 x 100
    // box, a 100 x 75 source is copied, not averaged a second time.
    if (source.m_width == GetCanvasWidth(fitted) && source.m_height == GetCanvasHeight(fitted))
        return CopyAtOrigin(source, destination);
    if (numerator == denominator) {
        // The canvas fits the box as it is, but the frame covers only part of it (the first
        // frame of an animation): the frame goes at its place, nothing is reduced.
        AlphaBlit(destination, source, geometry.m_left, geometry.m_top, 0, 0, source.m_width,
                  source.m_height);
        return true;
    }
    return ReduceByAveraging(source, destination, static_cast<double>(numerator) / denominator,
                             m_quality, m_maxWidth, m_maxHeight, geometry);
}

bool CFitScaler::StartRowReduction(CRowReducer& reducer, const CPixelSurface& destination,
                                   const CFrameGeometry& geometry, int32_t sourceWidth,
                                   int32_t sourceHeight) {
    CFrameGeometry fitted;
    int32_t numerator = 1, denominator = 1;
    FitSizeKeepingAspect(fitted, numerator, denominator, m_maxWidth, m_maxHeight, geometry);
    const double factor = static_cast<double>(numerator) / denominator;
    // These are the cases Scale copies or blits, plus a factor of 0 from a box with an empty side.
    // The tests must stay in step with Scale, or the two paths would draw different pictures.
    if ((sourceWidth == GetCanvasWidth(fitted) && sourceHeight == GetCanvasHeight(fitted)) ||
        !(factor > 0 && factor < 1))
        return false;
    return reducer.Start(destination, factor, m_quality, m_maxWidth, m_maxHeight, geometry,
                         sourceWidth, sourceHeight);
}

void FitSizeKeepingAspect(CFrameGeometry& output, int32_t& numerator, int32_t& denominator,
                          int32_t maxWidth, int32_t maxHeight, const CFrameGeometry& geometry) {
    numerator = denominator = 1;
    // With a negative box the overflowing side could be 0 or below, and would divide.
    maxWidth = std::max(maxWidth, 0);
    maxHeight = std::max(maxHeight, 0);
    const int32_t width = GetCanvasWidth(geometry);
    const int32_t height = GetCanvasHeight(geometry);
    if (width <= maxWidth && height <= maxHeight) {
        output = geometry;
        return;
    }
    // Past the early return at least one side overflows. When both do, cross-multiplying in 64
    // bits compares the overflows without division: 400 x 300 into 100 x 100 gives 40000 > 30000,
    // so the width decides with 100 / 400 and the output is 100 x 75. The chosen denominator
    // exceeds a maximum of at least 0, so it is never 0.
    if (width <= maxWidth) {
        numerator = maxHeight;
        denominator = height;
    } else if (height <= maxHeight || int64_t{width} * maxHeight > int64_t{height} * maxWidth) {
        numerator = maxWidth;
        denominator = width;
    } else {
        numerator = maxHeight;
        denominator = height;
    }
    // The 64-bit copies keep word * n from overflowing. Each word is truncated by itself, so a
    // canvas derived from left + width can come out a pixel short: at 100 / 400, left 1 and width
    // 399 become 0 and 99.
    const int64_t n = numerator, d = denominator;
    output =
        MapWords(geometry, [n, d](int32_t word) { return static_cast<int32_t>(word * n / d); });
}

} // namespace tollaven
