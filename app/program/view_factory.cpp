/*
 * Keeps the choice of the concrete view class, CDownloaderFrameView, in one place.
 */
#include "app/program/view_factory.h"

#include "ui/main/downloader_frame_view.h"

namespace tollaven {

std::unique_ptr<IFrameView> MakeProgramView(CDownloaderDoc& document, QWidget* parent) {
    return CDownloaderFrameView::Make(document, parent);
}

} // namespace tollaven
