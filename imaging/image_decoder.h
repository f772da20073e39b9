#pragma once
// The image formats the program knows and the one call that decodes any of them into a sink.

#include <cstdint>
#include <string_view>

namespace tollaven {

class IByteStream;
class IImageSink;

enum EImageType : int32_t {
    kImageUnknown = 0,
    kImageBmp = 1,
    kImageGif = 2,
    kImageJpeg = 3,
    kImagePng = 4,
    kImageTiff = 5, // known by its extension only: nothing decodes it
    kImageIcon = 6, // icons and cursors
    kImagePcx = 7,
};

// The type named by the path's extension (case does not matter); kImageUnknown for any other.
EImageType GetImageTypeByExt(std::string_view path);

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    // Decodes the stream into the sink. `type` is read as a hint and set to the format that
    // took the data (kImageUnknown when none did). With `acceptPartial` an image whose data
    // ends early, or an animation that breaks after a whole frame, still counts as decoded.
    // Nonzero on success.
    virtual int32_t Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                           EImageType* type) = 0;
};

// Tries the hinted format first, then GIF, BMP, PNG, PCX, JPEG and icons, rewinding the stream
// to where it stood between tries, so that a file with the wrong extension still decodes. A
// format that recognises the data but fails ends the search: the file is that format and broken,
// and another reader would only make a worse picture of it. The result is the decoding format's
// own: with a negative `acceptPartial` a partial picture returns that value, so callers test for
// nonzero. A hint no decoder has (TIFF, an unknown number) reads nothing and gives 0 and
// kImageUnknown; so does a stream whose position cannot be restored after a rejection.
//
// It holds no state: one instance serves every thread, each call with its own stream and sink.
class CImageDecoder : public IImageDecoder {
public:
    int32_t Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   EImageType* type) override;
};

} // namespace tollaven
