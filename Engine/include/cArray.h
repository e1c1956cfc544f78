#pragma once
// Fixed-size array of N values of T, filled with zeros when made.

#include <cstddef>
#include <vector>

template <typename T, std::size_t N>
class cArray : public std::vector<T> {
public:
    cArray() : std::vector<T>(N, T()) {}
    virtual ~cArray() = default;
    cArray(const cArray&) = default;
    cArray& operator=(const cArray&) = default;
};
