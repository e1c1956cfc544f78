#pragma once
// The profile store's process-wide property maps, for tests that read them or
// start from empty ones.

#include "cProfile.h"

namespace profile_test {

template <class T>
auto& props()
{
    return Engine::cProfile::sProps<T>::m_props;
}

inline void clearProfileMaps()
{
    props<float>().clear();
    props<double>().clear();
    props<int>().clear();
    props<unsigned int>().clear();
    props<long>().clear();
    props<unsigned long>().clear();
    props<long long>().clear();
    props<Engine::cColor>().clear();
    props<bool>().clear();
    props<unsigned short>().clear();
    props<Engine::cVector2>().clear();
    props<Engine::cString>().clear();
    props<Engine::cWString>().clear();
}

} // namespace profile_test
