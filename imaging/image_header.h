#pragma once
// What a decoder states about each image before it hands over rows: its place on the logical
// screen, its sample layout, transparency and, for animations, how long it shows and what
// happens to it before the next frame.

#include <cstdint>

#include "imaging/rgba_color.h"

namespace tollaven {

// Headers and bitmaps made from decoded images stay within this many pixels a side.
constexpr int32_t kMaxImageSide = 20000;

// Where a frame sits on its canvas. A canvas side below 1 means left + width (top + height).
struct CFrameGeometry {
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
};

// The canvas sides by the rule above, at most kMaxImageSide (what lies beyond is clipped);
// 0 when the geometry makes no canvas.
int32_t GetCanvasWidth(const CFrameGeometry& geometry);
int32_t GetCanvasHeight(const CFrameGeometry& geometry);

enum EFrameDisposal : int32_t {
    kDisposeLeave = 0,
    kDisposeBackground = 1, // the canvas is filled with the background before the next frame
    kDisposePrevious = 2,
};

// Fifteen 32-bit words; only the GIF decoder fills the geometry beyond width and height, the
// disposal and the display time.
struct CImageHeader {
    CFrameGeometry m_geometry; // words 0-5; the canvas is the logical screen
    int32_t m_type = 0;        // EImageType
    int32_t m_format = 0;      // EPixelFormat
    CColor64 m_transparentKey; // words 8-10
    int32_t m_disposal = kDisposeLeave;
    int32_t m_bitsPerPixel = 8;
    int32_t m_displayMilliseconds = 1000;
    CRgbaColor m_background;
};
static_assert(sizeof(CImageHeader) == 15 * sizeof(int32_t));

// What every sink demands before it allocates: bits per pixel 1..64, both sides
// 1..kMaxImageSide, and a format of known bits.
bool IsAcceptableHeader(const CImageHeader& header);

} // namespace tollaven
