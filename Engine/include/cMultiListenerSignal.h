#pragma once
// Listener signals: sets of slots, each binding a receiver object, one of its
// member functions and a user word. A raise calls the slots attached when it
// started, in the order of the slot objects' addresses. Main thread only.
//
// A slot detached while a raise of its signal runs is not called any more and
// is freed once the outermost raise of that signal has ended. A receiver may
// also destroy the signal itself from inside a raise: the raise then stops.

#include "EngineAssert.h"

#include <memory>
#include <set>
#include <vector>

namespace signal_detail {

template <class T>
struct tIdentity {
    using type = T;
};

// The interface of every slot taking Args.
template <class... Args>
class tSlotBase {
public:
    virtual ~tSlotBase() = default;
    virtual void invoke(Args... args) = 0;
};

// A receiver, its member function and the user word handed back as last argument.
template <class C, class... Args>
class tSlot : public tSlotBase<Args...> {
public:
    using Method = void (C::*)(Args..., void*);

    tSlot(C* object, Method method, void* user) : m_object(object), m_method(method), m_user(user) {}

    void invoke(Args... args) override { (m_object->*m_method)(args..., m_user); }

    bool equals(const C* object, Method method, const void* user) const
    {
        return m_object == object && m_method == method && m_user == user;
    }

private:
    C* m_object;
    Method m_method;
    void* m_user;
};

// The slot set shared by every signal: ownership, lookup and the raise walk.
template <class... Args>
class tSignalCore {
public:
    using Slot = tSlotBase<Args...>;

    tSignalCore() = default;
    tSignalCore(const tSignalCore&) = delete;
    tSignalCore& operator=(const tSignalCore&) = delete;

    ~tSignalCore()
    {
        for (Raise* r = m_raises; r; r = r->outer)
            r->signalGone = true;
        for (Slot* slot : m_slots)
            delete slot;
    }

protected:
    template <class C>
    static bool checkMethod(void (C::*method)(Args..., void*))
    {
        ENGINE_SOFT_ASSERT(method != nullptr, "_mf != nullptr");
        return method != nullptr;
    }

    template <class C>
    Slot* find(const C* object, void (C::*method)(Args..., void*), const void* user) const
    {
        for (Slot* slot : m_slots) {
            auto* typed = dynamic_cast<const tSlot<C, Args...>*>(slot);
            if (typed && typed->equals(object, method, user))
                return slot;
        }
        return nullptr;
    }

    template <class C>
    void add(C* object, void (C::*method)(Args..., void*), void* user)
    {
        auto slot = std::make_unique<tSlot<C, Args...>>(object, method, user);
        m_slots.insert(slot.get());
        slot.release();
    }

    // Takes the slot out of the set; during a raise it is kept until the raise ends.
    void drop(Slot* slot)
    {
        m_slots.erase(slot);
        if (m_raises)
            m_retired.emplace_back(slot);
        else
            delete slot;
    }

    void dropAll()
    {
        std::set<Slot*> slots;
        slots.swap(m_slots);
        for (Slot* slot : slots) {
            if (m_raises)
                m_retired.emplace_back(slot);
            else
                delete slot;
        }
    }

    template <class... Passed>
    void raiseAll(Passed&&... args)
    {
        // Slots attached later are not in the snapshot; slots detached later are
        // no longer in m_slots, and they are not freed while a raise runs, so
        // their addresses cannot come back for a new slot.
        const std::vector<Slot*> snapshot(m_slots.begin(), m_slots.end());
        Raise raise{m_raises};
        m_raises = &raise;
        struct Exit {
            tSignalCore& signal;
            Raise& raise;
            ~Exit()
            {
                if (raise.signalGone)
                    return;
                signal.m_raises = raise.outer;
                if (!signal.m_raises)
                    signal.m_retired.clear();
            }
        } leave{*this, raise};

        for (Slot* slot : snapshot) {
            if (m_slots.find(slot) == m_slots.end())
                continue;
            slot->invoke(args...);
            if (raise.signalGone)
                return;
        }
    }

private:
    struct Raise {
        Raise* outer;
        bool signalGone = false;
    };

    std::set<Slot*> m_slots;                    // owned; ordered by slot address
    std::vector<std::unique_ptr<Slot>> m_retired;  // detached during a raise
    Raise* m_raises = nullptr;                  // innermost running raise
};

// Shared by the signals with arguments: an equal attach keeps the existing slot.
template <class... Args>
class tSignalN : protected tSignalCore<Args...> {
    using Core = tSignalCore<Args...>;

public:
    template <class C>
    void attach(C* object, void (tIdentity<C>::type::*method)(Args..., void*), void* user = nullptr)
    {
        if (!Core::checkMethod(method))
            return;
        if (!Core::find(object, method, user))
            Core::add(object, method, user);
    }

    template <class C>
    void detach(C* object, void (tIdentity<C>::type::*method)(Args..., void*), void* user = nullptr)
    {
        if (!Core::checkMethod(method))
            return;
        if (auto* slot = Core::find(object, method, user))
            Core::drop(slot);
    }

    void raise(Args... args) { Core::raiseAll(args...); }
};

} // namespace signal_detail

using iSlot0 = signal_detail::tSlotBase<>;
template <class C>
using cSlot0 = signal_detail::tSlot<C>;
template <class T>
using iSlot = signal_detail::tSlotBase<T>;
template <class C, class T>
using cSlot = signal_detail::tSlot<C, T>;
template <class A, class B>
using iSlot2 = signal_detail::tSlotBase<A, B>;
template <class C, class A, class B>
using cSlot2 = signal_detail::tSlot<C, A, B>;
template <class A, class B, class D>
using iSlot3 = signal_detail::tSlotBase<A, B, D>;
template <class C, class A, class B, class D>
using cSlot3 = signal_detail::tSlot<C, A, B, D>;

// A signal without arguments; an equal attach replaces the slot.
class cMultiListenerSignal0 : private signal_detail::tSignalCore<> {
public:
    template <class C>
    void attach(C* object, void (signal_detail::tIdentity<C>::type::*method)(void*), void* user = nullptr)
    {
        if (!checkMethod(method))
            return;
        if (iSlot0* old = find(object, method, user))
            drop(old);
        add(object, method, user);
    }

    template <class C>
    void remove(C* object, void (signal_detail::tIdentity<C>::type::*method)(void*), void* user = nullptr)
    {
        if (!checkMethod(method))
            return;
        if (iSlot0* slot = find(object, method, user))
            drop(slot);
    }

    void raise() { raiseAll(); }
};

template <class T>
class cMultiListenerSignal1 : public signal_detail::tSignalN<T> {
public:
    // Destroys every slot.
    void clear() { this->dropAll(); }
};

template <class A, class B>
class cMultiListenerSignal2 : public signal_detail::tSignalN<A, B> {};

template <class A, class B, class D>
class cMultiListenerSignal3 : public signal_detail::tSignalN<A, B, D> {};
