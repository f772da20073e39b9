#include "imaging/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

// libjpeg's headers need the standard C declarations (size_t, FILE) before them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/base/byte_stream.h"
#include "imaging/image_decoder.h"
#include "imaging/image_header.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"

namespace tollaven {

namespace {

constexpr int32_t kSourceBufferSize = 131072;
// libjpeg hands out at most this many rows a call (its merged upsampler's two, or one).
constexpr int32_t kMaxRowsPerCall = 4;
// Every scan of a progressive file passes over the whole image; a small file of many empty
// scans would otherwise keep a large image decoding for minutes.
constexpr int32_t kMaxScans = 500;
// libjpeg's tables and row buffers beside the image-sized arrays that the budget covers.
constexpr int64_t kFixedMemory = int64_t{16} << 20;
// A progressive file keeps every coefficient: two bytes a sample, three full-size components.
constexpr int64_t kCoefficientBytesPerPixel = 6;

constexpr JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

// Everything the decode holds is plain data, so that libjpeg's error exit can jump out of any
// depth without skipping a destructor; Release frees it on every path.
struct CJpegErrorManager {
    jpeg_error_mgr m_public;
    jmp_buf m_jump;
};

struct CJpegSource {
    jpeg_source_mgr m_public;
    IByteStream* m_stream;
    JOCTET* m_buffer;
    bool m_startOfFile;
    bool m_endInserted;
};

struct CJpegDecode {
    jpeg_decompress_struct m_info;
    CJpegErrorManager m_error;
    CJpegSource m_source;
    jpeg_progress_mgr m_progress;
    bool m_created;
    // The rows libjpeg has handed over whole. Read after a jump out of libjpeg.
    volatile int32_t m_rowsDone;
    // Set once the sink's target is being written in place: the sink then hears how far.
    bool m_inPlace;
    JSAMPLE* m_rows;
    JSAMPROW m_rowPointers[kMaxRowsPerCall];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    // The message is not formatted: nobody reads it.
    auto* error = reinterpret_cast<CJpegErrorManager*>(info->err);
    longjmp(error->m_jump, 1);
}

void JpegDropMessage(j_common_ptr) {}

void JpegLimitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->is_decompressor && info->input_scan_number > kMaxScans)
        ERREXIT(info, JERR_NOT_COMPILED);
}

void JpegInitSource(j_decompress_ptr info) {
    reinterpret_cast<CJpegSource*>(info->src)->m_startOfFile = true;
}

