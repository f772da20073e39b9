#include "viewers/picture/screen_bitmap.h"

#include <QGuiApplication>
#include <QScreen>

#include "imaging/dib_section.h"

namespace tollaven {
namespace {

CDibSection& ScreenBitmap() {
    static CDibSection bitmap;
    return bitmap;
}

} // namespace

CDibSection* EnsureScreenBitmap() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return nullptr;
    // One canvas pixel per logical pixel, as the controls lay out their rows.
    const QSize size = screen->size();
    CDibSection& bitmap = ScreenBitmap();
    if (bitmap.EnsureSize(size.width(), size.height(), false) == kEnsureSizeFailed)
        return nullptr;
    return bitmap.GetBits() != nullptr ? &bitmap : nullptr;
}

void ReleaseScreenBitmap() {
    ScreenBitmap().Free();
}

} // namespace tollaven
