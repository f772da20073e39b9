#pragma once
// Shared by the JPEG decoder's tests and benchmarks: pictures encoded by libjpeg itself, in
// memory, and the frame header's sides rewritten.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// libjpeg's headers need the standard C declarations (size_t, FILE) before them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace tollaven::testing {

struct CJpegEncoding {
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_components = 3; // 3: red, green, blue; 1: grey
    int32_t m_quality = 75;
    bool m_progressive = false;
    bool m_optimize = false; // Huffman tables made for the picture
    bool m_flat = false;     // every sample 128; else smooth fields with a little grain
};

// The picture as libjpeg encodes it, with 4:2:0 sampling for colour.
inline std::string EncodeJpeg(const CJpegEncoding& encoding) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(encoding.m_width);
    info.image_height = static_cast<JDIMENSION>(encoding.m_height);
    info.input_components = encoding.m_components;
    info.in_color_space = encoding.m_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.m_quality, TRUE);
    info.optimize_coding = encoding.m_optimize ? TRUE : FALSE;
    if (encoding.m_progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(encoding.m_width) * encoding.m_components, 128);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < encoding.m_height; ++y) {
        for (int32_t x = 0; !encoding.m_flat && x < encoding.m_width; ++x) {
            noise = noise * 1103515245 + 12345;
            const uint32_t grain = (noise >> 16) & 15;
            JSAMPLE* pixel = &row[static_cast<size_t>(x) * encoding.m_components];
            pixel[0] = static_cast<JSAMPLE>((x / 7 + y / 11 + grain) & 255);
            if (encoding.m_components == 3) {
                pixel[1] = static_cast<JSAMPLE>((x * y / 5000 + grain) & 255);
                pixel[2] = static_cast<JSAMPLE>((y / 3 + grain) & 255);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// The file with the sides of its first frame header (baseline or progressive) rewritten; empty
// when it has none.
inline std::string WithSides(std::string bytes, uint16_t width, uint16_t height) {
    for (size_t at = 2; at + 9 < bytes.size(); ++at) {
        const auto marker = static_cast<uint8_t>(bytes[at + 1]);
        if (static_cast<uint8_t>(bytes[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width);
            return bytes;
        }
    }
    return {};
}

} // namespace tollaven::testing
