#pragma once
// Printing the editor's text: a header "Document: <title>, Page: <n>" over each page, then the
// lines in 12-point Courier with tabs every 4 columns, inside margins of two line heights (top,
// bottom, the header's band) and two character widths (left, right).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/print_job.h"

class QFont;

namespace tollaven {

class CEditTextBuffer;

struct SEditPrintLayout {
    int32_t lineHeight = 16;
    int32_t charWidth = 8;
    int32_t topMargin = 32;
    int32_t bottomMargin = 32;
    int32_t headerBand = 32;
    int32_t leftMargin = 16;
    int32_t rightMargin = 16;
    int32_t linesPerPage = 1;
};

// The margins and lines per page (at least 1, however small the page) for a font's line height
// and character width on a printable height, all in device pixels.
SEditPrintLayout MakeEditPrintLayout(int32_t lineHeight, int32_t charWidth, int32_t pageHeight);
// Pages for the text: enough for every line, and one for an empty text.
int32_t GetEditPrintPageCount(int32_t lineCount, int32_t linesPerPage);
// The lines printed: the buffer's, less the empty line after a final line break, which ends
// the last line rather than starting one.
int32_t GetEditPrintLineCount(const CEditTextBuffer& buffer);
// A line as printed: tabs expanded to `tabWidth`, stray bytes shown as the screen shows them.
std::string ExpandLineForPrint(std::string_view content, int32_t tabWidth);

inline constexpr int32_t kPrintTabWidth = 4;

class CEditPrintJob : public IPrintJob {
public:
    CEditPrintJob(const CEditTextBuffer& buffer, std::string title);
    ~CEditPrintJob() override;

    bool OnPreparePrinting(SPrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, SPrintInfo& info) override;
    void OnPrintPage(QPainter& painter, SPrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, SPrintInfo& info) override;

    const SEditPrintLayout& GetLayout() const { return m_layout; }

private:
    const CEditTextBuffer& m_buffer;
    const std::string m_title;
    std::unique_ptr<QFont> m_font;
    SEditPrintLayout m_layout;
};

} // namespace tollaven
