/*
 * Brings a view's text up to date with a log by reading only what lies past the last offset read,
 * or everything when the front of the log has moved. The log's callback shares just
 * m_updatePending with Update; the offset and counters belong to Attach and Update, which must
 * therefore run on one thread.
 */
#include "viewers/editor/edit_log_follower.h"

#include "core/log/log.h"

namespace tollaven {

CEditLogFollower::~CEditLogFollower() {
    Attach(nullptr);
}

void CEditLogFollower::Attach(ILog* log) {
    if (m_log != nullptr) {
        // Once this returns the listener runs no more: the log removes it under its lock.
        m_log->RemoveListener(nullptr, this);
        m_log->Release();
    }
    m_log = log;
    m_readOffset = 0;
    m_changeCount = 0;
    m_linesRemoved = 0;
    m_updatePending.store(false);
    if (m_log != nullptr) {
        m_log->AddRef();
        m_log->AddListener(&CEditLogFollower::OnLogChanged, this);
    }
}

void CEditLogFollower::OnLogChanged(void* context) {
    auto* follower = static_cast<CEditLogFollower*>(context);
    // The exchange returns the old value, so of several changes before an update only the first
    // one posts.
    if (follower->m_updatePending.exchange(true))
        return;
    // After a failed post the flag is taken back; otherwise later changes would wait for a message
    // that never comes.
    if (!PostMessage(follower->m_window, kLogChangedMessage, 0, 0))
        follower->m_updatePending.store(false);
}

SLogUpdate CEditLogFollower::Update() {
    m_updatePending.store(false);
    SLogUpdate update;
    if (m_log == nullptr) {
        update.action = SLogUpdate::kClear;
        return update;
    }
    uint32_t changeCount = 0;
    size_t textLength = 0;
    int32_t linesHeld = 0;
    int32_t linesRemoved = 0;
    m_log->GetStats(changeCount, textLength, linesHeld, linesRemoved);
    if (changeCount == m_changeCount) {
        if (changeCount == 0)
            update.action = SLogUpdate::kClear;
        return update;
    }
    // Lines cut from the front move every offset: read the whole text again.
    if (textLength < m_readOffset || linesRemoved != m_linesRemoved)
        m_readOffset = 0;
    // The offset advances by what was really read, so a short read is continued next time.
    const size_t taken = m_log->GetTextPart(update.text, m_readOffset, textLength - m_readOffset);
    update.action = m_readOffset == 0 ? SLogUpdate::kReplace : SLogUpdate::kAppend;
    m_changeCount = changeCount;
    m_linesRemoved = linesRemoved;
    m_readOffset += taken;
    return update;
}

} // namespace tollaven
