/*
 * Keeps the shader's source bytes for the object's whole life, so unload can give up the device
 * handle and reload can create it again without reading the file a second time.
 */
#include "resource/cShader.h"

#include "iGraphics.h"
#include "iResourceManager.h"
#include "resource/cMeshReader.h"

namespace Engine {

cShader::cShader(const cString& name) : cResource(name), m_source(cMeshReader::readFile(name))
{
    reload();
}

cShader::~cShader()
{
    if (m_handle != 0 && iGraphResourceCreator::m_this)
        iGraphResourceCreator::m_this->releaseShader(m_handle);
}

void cShader::reload()
{
    if (iGraphResourceCreator::m_this)
        iGraphResourceCreator::m_this->createShader(m_source.data(), getSourceSize(), m_handle);
}

void cShader::unload()
{
    if (iGraphResourceCreator::m_this)
        iGraphResourceCreator::m_this->releaseShader(m_handle);
    // Cleared with or without a device, so the destructor does not release the same handle again.
    m_handle = 0;
}

void cShader::registerWithResourceManager()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->registerCreator<iResourceManager::CK_SHADER>(
            [](const cString& name) { return new cShader(name); });
}

} // namespace Engine
