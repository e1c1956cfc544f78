/*
 * Carries a message, formatted or ready-made, and hands it out through the std::exception
 * interface as well.
 */
#pragma once
// The support library's exception: one printf-style formatted message.

#include "external/Spark/StringClass/CStringBase.h"

#include <exception>

namespace Engine {

class CException : public std::exception {
public:
    // The attribute counts the implicit this as argument 1, so format is 2 and its values start at
    // 3.
    explicit CException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    explicit CException(const CStringBase& message) : m_Message(message) {}

    const char* GetMessage() const { return m_Message.c_str(); }
    const CStringBase& GetMessageString() const { return m_Message; }
    const char* what() const noexcept override { return m_Message.c_str(); }

private:
    CStringBase m_Message;
};

} // namespace Engine
