#pragma once
// Process-wide services are created on first use by whichever thread asks first, under one
// global lock, and destroyed at exit in the order they were created.
//
// The application must stop every thread that may use a service (transfer manager, walkers,
// loaders, the delayed-message thread) before it calls CAtExitList::DestroyAll at the end of
// main: a thread still running then could use an object that is being deleted.

#include <atomic>
#include <typeinfo>

#include "platform/kernel/critical_section.h"

namespace tollaven {

// A critical section that can be used at any moment of the process's life, including from
// static initialisers and at exit: the section itself is made on first use and never destroyed.
class CImmortalCriticalSection {
public:
    constexpr CImmortalCriticalSection() = default;

    // This instance's own section, made by whichever thread asks first.
    CCriticalSection& Get();
    void Lock() { Get().Lock(); }
    void Unlock() { Get().Unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::atomic<CCriticalSection*> m_section{nullptr};
};

// Held by every singleton getter while it creates its object.
extern CImmortalCriticalSection g_SingletonLock;

// What one singleton needs done at exit. Destroy does it and then deletes the destroyer.
class CSingletonDestroyer {
public:
    virtual ~CSingletonDestroyer() = default;
    virtual void Destroy() = 0;
};

// The objects to destroy at exit, first registered first.
class CAtExitList {
public:
    // Appends the destroyer at the tail; the list owns it until its Destroy runs.
    void Add(CSingletonDestroyer* destroyer);
    // Destroys every registered object, first registered first, including objects registered
    // while this runs. The list lock is not held during a Destroy, so a Destroy may use other
    // singletons or register more objects.
    void DestroyAll();
    int GetCount();
    // Whether DestroyAll has begun: singletons made after this point are a shutdown-order bug.
    bool IsDestroying() const { return m_destroying.load(std::memory_order_acquire); }

private:
    struct Node {
        CSingletonDestroyer* destroyer;
        Node* next;
    };

    CCriticalSection m_lock;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    std::atomic<bool> m_destroying{false};
};

// The process's one at-exit list; made on first use and never destroyed itself.
CAtExitList& GetAtExitList();
void RegisterAtExitObject(CSingletonDestroyer* destroyer);

namespace singleton_detail {
void ReportLateCreation(const char* what);
} // namespace singleton_detail

// The getter pattern for one lazily created object:
//   constinit CLazySingleton<CThing> g_thing;
//   CThing* GetThing() { return g_thing.Get(); }
// `DestroyPolicy` is what exit does with the object (by default delete it); it may be replaced,
// e.g. to stop a service before releasing it.
template <typename T>
struct DeleteAtExit {
    void operator()(T* object) const { delete object; }
};

template <typename T, typename DestroyPolicy = DeleteAtExit<T>>
class CLazySingleton {
public:
    constexpr CLazySingleton() = default;

    // The object, made on first use (its constructor runs under g_SingletonLock).
    T* Get() {
        T* object = m_object.load(std::memory_order_acquire);
        if (object != nullptr)
            return object;
        CScopedLock lock(g_SingletonLock.Get());
        object = m_object.load(std::memory_order_relaxed);
        if (object == nullptr) {
            if (GetAtExitList().IsDestroying())
                singleton_detail::ReportLateCreation(typeid(T).name());
            object = new T();
            m_object.store(object, std::memory_order_release);
            RegisterAtExitObject(new CDestroyer(*this));
        }
        return object;
    }

    // The object when it exists, without making it.
    T* Peek() const { return m_object.load(std::memory_order_acquire); }

private:
    class CDestroyer : public CSingletonDestroyer {
    public:
        explicit CDestroyer(CLazySingleton& owner) : m_owner(owner) {}
        void Destroy() override {
            T* object = nullptr;
            {
                CScopedLock lock(g_SingletonLock.Get());
                object = m_owner.m_object.exchange(nullptr, std::memory_order_acq_rel);
            }
            if (object != nullptr)
                DestroyPolicy{}(object);
            delete this;
        }

    private:
        CLazySingleton& m_owner;
    };

    std::atomic<T*> m_object{nullptr};
};

} // namespace tollaven
