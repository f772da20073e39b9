#pragma once
// The view the program's main window shows.

#include "ui/main/frame_view.h"

namespace tollaven {

std::unique_ptr<IFrameView> MakeProgramView(CDownloaderDoc& document, QWidget* parent);

} // namespace tollaven
