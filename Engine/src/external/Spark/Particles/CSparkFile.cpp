/*
 * Parses a .spark image into meshes, shapes and emitter prototypes, then serves lookups, emitter
 * creation and texture upkeep from them. Read takes the sections in stored order and checks the
 * shape and emitter counts against the bytes left before allocating. Whether a shape is used is
 * worked out by walking the emitter prototypes; Read and CreateTextures both go by it unless the
 * library asks to keep all shapes. Before textures go, the library draws any pending batch that
 * uses one of the file's own. A wrong signature, version or count ends in a CSparkException.
 */
#include "CSparkFile.h"

#include "CSparkParticleEmitter.h"
#include "CSparkParticleLibrary.h"
#include "SparkParticles/CSparkException.h"
#include "external/Spark/FileManager/CArchive.h"

#include <cstring>

namespace SparkParticles {

// ---- reading helpers --------------------------------------------------------------

void CSparkReadContext::Fail() const
{
    throw CSparkException("Invalid or corrupted .spark file '%s'", m_pName);
}

void CSparkReadContext::CheckCount(uint32_t count, uint32_t minBytes)
{
    // The product is taken in 64 bits, since a damaged count such as 0xFFFFFFFF times 28 would
    // wrap in 32. A count that passes is bounded by a signed 32-bit byte total, so the callers'
    // casts to int32_t cannot turn negative. A negative remainder is taken as zero, which still
    // lets a count of 0 through.
    const int32_t left = m_Archive.Remaining();
    if (static_cast<uint64_t>(count) * minBytes > static_cast<uint64_t>(left < 0 ? 0 : left))
        Fail();
}

void CSparkReadContext::ReadParam(CSparkParticleParam& param)
{
    const uint32_t count = m_Archive.ReadU32();
    // A key takes 28 bytes: two floats and five words.
    CheckCount(count, 28);
    param.FreeKeyList();
    if (count > 0) {
        param.CreateKeyList(static_cast<int32_t>(count));
        for (int32_t i = 0; i < param.GetNumKeys(); ++i) {
            CSparkParticleParam::SKey& key = param.GetKey(i);
            key.time = m_Archive.ReadF32();
            key.value = m_Archive.ReadF32();
            // Stored in the order w1, w2, w4, w3, w5.
            key.extra[0] = m_Archive.ReadU32();
            key.extra[1] = m_Archive.ReadU32();
            key.extra[3] = m_Archive.ReadU32();
            key.extra[2] = m_Archive.ReadU32();
            key.extra[4] = m_Archive.ReadU32();
        }
    }
    param.m_bSmooth = m_Archive.ReadBool32();
}

void CSparkReadContext::ReadColorParam(CSparkParticleColorParam& param)
{
    const uint32_t count = m_Archive.ReadU32();
    CheckCount(count, 20);
    param.m_Keys.resize(count);
    for (CSparkParticleColorParam::SKey& key : param.m_Keys) {
        key.time = m_Archive.ReadF32();
        key.r = m_Archive.ReadF32();
        key.g = m_Archive.ReadF32();
        key.b = m_Archive.ReadF32();
        key.a = m_Archive.ReadF32();
    }
    param.m_nRepeat = m_Archive.ReadU32();
    param.m_bRandomPick = m_Archive.ReadBool32();
}

// ---- the file ---------------------------------------------------------------------

CSparkFile::CSparkFile(CSparkParticleLibrary* library) : m_pLibrary(library) {}

CSparkFile::~CSparkFile()
{
    // The batch check walks the shapes' frames, so it has to come before they are cleared.
    ReleaseBatchTexture();
    m_Emitters.Clear();
    m_Shapes.Clear();
    m_Meshes.Clear();
}

void CSparkFile::Read(CSparkReadContext& context)
{
    Engine::CArchive& ar = context.GetArchive();
    if (ar.ReadU32() != SPARK_FILE_ID)
        throw CSparkException("Invalid .spark file ID");
    const uint32_t version = ar.ReadU32();
    if (version < SPARK_FILE_OLDEST_VERSION)
        throw CSparkException("File was saved using old Spark editor. Please, update this .spark file.");
    if (version > SPARK_FILE_NEWEST_VERSION)
        throw CSparkException(
            "File was saved using new Spark editor. Please, make sure your are using SDK from the same distribution.");

    m_Meshes.Read(context, version);

    const uint32_t shapes = ar.ReadU32();
    context.CheckCount(shapes, CSparkReadContext::kMinShapeBytes);
    m_Shapes.Create(static_cast<int32_t>(shapes), this);
    for (CSparkParticleShape& shape : m_Shapes)
        shape.Read(context, version);

    const uint32_t emitters = ar.ReadU32();
    context.CheckCount(emitters, CSparkReadContext::kMinEmitterBytes);
    m_Emitters.Create(static_cast<int32_t>(emitters), this, nullptr);
    for (CSparkParticleEmitterPrototype& emitter : m_Emitters)
        emitter.Read(context, version, 0);

    // This has to wait until the emitters are read, because IsShapeUsed searches them. With no
    // library the flag counts as unset, and unused shapes lose their frames.
    if (!m_pLibrary || !m_pLibrary->HasFlag(SPARK_FLAG_KEEP_ALL_SHAPES))
        for (CSparkParticleShape& shape : m_Shapes)
            if (!IsShapeUsed(&shape))
                shape.ClearFrames();

    m_Meshes.CreateVertexBuffers(m_pLibrary ? m_pLibrary->GetDevice() : nullptr);

    // Trailer: kept by the editor, not used here.
    if (version >= 0x16000)
        ar.ReadU32();
    // The oldest accepted version, 0x24000, passes both tests, so thirteen words are consumed.
    if (version >= 0x23000)
        for (int i = 0; i < 12; ++i)
            ar.ReadU32();
}

bool CSparkFile::IsShapeUsed(const CSparkParticleShape* shape) const
{
    CSparkParticleShapeIsUsedVisitor visitor(shape);
    for (const CSparkParticleEmitterPrototype& emitter : m_Emitters) {
        emitter.VisitShapes(visitor);
        if (visitor.IsUsed())
            return true;
    }
    return false;
}

CSparkParticleShape* CSparkFile::FindShape(int32_t id)
{
    for (CSparkParticleShape& shape : m_Shapes)
        if (shape.m_nId == id)
            return &shape;
    return nullptr;
}

void CSparkFile::CreateTextures()
{
    const bool all = m_pLibrary && m_pLibrary->HasFlag(SPARK_FLAG_KEEP_ALL_SHAPES);
    for (CSparkParticleShape& shape : m_Shapes)
        if (all || IsShapeUsed(&shape))
            shape.CreateTextures();
    m_Meshes.CreateBitmaps(m_pLibrary);
}

void CSparkFile::ReleaseBatchTexture()
{
    if (!m_pLibrary || !m_pLibrary->m_pBatchTexture)
        return;
    // One match is enough, since Flush deals with the pending batch as a whole. Frames marked
    // m_bAtlasTexture do not count, even when the pointer matches.
    for (CSparkParticleShape& shape : m_Shapes)
        for (CSparkParticleShapeFrame& frame : shape.m_pFrameList)
            if (frame.m_pTexture == m_pLibrary->m_pBatchTexture && !frame.m_bAtlasTexture) {
                // The pending batch is drawn while its texture still exists.
                m_pLibrary->Flush();
                return;
            }
}

void CSparkFile::DestroyTextures()
{
    ReleaseBatchTexture();
    for (CSparkParticleShape& shape : m_Shapes)
        shape.DestroyTextures();
}

void CSparkFile::InvalidateTextures()
{
    for (CSparkParticleShape& shape : m_Shapes)
        shape.InvalidateTextures();
}

ISparkParticleEmitter* CSparkFile::CreateEmitter(const char* name)
{
    // The downcast holds because FindEmitter returns either null or an element of m_Emitters. The
    // new emitter is not kept here, and it goes on using the prototype, so this file must outlive
    // it.
    CSparkParticleEmitterPrototype* prototype = static_cast<CSparkParticleEmitterPrototype*>(FindEmitter(name));
    if (!prototype)
        throw CSparkException("Unable to find Spark emitter '%s'", name ? name : "");
    return new CSparkParticleEmitter(prototype);
}

ISparkParticleEmitterPrototype* CSparkFile::FindEmitter(const char* name)
{
    if (!name)
        return nullptr;
    for (CSparkParticleEmitterPrototype& emitter : m_Emitters)
        if (std::strcmp(emitter.m_Name.c_str(), name) == 0)
            return &emitter;
    return nullptr;
}

ISparkParticleEmitterPrototype* CSparkFile::GetEmitter(int32_t index)
{
    return m_Emitters.GetObject(index);
}

// The sums run over frames, while the return value counts shapes: one shape with two frames
// reporting 64 and 32 yields 128, 64 and a result of 1. A texture shared by two frames is added
// twice.
int32_t CSparkFile::GetTexturesSize(int32_t* a, int32_t* b)
{
    int32_t sumA = 0, sumB = 0;
    for (CSparkParticleShape& shape : m_Shapes)
        for (CSparkParticleShapeFrame& frame : shape.m_pFrameList)
            if (frame.m_pTexture) {
                int32_t x = 0, y = 0;
                frame.m_pTexture->GetSize(&x, &y);
                sumA += x;
                sumB += y;
            }
    if (a)
        *a = sumA;
    if (b)
        *b = sumB;
    return m_Shapes.GetNumObjects();
}

} // namespace SparkParticles
