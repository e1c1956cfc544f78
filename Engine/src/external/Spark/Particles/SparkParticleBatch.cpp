/*
 * Uploads the library's collected vertices and draws them as quads of four. SendParticleBatch
 * relies on the texture already set on the device and throws on failure, while Flush sets the
 * remembered texture itself and returns the error code.
 */
#include "SparkParticleBatch.h"

#include "CSparkParticleLibrary.h"
#include "SparkParticles/CSparkException.h"

namespace SparkParticles {

void SendParticleBatch(CSparkParticleLibrary& library, bool discard)
{
    const int32_t vertices = library.m_nBatchedVertices;
    // Emptied before the upload, so a throw below doesn't leave the same quads waiting.
    library.m_nBatchedVertices = 0;
    if (vertices <= 0 || library.m_pVertexBuffer == nullptr || library.GetDevice() == nullptr)
        return;
    const int32_t result = library.m_pVertexBuffer->SetData(
        library.m_pBatchMemory.get(), 0, uint32_t(vertices) * library.GetVertexSize(), discard ? 1 : 0);
    if (result < 0)
        throw SparkGraphics::CSparkGraphicsException(result, "Can't copy data to particles vertex buffer");
    library.GetDevice()->RenderQuads2(library.m_pVertexBuffer, 0, uint32_t(vertices) / 4, 0);
}

int32_t CSparkParticleLibrary::Flush()
{
    int32_t result = 0;
    const int32_t vertices = m_nBatchedVertices;
    m_nBatchedVertices = 0;
    if (vertices > 0 && m_pVertexBuffer != nullptr && m_pDevice != nullptr && m_pBatchMemory) {
        result = m_pVertexBuffer->SetData(m_pBatchMemory.get(), 0, uint32_t(vertices) * GetVertexSize(), 1);
        // A refused upload draws nothing rather than whatever the buffer held.
        if (result >= 0) {
            m_pDevice->SetTexture(0, m_pBatchTexture);
            m_pDevice->RenderQuads2(m_pVertexBuffer, 0, uint32_t(vertices) / 4, 0);
            result = 0;
        }
    }
    // With the flag down, the next list drawn sets its texture again even if it is the same one,
    // or null.
    m_pBatchTexture = nullptr;
    m_bBatchTextureSet = false;
    return result;
}

} // namespace SparkParticles
