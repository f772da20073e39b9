#pragma once
// Reduces a picture by box-filter averaging from its rows as a decoder delivers them, top to
// bottom, into a small destination: the pixels ReduceByAveraging draws from the whole
// picture, without the whole picture ever held. A thumbnail of a 12-megapixel photograph then
// needs a row of it at a time, and the rows no output pixel reads need not be converted at all.

#include <cstdint>
#include <vector>

#include "imaging/image_header.h"
#include "imaging/pixel_surface.h"
#include "imaging/reduction_plan.h"

namespace tollaven {

class CRowReducer {
public:
    // Sets up the reduction of a source of sourceWidth x sourceHeight placed on the canvas of
    // `geometry`, with the arguments of ReduceByAveraging; the destination's pixels must
    // outlive the reducer. False (nothing drawn) for a factor outside (0, 1) or without memory.
    bool Start(const CPixelSurface& destination, double factor, int32_t quality, int32_t maxWidth,
               int32_t maxHeight, const CFrameGeometry& geometry, int32_t sourceWidth,
               int32_t sourceHeight);

    // Whether source row y may still be read: false for a row that no output row averages.
    bool WantsRow(int32_t y) const;
    // Adds source row y, sourceWidth pixels. Rows come in increasing order: a row at or above
    // one added already is ignored, and a row skipped counts as transparent black.
    void AddRow(int32_t y, const uint32_t* pixels);
    // Draws the output rows still owed, reading each source row that has not come as `fill`.
    // False, with those rows left undrawn, without memory.
    bool Finish(uint32_t fill);

private:
    // Makes output row m_next (or the next drawn one) current, drawing at once the rows whose
    // boxes read no source row.
    void BeginOutputRow();
    // Draws the current output row and moves to the next.
    void EndOutputRow();
    // Draws output row m_next from what was gathered for it.
    void DrawOutputRow();

    CPixelSurface m_destination;
    CFrameGeometry m_geometry;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    CReductionPlan m_plan;
    std::vector<CSpan> m_spans;
    std::vector<CSums> m_sums;       // by output column
    std::vector<uint32_t> m_samples; // by output column, for boxes of one column or one row
    int32_t m_next = 0;              // the current output row; m_outputHeight when done
    int64_t m_from = 0;              // its source rows
    int64_t m_to = -1;
    int64_t m_sampleRow = -1; // the source row its one-sample boxes read
    int64_t m_lastRow = -1;   // the last source row added
};

} // namespace tollaven
