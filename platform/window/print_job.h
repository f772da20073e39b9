#pragma once
// One print job, four steps: prepare (say how many pages), begin, one call per page, end. The
// same job prints through the print dialog, straight to a printer, or into a preview.

#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

namespace tollaven {

struct SPrintInfo {
    // Pages 1..maxPage; the range asked for, within it.
    int maxPage = 1;
    int fromPage = 1;
    int toPage = 1;
    int currentPage = 1;
    bool preview = false;
    // The printable page in device pixels, set before each page.
    QRectF pageRect;
    // A page handler clears it to end the job early.
    bool continuePrinting = true;
};

class IPrintJob {
public:
    virtual ~IPrintJob() = default;
    // Sets maxPage; false cancels the job before anything is printed.
    virtual bool OnPreparePrinting(SPrintInfo& info) = 0;
    virtual void OnBeginPrinting(QPainter& painter, SPrintInfo& info);
    virtual void OnPrintPage(QPainter& painter, SPrintInfo& info) = 0;
    virtual void OnEndPrinting(QPainter& painter, SPrintInfo& info);
};

// Runs the job on the printer; false when it was cancelled or the printer could not start.
bool PrintDirect(IPrintJob& job, QPrinter& printer, bool preview = false);
// Shows the print dialog through the modal runner, then prints; false on cancel.
bool Print(IPrintJob& job, QWidget* owner);
// Runs the job into a print preview window through the modal runner.
void PrintPreview(IPrintJob& job, QWidget* owner);
// The desktop's default printer; empty when there is none.
QString DefaultPrinterName();
// Points the printer at the desktop's default printer; false, and the printer unchanged, when
// there is none.
bool CreatePrinterDC(QPrinter& printer);

} // namespace tollaven
