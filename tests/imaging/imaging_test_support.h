#pragma once
// Shared by the imaging tests: headers, a decoder that plays a script into a sink, an allocator
// that can run dry, a scope that lowers the pixel budget, a sink that converts every row and a look
// at a lock.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_header.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"
#include "platform/kernel/critical_section.h"

namespace tollaven::testing {

inline CImageHeader MakeHeader(int32_t width, int32_t height, int32_t format = kPixelIndex8) {
    CImageHeader header;
    header.m_geometry.m_width = width;
    header.m_geometry.m_height = height;
    header.m_format = format;
    header.m_bitsPerPixel = GetBitsPerPixel(format);
    return header;
}

// Delivers its images in order, each row being `m_row`. A refused image ends the decode with 1,
// as the animation decoders report it (the images before it stand).
class CScriptedDecoder : public IImageDecoder {
public:
    struct CImage {
        CImageHeader m_header;
        std::vector<uint8_t> m_row;
    };

    int32_t Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   EImageType* type) override {
        ++m_calls;
        m_sawStream = stream != nullptr;
        m_acceptPartial = acceptPartial;
        m_typeHint = *type;
        for (const CImage& image : m_images) {
            if (!sink->BeginImage(image.m_header)) {
                ++m_refused;
                return 1;
            }
            for (int32_t y = 0; y < image.m_header.m_geometry.m_height; ++y)
                if (!sink->ConvertPixels(0, y, image.m_row.data(),
                                         static_cast<int32_t>(image.m_row.size()), nullptr, nullptr,
                                         0))
                    return 0;
        }
        return m_result;
    }

    std::vector<CImage> m_images;
    int32_t m_result = 1;
    int m_calls = 0;
    int m_refused = 0;
    bool m_sawStream = false;
    int32_t m_acceptPartial = -1;
    EImageType m_typeHint = kImageUnknown;
};

// Hands out blocks until told to run dry, and checks every block comes back once.
class CTestAllocator : public IColorTableAllocator {
public:
    ~CTestAllocator() override {
        if (!m_live.empty())
            std::abort();
    }
    uint32_t* Allocate(int32_t count) override {
        if (m_dry)
            return nullptr;
        auto* block = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 4));
        // Garbage, so that a table relying on zeroed blocks shows it.
        for (int32_t i = 0; i < count; ++i)
            block[i] = 0xDEADBEEF;
        m_live.insert(block);
        return block;
    }
    void Free(uint32_t* block) override {
        if (m_live.erase(block) != 1)
            std::abort();
        std::free(block);
    }

    bool m_dry = false;
    std::set<uint32_t*> m_live;
};

class CPixelBudgetScope {
public:
    explicit CPixelBudgetScope(int64_t pixels) : m_saved(GetPixelBudget()) {
        SetPixelBudget(pixels);
    }
    ~CPixelBudgetScope() { SetPixelBudget(m_saved); }
    CPixelBudgetScope(const CPixelBudgetScope&) = delete;
    CPixelBudgetScope& operator=(const CPixelBudgetScope&) = delete;

private:
    int64_t m_saved;
};

// Whether another thread could take the lock now.
inline bool IsFreeForOtherThreads(CCriticalSection& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.TryLock();
        if (taken)
            lock.Unlock();
    }).join();
    return taken;
}

// Takes rows through ConvertPixels only, as a sink that does not hand its target over would,
// and passes them on to a sink that would. From row call m_failAt on (when not -1) it refuses
// them, as a sink that lost its target does.
class CConvertingSink : public IImageSink {
public:
    explicit CConvertingSink(CImageSink& target) : m_target(target) {}
    bool BeginImage(const CImageHeader& header) override { return m_target.BeginImage(header); }
    bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                       const CColorTable* palette, const uint8_t* mask,
                       int32_t maskBytes) override {
        if (m_failAt >= 0 && m_rows++ >= m_failAt)
            return false;
        return m_target.ConvertPixels(x, y, data, byteCount, palette, mask, maskBytes);
    }
    bool TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                          int32_t fullHeight) override {
        return m_target.TakesReducedSize(width, height, fullWidth, fullHeight);
    }

    int32_t m_failAt = -1;

private:
    int32_t m_rows = 0;
    CImageSink& m_target;
};

// Takes any image without allocating for it and records what the decoder hands over: the work a
// decode does, whatever sides the file declares.
class CRecordingSink : public IImageSink {
public:
    bool BeginImage(const CImageHeader& header) override {
        m_headers.push_back(header);
        return true;
    }
    bool ConvertPixels(int32_t, int32_t y, const uint8_t*, int32_t byteCount, const CColorTable*,
                       const uint8_t*, int32_t) override {
        m_rows.push_back(y);
        m_bytes += byteCount;
        return true;
    }

    std::vector<CImageHeader> m_headers;
    std::vector<int32_t> m_rows;
    int64_t m_bytes = 0;
};

} // namespace tollaven::testing
