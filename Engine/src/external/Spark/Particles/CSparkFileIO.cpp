/*
 * Passes file calls on to a caller's reader, and answers with fixed values when there is none: 0,
 * or -1 for Seek.
 */
#include "CSparkFileIO.h"

namespace SparkParticles {

int32_t CSparkFileIO::Read(void* buffer, int32_t n)
{
    if (!m_pReader || n <= 0)
        return 0;
    return m_pReader->Read(buffer, n);
}

int32_t CSparkFileIO::Write(const void* buffer, int32_t n)
{
    if (!m_pReader || n <= 0)
        return 0;
    return m_pReader->Write(buffer, n);
}

int32_t CSparkFileIO::Seek(int32_t offset, int32_t origin)
{
    return m_pReader ? m_pReader->Seek(offset, origin) : -1;
}

int32_t CSparkFileIO::Tell()
{
    return m_pReader ? m_pReader->Tell() : 0;
}

int32_t CSparkFileIO::GetSize()
{
    if (!m_pReader)
        return 0;
    // The position is saved first, so a caller at byte 10 of 100 gets 100 and is put back at 10.
    const int32_t position = m_pReader->Tell();
    m_pReader->Seek(0, SeekEnd);
    const int32_t size = m_pReader->Tell();
    m_pReader->Seek(position, SeekBegin);
    return size;
}

} // namespace SparkParticles
