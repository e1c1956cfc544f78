#pragma once
// The particle kit's process-wide singletons: one instance of T, created on
// first use under the language's one-time guard and destroyed at exit.

namespace Engine {

template <class T>
class CSingleton {
public:
    static T& GetSingleton()
    {
        static T instance;
        return instance;
    }

protected:
    CSingleton() = default;
    ~CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;
};

} // namespace Engine
