#pragma once
// The picture an animation shows at each step, composed frame by frame as GIF defines it: the
// picture starts transparent at the size of the first frame's canvas (its logical screen) and
// that frame is drawn at its offset; before each later frame is drawn, what the frame before it
// asked for happens to that frame's rectangle (left alone, cleared to its background colour, or
// put back as it was before that frame), and the new frame is then blended at its offset.
//
// Frames of another canvas size (the images of an icon file) each start a picture of their own.

#include <cstdint>
#include <vector>

#include "imaging/color_table.h"
#include "imaging/image_header.h"
#include "imaging/pixel_surface.h"

namespace tollaven {

class CAnimationCanvas {
public:
    // The next frame drawn starts a new picture (the animation wraps round to its first frame).
    void Reset();
    // Reset, and the picture's memory given back.
    void Free();
    // Draws the next frame, whose pixels are the header's width x height. A first frame, or one
    // whose canvas differs in size from the picture, starts a new transparent picture and is
    // copied onto it at its offset; any other is blended onto it by alpha after the previous
    // frame's disposal. Whatever lies outside the picture is clipped. False, with the picture
    // as it was, for a frame without pixels or canvas, a canvas past the pixel budget, or
    // without memory.
    bool DrawFrame(const CImageHeader& header, const CPixelSurface& pixels);

    // Empty until a frame was drawn.
    CPixelSurface GetSurface() { return m_picture.GetSurface(); }

private:
    struct SArea {
        int32_t m_left = 0;
        int32_t m_top = 0;
        int32_t m_width = 0;
        int32_t m_height = 0;
    };

    bool StartPicture(int32_t width, int32_t height);
    // The frame's rectangle cut to the picture; empty when nothing of it lies on the picture.
    SArea ClipToPicture(const CFrameGeometry& geometry) const;
    void ApplyDisposal();
    void CopyArea(const SArea& area, std::vector<uint32_t>& out);
    void PasteArea(const SArea& area, const std::vector<uint32_t>& pixels);

    CColorTable m_picture{0, nullptr};
    bool m_started = false;
    // What the frame drawn last asked to happen to its rectangle before the next one.
    int32_t m_disposal = kDisposeLeave;
    SArea m_disposalArea;
    uint32_t m_disposalColor = 0;
    // The rectangle as it was before that frame, when it asked for it back.
    std::vector<uint32_t> m_saved;
};

} // namespace tollaven
