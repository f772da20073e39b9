#pragma once
// Scalers that draw a decoded frame into another 32-bit surface: as it is (CImageScaler), by a
// zoom factor (CZoomScaler, the content pane) or into a box keeping the aspect (CFitScaler,
// thumbnails). The geometry is the frame's place on its canvas (words 0-5 of its header).

#include <cstdint>

#include "imaging/image_header.h"
#include "imaging/pixel_surface.h"

namespace tollaven {

class CRowReducer;

class CImageScaler {
public:
    virtual ~CImageScaler() = default;

    // The geometry of the output.
    virtual void GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry);
    // Draws the source into the destination; false when it cannot.
    virtual bool Scale(const CPixelSurface& source, const CPixelSurface& destination,
                       const CFrameGeometry& geometry);

    // Whether the scaler makes pictures larger.
    bool IsEnlarging() const { return m_enlarges; }

protected:
    bool m_enlarges = false;
};

class CZoomScaler : public CImageScaler {
public:
    // A factor of 0 or below, infinite or not a number zooms by 1.
    CZoomScaler(double factor, int32_t quality);
    // numerator / denominator; 1 unless numerator >= 1 and denominator > 0.
    CZoomScaler(int32_t numerator, int32_t denominator, int32_t quality);

    // Each word times the factor, truncated toward zero.
    void GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry) override;
    // A factor of 1 copies, below 1 averages (ReduceByAveraging into the whole destination),
    // above 1 enlarges bilinearly.
    bool Scale(const CPixelSurface& source, const CPixelSurface& destination,
               const CFrameGeometry& geometry) override;

    double GetFactor() const { return m_factor; }

private:
    double m_factor = 1.0;
    int32_t m_numerator = 0;
    int32_t m_denominator = 0;
    int32_t m_quality = 0;
};

class CFitScaler : public CImageScaler {
public:
    CFitScaler(int32_t maxWidth, int32_t maxHeight, int32_t quality)
        : m_maxWidth(maxWidth), m_maxHeight(maxHeight), m_quality(quality) {}

    // FitSizeKeepingAspect into the maximum size.
    void GetOutputRect(CFrameGeometry& output, const CFrameGeometry& geometry) override;
    // A source of the fitted canvas size is copied; any other is averaged down.
    bool Scale(const CPixelSurface& source, const CPixelSurface& destination,
               const CFrameGeometry& geometry) override;
    // Sets the reducer up to draw, from a source of sourceWidth x sourceHeight delivered row
    // by row, what Scale would draw from it whole. False (the reducer not to be used) when
    // Scale would not average the source down, or without memory.
    bool StartRowReduction(CRowReducer& reducer, const CPixelSurface& destination,
                           const CFrameGeometry& geometry, int32_t sourceWidth,
                           int32_t sourceHeight);

private:
    int32_t m_maxWidth;
    int32_t m_maxHeight;
    int32_t m_quality;
};

// Fits the canvas into maxWidth x maxHeight keeping its aspect, in whole numbers: a canvas that
// fits is kept (1 / 1); otherwise the side that overflows more decides the ratio numerator /
// denominator (the maximum side over the canvas side), and every word of the geometry becomes
// word * numerator / denominator, truncated. A maximum below 0 counts as 0.
void FitSizeKeepingAspect(CFrameGeometry& output, int32_t& numerator, int32_t& denominator,
                          int32_t maxWidth, int32_t maxHeight, const CFrameGeometry& geometry);

} // namespace tollaven
