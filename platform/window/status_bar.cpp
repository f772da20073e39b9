/*
 * Keeps the idle text and the lock indicators current through two triggers. Qt's messageChanged
 * signal brings the idle text back once a message empties, and a handler on the idle pass redraws
 * the indicators from the lock-key source. The handler is registered in the constructor and
 * removed in the destructor.
 */
#include "platform/window/status_bar.h"

#include <QLabel>

#include "platform/window/idle_pass.h"
#include "platform/window/string_table.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

// Whether the lock an indicator stands for is on; nothing for an id that is no lock indicator.
std::optional<bool> IsLockOn(uint32_t id, const std::optional<SLockKeys>& keys) {
    switch (id) {
    case kStringIndicatorCaps:
        // Unknown lock states read as off, which blanks the pane; that differs from the empty
        // result below, which marks an ordinary text.
        return keys.has_value() && keys->caps;
    case kStringIndicatorNum:
        return keys.has_value() && keys->num;
    case kStringIndicatorScroll:
        return keys.has_value() && keys->scroll;
    default:
        return std::nullopt;
    }
}

} // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent), m_lockKeys(QueryLockKeys) {
    // A prompt that ends (the pointer leaves a menu item, the menu closes) clears the message.
    connect(this, &QStatusBar::messageChanged, this,
            [this](const QString& message) { ShowIdleTextIfEmpty(message); });
    m_idleToken = CIdlePass::Instance().AddHandler([this] { UpdateIndicators(); });
}

CStatusBar::~CStatusBar() {
    // The handler captures this, so it must be gone before the bar is.
    CIdlePass::Instance().RemoveHandler(m_idleToken);
}

void CStatusBar::SetIdleText(const QString& text) {
    // Decided before m_idleText changes, since the old text is what marks the bar as idle. A
    // prompt on show is left alone, and the new text follows when it ends.
    const bool idle = currentMessage().isEmpty() || currentMessage() == m_idleText;
    m_idleText = text;
    if (idle) {
        showMessage(m_idleText);
    }
}

void CStatusBar::ShowIdleTextIfEmpty(const QString& message) {
    // showMessage emits messageChanged again, this time with a non-empty text, so the first test
    // ends the round trip.
    if (message.isEmpty() && !m_idleText.isEmpty()) {
        showMessage(m_idleText);
    }
}

void CStatusBar::SetIndicators(const CStringTable& strings, const std::vector<uint32_t>& ids) {
    for (const SIndicator& indicator : m_indicators) {
        // removeWidget only hides the pane and leaves it a child of the bar, so it is deleted
        // separately.
        removeWidget(indicator.pane);
        delete indicator.pane;
    }
    m_indicators.clear();
    for (uint32_t id : ids) {
        const QString text = strings.Load(id);
        // Made with its full text so that the minimum width is measured before UpdateIndicators
        // can blank it.
        auto* pane = new QLabel(text, this);
        pane->setAlignment(Qt::AlignCenter);
        pane->setTextFormat(Qt::PlainText);
        // A blank indicator keeps its place, so that the panes beside it do not move.
        pane->setMinimumWidth(pane->sizeHint().width() + pane->fontMetrics().averageCharWidth());
        addPermanentWidget(pane);
        m_indicators.push_back({id, text, pane});
    }
    UpdateIndicators();
}

QLabel* CStatusBar::FindIndicator(uint32_t id) const {
    for (const SIndicator& indicator : m_indicators) {
        if (indicator.id == id) {
            return indicator.pane;
        }
    }
    return nullptr;
}

void CStatusBar::SetLockKeySource(LockKeySource source) {
    m_lockKeys = std::move(source);
    UpdateIndicators();
}

void CStatusBar::UpdateIndicators() {
    if (m_indicators.empty()) {
        return;
    }
    // The source may be an empty function, and calling that would throw; it then counts as
    // unknown.
    const std::optional<SLockKeys> keys = m_lockKeys ? m_lockKeys() : std::nullopt;
    for (const SIndicator& indicator : m_indicators) {
        const std::optional<bool> on = IsLockOn(indicator.id, keys);
        // An id that is no lock indicator has no value, and value_or(true) keeps its text on show.
        indicator.pane->setText(on.value_or(true) ? indicator.text : QString());
    }
}

} // namespace tollaven
