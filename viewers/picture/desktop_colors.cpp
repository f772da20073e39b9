#include "viewers/picture/desktop_colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "imaging/sys_color_pair.h"
#include "platform/window/system_colors.h"
#include "platform/window/window_message.h"

namespace tollaven {
namespace {

void CopyPaletteColors() {
    for (int32_t index = 0; index < kSysColorCount; ++index) {
        // The entries the palette has no role for keep the classic scheme's colours.
        if (GetSysQColor(index).isValid()) {
            SetSysColor(index, GetPaletteColorRef(index));
        }
    }
}

// Lives as a child of the application object, so it goes with it.
class CPaletteFollower : public QObject {
public:
    explicit CPaletteFollower(QCoreApplication* application) : QObject(application) {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Installed after the idle pass, this filter is the first of our code to see an event
        // posted from another thread.
        AcceptEventHandOver();
        // Qt tells the application object itself once its palette has changed.
        if (event->type() == QEvent::ApplicationPaletteChange &&
            watched == QCoreApplication::instance()) {
            CopyPaletteColors();
        }
        return false;
    }
};

} // namespace

void FollowApplicationPalette() {
    static QPointer<CPaletteFollower> follower;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || follower != nullptr) {
        return;
    }
    follower = new CPaletteFollower(application);
    CopyPaletteColors();
}

} // namespace tollaven
