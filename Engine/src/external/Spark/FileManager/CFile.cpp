/*
 * Reads a file through a chain of objects: the C stream, a CStdioFile over it and a CInFile window
 * that the read, seek and size calls go to. Open reaches SetFile by way of the file manager, and a
 * non-null window is what marks the file as open.
 */
#include "external/Spark/FileManager/CFile.h"

#include "EngineAssert.h"
#include "external/Spark/Base/CException.h"
#include "external/Spark/FileManager/CFileManager.h"
#include "external/Spark/Log/CLog.h"

namespace Engine {

bool CFile::Open(const char* name)
{
    Close();
    if (!name || !CFileManager::GetSingleton().OpenFile(this, name)) {
        CLog::GetSingleton().Write("CFile::Open(...) : Unable to open file '%s'", name ? name : "");
        return false;
    }
    // Set only now because SetFile calls Close, which empties the name.
    m_Name = name;
    return true;
}

void CFile::SetFile(FILE* stream)
{
    Close();
    if (!stream)
        return;
    // Stored before the window is made, so that Close in the handler below also closes the stream.
    m_pStream = stream;
    m_pStdioFile = std::make_unique<CStdioFile>(stream);
    try {
        m_pInFile = std::make_unique<CInFile>(m_pStdioFile.get(), 0, -1);
    } catch (const CException&) {
        // A stream that cannot report its size (a pipe) is not a readable file.
        Close();
    }
}

void CFile::Close()
{
    m_Name.Empty();
    // The window points to the stdio file and that to the stream, so they go in reverse order.
    m_pInFile.reset();
    m_pStdioFile.reset();
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

int32_t CFile::Read(void* buffer, int32_t n)
{
    ENGINE_SOFT_ASSERT(m_pInFile != nullptr, "m_pInFile != NULL");
    return m_pInFile ? m_pInFile->Read(buffer, n) : 0;
}

int32_t CFile::Write(const void*, int32_t)
{
    return 0;
}

int32_t CFile::Seek(int32_t offset, int32_t origin)
{
    ENGINE_SOFT_ASSERT(m_pInFile != nullptr, "m_pInFile != NULL");
    return m_pInFile ? m_pInFile->Seek(offset, origin) : -1;
}

int32_t CFile::Tell()
{
    ENGINE_SOFT_ASSERT(m_pInFile != nullptr, "m_pInFile != NULL");
    return m_pInFile ? m_pInFile->Tell() : -1;
}

int32_t CFile::GetSize()
{
    ENGINE_SOFT_ASSERT(m_pInFile != nullptr, "m_pInFile != NULL");
    return m_pInFile ? m_pInFile->GetSize() : -1;
}

} // namespace Engine