boolean JpegFillInput(j_decompress_ptr info) {
    auto* source = reinterpret_cast<CJpegSource*>(info->src);
    // One read: a short one is not the end, since a network stream hands over what it has.
    const int32_t length =
        source->m_endInserted ? 0 : source->m_stream->Read(source->m_buffer, kSourceBufferSize);
    if (length <= 0) {
        if (source->m_startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        if (source->m_endInserted)
            ERREXIT(info, JERR_INPUT_EOF);
        // Data that ends early still gives an image: libjpeg fills the rest of it.
        WARNMS(info, JWRN_JPEG_EOF);
        source->m_endInserted = true;
        source->m_public.next_input_byte = kFakeEndOfImage;
        source->m_public.bytes_in_buffer = sizeof kFakeEndOfImage;
        return TRUE;
    }
    source->m_public.next_input_byte = source->m_buffer;
    source->m_public.bytes_in_buffer = static_cast<size_t>(length);
    source->m_startOfFile = false;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        // Never suspends: the end of the data is a fake end marker or an error exit.
        source->fill_input_buffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

void Release(CJpegDecode& decode) {
    if (decode.m_created)
        jpeg_destroy_decompress(&decode.m_info);
    std::free(decode.m_source.m_buffer);
    std::free(decode.m_rows);
}

// The bytes from the stream's position to its end, the position kept; -1 when the stream cannot
// say, -2 when it could not go back.
int64_t MeasureData(IByteStream* stream) {
    const int64_t start = stream->Seek(0, kSeekFromCurrent);
    const int64_t end = start < 0 ? -1 : stream->Seek(0, kSeekFromEnd);
    if (end < 0)
        return -1;
    return stream->Seek(start, kSeekFromStart) == start ? end - start : -2;
}

// A file of several scans has libjpeg keep every coefficient of the image (128 bytes a block)
// until its last scan, and pass over all of them in every scan. Its Huffman data spends at
// least a bit on each block of each component (the first DC scan codes every one), so data of
// fewer bits than the image has blocks is no whole image of those sides, only a claim to one:
// a few kilobytes would have libjpeg fill gigabytes with empty blocks. Arithmetic coding can
// spend less than a bit a block; its files keep the memory limit alone.
bool CanCarryCoefficients(j_decompress_ptr info, int64_t dataBytes) {
    if (dataBytes < 0 || info->arith_code || !jpeg_has_multiple_scans(info))
        return true;
    int64_t blocks = 0;
    for (int i = 0; i < info->num_components; ++i)
        blocks += int64_t{info->comp_info[i].width_in_blocks} * info->comp_info[i].height_in_blocks;
    return blocks <= dataBytes * 8;
}

// What the decode came to once libjpeg gave up: the rows delivered decide.
int32_t ResultAfterError(int32_t rows, int32_t height, int32_t acceptPartial) {
    if (rows >= height && height > 0)
        return 1;
    return rows > 0 ? acceptPartial : 0;
}

// libjpeg writes the target's own pixels straight into the sink's rows: blue, green, red and an
// opaque alpha byte are a pixel word's bytes on this little-endian machine. No row buffer, no
// conversion, no fill first.
bool CanWriteInPlace(IImageSink* sink) {
#ifdef JCS_ALPHA_EXTENSIONS
    return sink->OffersRowsInPlace();
#else
    (void)sink;
    return false;
#endif
}

// Rows libjpeg hands out together (its merged upsampler's, or one), at most kMaxRowsPerCall.
int32_t GetRowsPerCall(const jpeg_decompress_struct& info) {
    return info.rec_outbuf_height >= 1 && info.rec_outbuf_height <= kMaxRowsPerCall
               ? info.rec_outbuf_height
               : 1;
}

// libjpeg's rows straight into the target, as many a call as it hands out together. Like
// RunDecode, holds no object with a destructor.
int32_t ReadRowsInPlace(CJpegDecode& decode, const CPixelSurface& target, int32_t acceptPartial) {
    jpeg_decompress_struct& info = decode.m_info;
    const int32_t rowsPerCall = GetRowsPerCall(info);
    while (decode.m_rowsDone < target.m_height) {
        const int32_t first = decode.m_rowsDone;
        const int32_t count = std::min(rowsPerCall, target.m_height - first);
        for (int32_t i = 0; i < count; ++i)
            decode.m_rowPointers[i] = reinterpret_cast<JSAMPROW>(target.Row(first + i));
        const int32_t got = static_cast<int32_t>(
            jpeg_read_scanlines(&info, decode.m_rowPointers, static_cast<JDIMENSION>(count)));
        if (got <= 0)
            return ResultAfterError(first, target.m_height, acceptPartial);
        decode.m_rowsDone = first + got;
    }
    return 1;
}

int32_t GetRowBytes(const jpeg_decompress_struct& info) {
    return static_cast<int32_t>(info.output_width) * info.output_components;
}

// The buffer of the rows that go through ConvertPixels; false without memory.
bool AllocateRowBuffer(CJpegDecode& decode) {
    const size_t rowBytes = static_cast<size_t>(GetRowBytes(decode.m_info));
    const int32_t rowsPerCall = GetRowsPerCall(decode.m_info);
    decode.m_rows = static_cast<JSAMPLE*>(std::malloc(rowBytes * rowsPerCall));
    if (decode.m_rows == nullptr)
        return false;
    for (int32_t i = 0; i < rowsPerCall; ++i)
        decode.m_rowPointers[i] = decode.m_rows + rowBytes * i;
    return true;
}

// Rows in libjpeg's own layout through the row buffer, each handed to ConvertPixels.
int32_t ReadRowsConverted(CJpegDecode& decode, IImageSink* sink, int32_t height,
                          int32_t acceptPartial) {
    jpeg_decompress_struct& info = decode.m_info;
    const int32_t rowBytes = GetRowBytes(info);
    const int32_t rowsPerCall = GetRowsPerCall(info);
    while (decode.m_rowsDone < height) {
        const int32_t got =
            static_cast<int32_t>(jpeg_read_scanlines(&info, decode.m_rowPointers, rowsPerCall));
        if (got <= 0)
            return ResultAfterError(decode.m_rowsDone, height, acceptPartial);
        for (int32_t i = 0; i < got; ++i) {
            if (!sink->ConvertPixels(0, decode.m_rowsDone, decode.m_rowPointers[i], rowBytes,
                                     nullptr, nullptr, 0))
                return 0;
            decode.m_rowsDone = decode.m_rowsDone + 1;
        }
    }
    return 1;
}

// libjpeg scales by n/8 as it decodes, the inverse DCT producing fewer samples: a thumbnail of
// a photograph then costs a fraction of the whole picture's decode and memory. The sink chooses
// among the sizes from the smallest up; none taken keeps the full size.
void ChooseReducedScale(jpeg_decompress_struct& info, IImageSink* sink) {
    constexpr unsigned kEighths = 8;
    const auto fullWidth = static_cast<int32_t>(info.image_width);
    const auto fullHeight = static_cast<int32_t>(info.image_height);
    info.scale_denom = kEighths;
    for (unsigned eighths = 1; eighths < kEighths; ++eighths) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if (sink->TakesReducedSize(static_cast<int32_t>(info.output_width),
                                   static_cast<int32_t>(info.output_height), fullWidth, fullHeight))
            return;
    }
    info.scale_num = info.scale_denom = 1;
}

// Holds no object with a destructor: libjpeg's error exit jumps back into it.
int32_t RunDecode(CJpegDecode& decode, IByteStream* stream, int64_t dataBytes, IImageSink* sink,
                  int32_t acceptPartial, int32_t* recognised) {
    volatile int32_t height = 0;
    jpeg_decompress_struct& info = decode.m_info;
    info.err = jpeg_std_error(&decode.m_error.m_public);
    decode.m_error.m_public.error_exit = JpegErrorExit;
    decode.m_error.m_public.output_message = JpegDropMessage;
    if (setjmp(decode.m_error.m_jump) != 0)
        return ResultAfterError(decode.m_rowsDone, height, acceptPartial);

    jpeg_create_decompress(&info);
    decode.m_created = true;
    const int64_t budget = GetPixelBudget();
    info.mem->max_memory_to_use =
        static_cast<long>(kFixedMemory + budget * kCoefficientBytesPerPixel);
    decode.m_progress.progress_monitor = JpegLimitScans;
    info.progress = &decode.m_progress;

    decode.m_source.m_buffer = static_cast<JOCTET*>(std::malloc(kSourceBufferSize));
    if (decode.m_source.m_buffer == nullptr)
        return 0;
    CJpegSource& source = decode.m_source;
    source.m_stream = stream;
    source.m_public.init_source = JpegInitSource;
    source.m_public.fill_input_buffer = JpegFillInput;
    source.m_public.skip_input_data = JpegSkipInput;
    source.m_public.resync_to_restart = jpeg_resync_to_restart;
    source.m_public.term_source = JpegTermSource;
    info.src = &source.m_public;

    jpeg_read_header(&info, TRUE);
    *recognised = 1;
    // Sizes and budget before libjpeg allocates: a progressive file's arrays are image-sized.
    const int64_t width = info.image_width;
    if (width < 1 || width > kMaxImageSide || info.image_height < 1 ||
        info.image_height > kMaxImageSide || width * info.image_height > budget ||
        !CanCarryCoefficients(&info, dataBytes))
        return 0;
    // The sink hears of the format the file holds, whichever way the rows then travel.
    int32_t format = 0;
    int32_t components = 0;
    if (info.out_color_space == JCS_RGB) {
        format = kPixelRgb24;
        components = 3;
    } else if (info.out_color_space == JCS_GRAYSCALE) {
        format = kPixelIndex8;
        components = 1;
    } else {
        return 0;
    }
    const bool inPlace = CanWriteInPlace(sink);
#ifdef JCS_ALPHA_EXTENSIONS
    if (inPlace) {
        info.out_color_space = JCS_EXT_BGRA;
        components = 4;
    }
#endif

    ChooseReducedScale(info, sink);
    jpeg_start_decompress(&info);
    if (info.output_components != components)
        return 0;
    CImageHeader header;
    header.m_geometry.m_width = static_cast<int32_t>(info.output_width);
    header.m_geometry.m_height = static_cast<int32_t>(info.output_height);
    header.m_type = kImageJpeg;
    header.m_format = format;
    int32_t result = 1;
    if (inPlace) {
        const CPixelSurface target = sink->BeginImageInPlace(header);
        if (target.IsEmpty())
            return 0;
        decode.m_inPlace = true;
        // libjpeg writes whole rows of the header's width: a target of other sides is refused.
        if (target.m_width != header.m_geometry.m_width ||
            target.m_height != header.m_geometry.m_height)
            return 0;
        height = target.m_height;
        result = ReadRowsInPlace(decode, target, acceptPartial);
    } else {
        if (!AllocateRowBuffer(decode))
            return 0;
        if (!sink->BeginImage(header))
            return 0;
        height = header.m_geometry.m_height;
        result = ReadRowsConverted(decode, sink, height, acceptPartial);
    }
    if (decode.m_rowsDone >= height)
        jpeg_finish_decompress(&info);
    return result;
}

} // namespace

int32_t DecodeJpeg(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   int32_t* recognised) {
    const int64_t dataBytes = MeasureData(stream);
    if (dataBytes == -2)
        return 0;
    CJpegDecode decode{};
    int32_t result = RunDecode(decode, stream, dataBytes, sink, acceptPartial, recognised);
    // libjpeg completes a cut file with grey blocks, but the picture is still not the file's
    // whole one: it is partial, as a cut file of any other format is.
    if (result != 0 && decode.m_source.m_endInserted)
        result = acceptPartial;
    if (decode.m_inPlace)
        sink->EndImageInPlace(decode.m_rowsDone);
    Release(decode);
    return result;
}

} // namespace tollaven
