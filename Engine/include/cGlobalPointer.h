#pragma once
// A process-wide service pointer that owns what it holds: storing a new
// object deletes the previous one, storing null deletes the current one.
// Nothing is deleted at process exit (the services outlive the engine).

namespace Engine {

template <class T>
class cGlobalPointer {
public:
    constexpr cGlobalPointer() = default;
    cGlobalPointer(const cGlobalPointer&) = delete;
    cGlobalPointer& operator=(const cGlobalPointer&) = delete;

    cGlobalPointer& operator=(T* object)
    {
        if (object != m_object) {
            T* previous = m_object;
            m_object = object;
            delete previous;
        }
        return *this;
    }

    T* get() const { return m_object; }
    operator T*() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object = nullptr;
};

} // namespace Engine
