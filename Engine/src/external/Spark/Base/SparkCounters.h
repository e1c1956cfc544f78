#pragma once
// Reference counters of the particle kit: each operation answers the new value.

#include <cstdint>

namespace Engine {

inline int32_t CounterIncrement(int32_t& counter)
{
    return __atomic_add_fetch(&counter, 1, __ATOMIC_ACQ_REL);
}

inline int32_t CounterDecrement(int32_t& counter)
{
    return __atomic_sub_fetch(&counter, 1, __ATOMIC_ACQ_REL);
}

} // namespace Engine
