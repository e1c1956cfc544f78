#pragma once
// The particle kit's text log. Messages are appended to a log buffer when
// one is given; without a buffer (as in this program) they are dropped.

#include "external/Spark/Base/CSingleton.h"
#include "external/Spark/StringClass/CStringBase.h"

namespace Engine {

class CLog : public CSingleton<CLog> {
public:
    // The buffer (not owned) that receives messages, one a line; null drops them.
    void SetBuffer(CStringBase* buffer) { m_pBuffer = buffer; }
    CStringBase* GetBuffer() const { return m_pBuffer; }

    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    friend class CSingleton<CLog>;
    CLog() = default;

    CStringBase* m_pBuffer = nullptr;
};

} // namespace Engine
