#pragma once
// Sending the library's quad batch to the device.

namespace SparkParticles {

class CSparkParticleLibrary;

// Uploads the written vertices (discard: the device may drop the buffer's
// previous contents) and draws them with the texture set on the device; the
// batch is empty afterwards. Throws SparkGraphics::CSparkGraphicsException
// "Can't copy data to particles vertex buffer" when the upload fails.
void SendParticleBatch(CSparkParticleLibrary& library, bool discard);

} // namespace SparkParticles
