#pragma once
// The particle kit's exceptions: a formatted message, and for device
// failures the code the device answered.

#include <cstdint>
#include <exception>
#include <string>

namespace SparkParticles {

class CSparkException : public std::exception {
public:
    // printf-style.
    explicit CSparkException(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* GetMessage() const { return m_Message.c_str(); }
    const char* what() const noexcept override { return m_Message.c_str(); }

protected:
    CSparkException() = default;
    std::string m_Message;
};

namespace SparkGraphics {

class CSparkGraphicsException : public CSparkException {
public:
    // printf-style, with the device's error code.
    CSparkGraphicsException(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    int32_t GetErrorCode() const { return m_nCode; }

private:
    int32_t m_nCode = 0;
};

} // namespace SparkGraphics
} // namespace SparkParticles
