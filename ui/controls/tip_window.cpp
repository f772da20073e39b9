#include "ui/controls/tip_window.h"

namespace tollaven {

namespace {

TipWindowFactory& Factory() {
    static TipWindowFactory factory;
    return factory;
}

} // namespace

void SetTipWindowFactory(TipWindowFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<ITipWindow> MakeTipWindow(QWidget& owner) {
    return Factory() ? Factory()(owner) : nullptr;
}

} // namespace tollaven
