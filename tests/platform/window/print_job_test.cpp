// A two-page job printed to PDF and run through the preview.

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/window/print_job.h"
#include "tests/qt_support/scripted_modal_runner.h"

namespace tollaven {
namespace {

// Writes down the order of its callbacks in steps and counts the pages drawn for a preview. With
// maxPage at 2, a full run leaves begin, page 1, page 2, end.
class CTwoPageJob : public IPrintJob {
public:
    bool OnPreparePrinting(SPrintInfo& info) override {
        info.maxPage = 2;
        return true;
    }
    void OnBeginPrinting(QPainter&, SPrintInfo&) override { steps.push_back("begin"); }
    void OnPrintPage(QPainter& painter, SPrintInfo& info) override {
        steps.push_back("page " + std::to_string(info.currentPage));
        // Counts pages, not runs: one preview of this job adds 2.
        previews += info.preview ? 1 : 0;
        EXPECT_FALSE(info.pageRect.isEmpty());
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        // Placed a tenth of the way in from the page's own size, so the text lands on the page at
        // printer and preview resolution alike.
        painter.drawText(QPointF(info.pageRect.width() / 10, info.pageRect.height() / 10),
                         QStringLiteral("Queue report, page %1").arg(info.currentPage));
    }
    void OnEndPrinting(QPainter&, SPrintInfo&) override { steps.push_back("end"); }

    std::vector<std::string> steps;
    int previews = 0;
};

// Gives what the command wrote to standard output, form feeds included. A command that cannot
// start gives an empty string and the exit status is dropped, so callers have to check the text.
std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, got);
        }
        pclose(pipe);
    }
    return output;
}

TEST(PrintJob, TwoPagesToPdfEachWithItsHeader) {
    const std::filesystem::path pdf =
        std::filesystem::path(qEnvironmentVariable("HOME").toStdString()) / "job.pdf";
    CTwoPageJob job;
    {
        // The block ends the printer's life before the tools below open the PDF.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(PrintDirect(job, printer));
    }
    EXPECT_EQ(job.steps, (std::vector<std::string>{"begin", "page 1", "page 2", "end"}));
    EXPECT_EQ(job.previews, 0);
    const std::string info = CommandOutput("pdfinfo '" + pdf.string() + "'");
    // The run of blanks is pdfinfo's column padding and has to match exactly.
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    const std::string text = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    const size_t first = text.find("Queue report, page 1");
    // pdftotext ends each page with a form feed, so the first one lies between the two headers.
    const size_t pageBreak = text.find('\f');
    const size_t second = text.find("Queue report, page 2");
    ASSERT_NE(first, std::string::npos) << text;
    // Needed before the comparison: npos is the largest size_t and would pass as being after the
    // page break.
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, pageBreak);
    EXPECT_GT(second, pageBreak);
}

TEST(PrintJob, PreviewRunsTheSameJob) {
    CTwoPageJob job;
    int pages = 0;
    CScriptedModalRunner runner([&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        // EXPECT and an if, since ASSERT returns without a value and this lambda must return a
        // code.
        EXPECT_NE(preview, nullptr);
        if (preview != nullptr) {
            // Has the job painted into the preview at once, so pageCount() has pages to count.
            preview->updatePreview();
            pages = preview->pageCount();
        }
        return QDialog::Rejected;
    });
    PrintPreview(job, nullptr);
    EXPECT_EQ(runner.Runs(), std::vector<QString>{"QPrintPreviewDialog"});
    EXPECT_EQ(pages, 2);
    ASSERT_GE(job.steps.size(), 4u);
    // The preview may paint the job more than once, so the last run alone is compared. The size
    // check above keeps end() - 4 in range.
    EXPECT_EQ(std::vector<std::string>(job.steps.end() - 4, job.steps.end()),
              (std::vector<std::string>{"begin", "page 1", "page 2", "end"}));
    EXPECT_GE(job.previews, 2);
}

TEST(PrintJob, ACancelledPrintDialogPrintsNothing) {
    CTwoPageJob job;
    CScriptedModalRunner runner([](QDialog&) { return QDialog::Rejected; });
    EXPECT_FALSE(Print(job, nullptr));
    // OnPreparePrinting leaves no step, so an empty list says that no printing began, not that the
    // job was never asked.
    EXPECT_TRUE(job.steps.empty());
    EXPECT_EQ(runner.Runs().size(), 1u);
}

} // namespace
} // namespace tollaven
