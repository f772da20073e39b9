/*
 * Drives a print job page by page onto a QPrinter, whether for paper or for a preview. The job is
 * first asked to prepare, which settles the page count; then RunJob fixes the range, opens the
 * painter and calls the begin, page and end hooks in that order.
 */
#include "platform/window/print_job.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/window/modal_stack.h"

namespace tollaven {

void IPrintJob::OnBeginPrinting(QPainter&, SPrintInfo&) {}

void IPrintJob::OnEndPrinting(QPainter&, SPrintInfo&) {}

namespace {

bool PrepareJob(IPrintJob& job, SPrintInfo& info) {
    if (!job.OnPreparePrinting(info)) {
        return false;
    }
    // At least one page, since the clamps in RunJob need an upper bound no lower than 1.
    info.maxPage = std::max(info.maxPage, 1);
    return true;
}

bool RunJob(IPrintJob& job, QPrinter& printer, SPrintInfo& info) {
    // A range the printer was given (from its dialog) narrows the pages.
    if (printer.fromPage() > 0) {
        info.fromPage = printer.fromPage();
        info.toPage = printer.toPage() > 0 ? printer.toPage() : info.maxPage;
    } else {
        info.fromPage = 1;
        info.toPage = info.maxPage;
    }
    info.fromPage = std::clamp(info.fromPage, 1, info.maxPage);
    // With 5 pages, a range of 3 to 9 becomes 3 to 5, and 4 to 2 becomes page 4 alone.
    info.toPage = std::clamp(info.toPage, info.fromPage, info.maxPage);
    QPainter painter;
    // On failure neither the begin nor the end hook is called.
    if (!painter.begin(&printer)) {
        return false;
    }
    job.OnBeginPrinting(painter, info);
    // The flag is read before each page, so a job can clear it while printing one page to stop
    // before the next; the end hook still runs.
    for (int page = info.fromPage; page <= info.toPage && info.continuePrinting; ++page) {
        // Opening the painter has already started the first page.
        if (page != info.fromPage) {
            printer.newPage();
        }
        info.currentPage = page;
        info.pageRect = printer.pageRect(QPrinter::DevicePixel);
        job.OnPrintPage(painter, info);
    }
    job.OnEndPrinting(painter, info);
    return painter.end();
}

} // namespace

bool PrintDirect(IPrintJob& job, QPrinter& printer, bool preview) {
    SPrintInfo info;
    info.preview = preview;
    return PrepareJob(job, info) && RunJob(job, printer, info);
}

bool Print(IPrintJob& job, QWidget* owner) {
    SPrintInfo info;
    // Prepared before the dialog opens, because its page range needs maxPage.
    if (!PrepareJob(job, info)) {
        return false;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, info.maxPage);
    if (RunModalDialog(dialog) != QDialog::Accepted) {
        return false;
    }
    return RunJob(job, printer, info);
}

void PrintPreview(IPrintJob& job, QWidget* owner) {
    QPrintPreviewDialog dialog(owner);
    // The preview can ask for painting more than once, as after a change of page layout, and the
    // job is prepared and run in full each time.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* printer) { PrintDirect(job, *printer, true); });
    RunModalDialog(dialog);
}

QString DefaultPrinterName() {
    return QPrinterInfo::defaultPrinterName();
}

bool CreatePrinterDC(QPrinter& printer) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the given one is left unchanged.
    if (info.isNull()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return true;
}

} // namespace tollaven
