/*
 * Backs the lazy getters with a lock that makes itself on first use and a linked list of
 * destroyers for the exit. A getter registers a destroyer here after making its object; DestroyAll
 * then pops from the head until the list is empty.
 */
#include "core/tasks/singleton.h"

#include <cstdio>

namespace tollaven {

// Constant-initialised, so a static initialiser in another file can already lock it.
constinit CImmortalCriticalSection g_SingletonLock;

CCriticalSection& CImmortalCriticalSection::Get() {
    CCriticalSection* section = m_section.load(std::memory_order_acquire);
    if (section != nullptr)
        return *section;
    // Deliberately leaked: it must outlive every static destructor that might still lock it.
    auto* made = new CCriticalSection;
    // On failure the exchange loads the winner's pointer into section, which the last return uses.
    if (m_section.compare_exchange_strong(section, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread was first
    return *section;
}

CAtExitList& GetAtExitList() {
    static CAtExitList* list = new CAtExitList;
    return *list;
}

void RegisterAtExitObject(CSingletonDestroyer* destroyer) {
    GetAtExitList().Add(destroyer);
}

void CAtExitList::Add(CSingletonDestroyer* destroyer) {
    if (destroyer == nullptr)
        return;
    Node* node = new Node{destroyer, nullptr};
    CScopedLock lock(m_lock);
    if (m_tail != nullptr)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void CAtExitList::DestroyAll() {
    m_destroying.store(true, std::memory_order_release);
    for (;;) {
        Node* node = nullptr;
        {
            CScopedLock lock(m_lock);
            node = m_head;
            if (node == nullptr)
                break;
            m_head = node->next;
            // Without this reset, an Add made during a Destroy would append to a deleted node.
            if (m_head == nullptr)
                m_tail = nullptr;
            --m_count;
        }
        CSingletonDestroyer* destroyer = node->destroyer;
        delete node;
        destroyer->Destroy();
    }
}

int CAtExitList::GetCount() {
    CScopedLock lock(m_lock);
    return m_count;
}

namespace singleton_detail {

void ReportLateCreation(const char* what) {
    std::fprintf(stderr, "tollaven: %s was created while the process was shutting down\n", what);
}

} // namespace singleton_detail

} // namespace tollaven
