#pragma once
// Delegates: static delegates wrap plain functions; a multicast delegate owns a
// list of delegates and calls them front to back. Main thread only.

#include "EngineAssert.h"

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

namespace tge {
namespace delegates {

// The interface of every delegate taking Params.
template <class... Params>
class IDelegate {
public:
    virtual ~IDelegate() = default;
    // True when the type describes this delegate's own class.
    virtual bool isType(const std::type_info& type) const = 0;
    virtual void invoke(Params... params) = 0;
    // True when other is a delegate of this one's class wrapping the same function.
    virtual bool equals(const IDelegate* other) const = 0;
    // True when the delegate calls a member function of a bound object; static delegates answer false.
    virtual bool isBoundToObject() const = 0;
};

// Wraps a plain function.
template <class... Params>
class cStaticDelegate : public IDelegate<Params...> {
public:
    using Function = void (*)(Params...);

    explicit cStaticDelegate(Function function) : m_function(function) {}

    bool isType(const std::type_info& type) const override { return type == typeid(cStaticDelegate); }

    void invoke(Params... params) override
    {
        ENGINE_SOFT_ASSERT(m_function != nullptr, "delegate without function");
        if (m_function)
            m_function(params...);
    }

    bool equals(const IDelegate<Params...>* other) const override
    {
        if (!other || !other->isType(typeid(cStaticDelegate)))
            return false;
        auto* same = dynamic_cast<const cStaticDelegate*>(other);
        return same && same->m_function == m_function;
    }

    bool isBoundToObject() const override { return false; }

private:
    Function m_function;
};

// Owns a list of delegates; operator() calls them in list order.
template <class... Params>
class cMultiDelegate {
public:
    using Delegate = IDelegate<Params...>;

    cMultiDelegate() = default;
    cMultiDelegate(const cMultiDelegate&) = delete;
    cMultiDelegate& operator=(const cMultiDelegate&) = delete;
    ~cMultiDelegate() { m_delegates.clear(); }

    // Appends the delegate and takes ownership of it, even when an equal one is listed.
    cMultiDelegate& operator+=(Delegate* delegate) { return *this += std::unique_ptr<Delegate>(delegate); }
    cMultiDelegate& operator+=(std::unique_ptr<Delegate> delegate)
    {
        ENGINE_SOFT_ASSERT(delegate != nullptr, "null delegate added");
        if (delegate)
            m_delegates.push_back(std::move(delegate));
        return *this;
    }

    // Walks the live list: a delegate appended during the walk is called in the same pass.
    void operator()(Params... params)
    {
        for (std::size_t i = 0; i < m_delegates.size(); ++i)
            m_delegates[i]->invoke(params...);
    }

private:
    std::vector<std::unique_ptr<Delegate>> m_delegates;
};

using IDelegate0 = IDelegate<>;
template <class P1>
using IDelegate1 = IDelegate<P1>;
template <class P1, class P2>
using IDelegate2 = IDelegate<P1, P2>;
template <class P1, class P2, class P3>
using IDelegate3 = IDelegate<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using IDelegate4 = IDelegate<P1, P2, P3, P4>;

using cStaticDelegate0 = cStaticDelegate<>;
template <class P1>
using cStaticDelegate1 = cStaticDelegate<P1>;
template <class P1, class P2>
using cStaticDelegate2 = cStaticDelegate<P1, P2>;
template <class P1, class P2, class P3>
using cStaticDelegate3 = cStaticDelegate<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using cStaticDelegate4 = cStaticDelegate<P1, P2, P3, P4>;

using cMultiDelegate0 = cMultiDelegate<>;
template <class P1>
using cMultiDelegate1 = cMultiDelegate<P1>;
template <class P1, class P2>
using cMultiDelegate2 = cMultiDelegate<P1, P2>;
template <class P1, class P2, class P3>
using cMultiDelegate3 = cMultiDelegate<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using cMultiDelegate4 = cMultiDelegate<P1, P2, P3, P4>;

} // namespace delegates
} // namespace tge
