#pragma once
// The sink through which the content loader decodes a picture into its thumbnail. A JPEG file
// may come at one of libjpeg's reduced sizes, as long as its fit into the thumbnail box is the
// whole picture's own; a picture whose decoder delivers its rows in order (PNG) and that is
// larger than the box is averaged into the thumbnail as its rows come, so that a photograph is
// never held whole; any other is decoded whole into the loader's table and fitted at the end.
// The thumbnail is the same whichever way it was made.

#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/buffer_image_sink.h"
#include "imaging/image_scaler.h"
#include "imaging/row_reducer.h"

namespace tollaven {

class CColorTable;

class CThumbnailSink : public CBufferImageSink {
public:
    // `pixels` takes a picture decoded whole and keeps its block from picture to picture;
    // `thumbnail` receives the thumbnail. Neither is owned; both, and the scaler, must outlive
    // the sink.
    CThumbnailSink(CColorTable* pixels, CColorTable* thumbnail, CFitScaler& scaler)
        : CBufferImageSink(pixels), m_thumbnail(thumbnail), m_scaler(scaler) {}

    bool TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                          int32_t fullHeight) override;
    // Reduces a picture larger than the thumbnail box row by row, leaving the loader's table
    // alone; any other picture is begun whole.
    bool BeginImageInRowOrder(const CImageHeader& header) override;
    // A thumbnail of a file found broken is dropped, so the rows may come as they are decoded.
    bool TakesRowsAsDecoded() const override { return true; }
    // A row no thumbnail pixel reads is not converted.
    bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                       const CColorTable* palette, const uint8_t* mask, int32_t maskBytes) override;

    // The header of the picture as its file describes it, whatever size it was decoded at.
    CImageHeader GetPictureHeader() const;
    // Completes the thumbnail once the decode is over: the rows of a reduction row by row that
    // never came are read as the fill, a picture decoded whole is fitted into the thumbnail.
    // False when there is no picture, or without memory.
    bool FinishThumbnail();

private:
    CColorTable* m_thumbnail;
    CFitScaler& m_scaler;
    std::optional<CFrameGeometry> m_full;
    bool m_reduced = false;
    bool m_rowByRow = false;
    CRowReducer m_reducer;
    std::vector<uint32_t> m_row; // the one row converted at a time
};

} // namespace tollaven
