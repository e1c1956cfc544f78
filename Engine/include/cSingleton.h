#pragma once
// Makes a class the one instance of its kind, published through m_this.

namespace Engine {

template <class T>
class cSingleton {
public:
    // The current instance; null while none exists.
    static inline T* m_this = nullptr;

    // The cast below runs while T is still being built, so the sanitizer's
    // dynamic-type check (which sees only the base yet) is switched off here;
    // the pointer adjustment itself is the static one of the class layout.
#if defined(__GNUC__)
    __attribute__((no_sanitize("vptr")))
#endif
    cSingleton()
    {
        if (m_this)
            throw "Object already exist.";
        m_this = static_cast<T*>(this);
    }
    virtual ~cSingleton() { m_this = nullptr; }

    cSingleton(const cSingleton&) = delete;
    cSingleton& operator=(const cSingleton&) = delete;
};

} // namespace Engine
