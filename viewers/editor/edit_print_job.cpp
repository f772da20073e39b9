/*
 * Prints the text page by page, with the page arithmetic kept in free functions that need no
 * painter. The callbacks depend on their order: OnPreparePrinting makes the font, OnBeginPrinting
 * measures it on the device and sets m_layout and the page count, OnPrintPage draws from both, and
 * OnEndPrinting drops the font.
 */
#include "viewers/editor/edit_print_job.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven {

// A line height of 20 on a page 1000 high gives three bands of 40, leaving 880 pixels or 44 lines.
// The fallbacks keep the division below from meeting a zero height.
SEditPrintLayout MakeEditPrintLayout(int32_t lineHeight, int32_t charWidth, int32_t pageHeight) {
    SEditPrintLayout layout;
    layout.lineHeight = lineHeight > 0 ? lineHeight : 16;
    layout.charWidth = charWidth > 0 ? charWidth : 8;
    layout.topMargin = layout.bottomMargin = layout.headerBand = 2 * layout.lineHeight;
    layout.leftMargin = layout.rightMargin = 2 * layout.charWidth;
    const int32_t textHeight =
        pageHeight - layout.topMargin - layout.headerBand - layout.bottomMargin;
    // A page too small for one line still prints one a page rather than none.
    layout.linesPerPage = std::max(textHeight / layout.lineHeight, 1);
    return layout;
}

int32_t GetEditPrintPageCount(int32_t lineCount, int32_t linesPerPage) {
    linesPerPage = std::max(linesPerPage, 1);
    // Rounds up: 101 lines at 50 a page give (101 + 49) / 50 = 3 pages.
    return std::max((std::max(lineCount, 0) + linesPerPage - 1) / linesPerPage, 1);
}

int32_t GetEditPrintLineCount(const CEditTextBuffer& buffer) {
    const int32_t count = buffer.GetLineCount();
    if (count > 1 && buffer.GetLine(count - 1).GetLength() == 0)
        return count - 1;
    return count;
}

std::string ExpandLineForPrint(std::string_view content, int32_t tabWidth) {
    std::string out;
    int32_t column = 0;
    for (int32_t at = 0; at < static_cast<int32_t>(content.size());) {
        const int32_t length = GetCharLength(content, at);
        if (content[static_cast<size_t>(at)] == '\t') {
            // The next tab stop: from column 5 with a width of 4 it is (5 / 4 + 1) * 4 = 8, so
            // three spaces. The width must not be 0.
            const int32_t next = (column / tabWidth + 1) * tabWidth;
            out.append(static_cast<size_t>(next - column), ' ');
            column = next;
        } else {
            AppendDisplayChar(out, content.substr(static_cast<size_t>(at), size_t(length)));
            ++column;
        }
        at += length;
    }
    return out;
}

CEditPrintJob::CEditPrintJob(const CEditTextBuffer& buffer, std::string title)
    : m_buffer(buffer), m_title(std::move(title)) {}

// Defined here because unique_ptr needs the complete QFont to delete it, and the header only
// declares the class.
CEditPrintJob::~CEditPrintJob() = default;

bool CEditPrintJob::OnPreparePrinting(SPrintInfo& info) {
    // The page size is known only once the printer starts; a page holds at least one line,
    // so the line count bounds the pages until OnBeginPrinting counts them.
    info.maxPage = std::max(GetEditPrintLineCount(m_buffer), 1);
    // Points are resolved against the printer's own resolution when the painter starts.
    m_font = std::make_unique<QFont>(QStringLiteral("Courier"));
    m_font->setStyleHint(QFont::TypeWriter);
    m_font->setPointSize(12);
    return true;
}

void CEditPrintJob::OnBeginPrinting(QPainter& painter, SPrintInfo& info) {
    painter.setFont(*m_font);
    const QFontMetrics metrics(painter.font(), painter.device());
    m_layout = MakeEditPrintLayout(metrics.height(), metrics.averageCharWidth(),
                                   painter.device()->height());
    info.maxPage = GetEditPrintPageCount(GetEditPrintLineCount(m_buffer), m_layout.linesPerPage);
    // The requested range is cut to the real pages; one that starts beyond them, such as page 5 of
    // 3, stops the printing.
    info.toPage = std::min(info.toPage, info.maxPage);
    if (info.fromPage > info.maxPage)
        info.continuePrinting = false;
}

void CEditPrintJob::OnPrintPage(QPainter& painter, SPrintInfo& info) {
    painter.setFont(*m_font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font(), painter.device());
    // drawText places the baseline, so the ascent is added to the top of each line.
    const int32_t ascent = metrics.ascent();
    const std::string header =
        "Document: " + m_title + ", Page: " + std::to_string(info.currentPage);
    painter.drawText(m_layout.leftMargin, m_layout.topMargin + ascent,
                     QString::fromStdString(header));
    const int32_t first = (info.currentPage - 1) * m_layout.linesPerPage;
    const int32_t end = std::min(first + m_layout.linesPerPage, GetEditPrintLineCount(m_buffer));
    int32_t y = m_layout.topMargin + m_layout.headerBand;
    for (int32_t line = std::max(first, 0); line < end; ++line, y += m_layout.lineHeight) {
        const std::string text =
            ExpandLineForPrint(m_buffer.GetLine(line).GetContent(), kPrintTabWidth);
        painter.drawText(m_layout.leftMargin, y + ascent, QString::fromStdString(text));
    }
}

void CEditPrintJob::OnEndPrinting(QPainter&, SPrintInfo&) {
    m_font.reset();
}

} // namespace tollaven
