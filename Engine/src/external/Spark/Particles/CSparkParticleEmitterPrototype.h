/*
 * Describes one emitter of an effect through public curves and settings, which Read fills and the
 * layer runtime uses for births. The description is a tree: an emitter owns layer prototypes, a
 * layer can hold child emitter prototypes, and plain pointers lead back up. Shape visitors walk it
 * to find out which shapes are in use. Running emitters point to their prototype, so it has to
 * outlive them.
 */
#pragma once
// An emitter as an effect file describes it: the emitter curves, the
// emission shape and the layer prototypes. Instances are made from it.

#include "CSparkObjectArray.h"
#include "CSparkParticleLayerPrototype.h"
#include "CSparkParticleParam.h"
#include "SparkParticles/ISparkParticleEmitter.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdint>

namespace SparkParticles {

class CSparkFile;
class CSparkParticleLibrary;
class CSparkReadContext;

// Read stores the number from the file as it is, so these values belong to the file format and
// must not be renumbered. An unknown number emits from the emitter position, like a point.
enum {
    SPARK_SHAPE_POINT = 0,
    SPARK_SHAPE_LINE = 1,
    SPARK_SHAPE_ELLIPSE = 2,
    SPARK_SHAPE_ELLIPSE_AREA = 3,
    SPARK_SHAPE_RECTANGLE = 4,
};

// Also a file value. A child attached at birth travels with its particle from the start; one
// attached at death is created when the particle's life ends and stays with it while it dies.
enum { SPARK_ATTACH_AT_BIRTH = 0, SPARK_ATTACH_AT_DEATH = 1 };

// Called with each layer's shape while a prototype tree is walked.
class ISparkParticleShapeVisitor {
public:
    virtual void Visit(const CSparkParticleShape* shape) = 0;
    virtual ~ISparkParticleShapeVisitor() = default;
};

// Records whether one shape is referred to.
class CSparkParticleShapeIsUsedVisitor : public ISparkParticleShapeVisitor {
public:
    explicit CSparkParticleShapeIsUsedVisitor(const CSparkParticleShape* shape) : m_pShape(shape) {}
    void Visit(const CSparkParticleShape* shape) override
    {
        // Null never counts as used, even if the visitor was made with null. The flag stays set
        // once a match is found, so a new search needs a new visitor.
        if (shape && shape == m_pShape)
            m_bUsed = true;
    }
    bool IsUsed() const { return m_bUsed; }

private:
    const CSparkParticleShape* m_pShape;
    bool m_bUsed = false;
};

class CSparkParticleEmitterPrototype : public ISparkParticleEmitterPrototype {
public:
    // parentLayer: the layer holding a child prototype (null at the top).
    CSparkParticleEmitterPrototype(CSparkFile* file, CSparkParticleLayerPrototype* parentLayer);
    ~CSparkParticleEmitterPrototype() override;
    // The layers receive a pointer to this object in Read, so it must stay where it was made.
    CSparkParticleEmitterPrototype(const CSparkParticleEmitterPrototype&) = delete;
    CSparkParticleEmitterPrototype& operator=(const CSparkParticleEmitterPrototype&) = delete;

    // depth: nesting level of this prototype (0 at the top).
    void Read(CSparkReadContext& context, uint32_t version, int32_t depth);
    void VisitShapes(ISparkParticleShapeVisitor& visitor) const;

    CSparkFile* GetSparkFile() const { return m_pSparkFile; }
    CSparkParticleLibrary* GetLibrary() const;
    CSparkParticleLayerPrototype* GetParentLayer() const { return m_pParentLayer; }
    // The emitter prototype of the parent layer, or null.
    CSparkParticleEmitterPrototype* GetParentEmitter() const;
    int32_t GetNumLayers() const { return m_Layers.GetNumObjects(); }
    CSparkParticleLayerPrototype* GetLayer(int32_t i) { return m_Layers.GetObject(i); }
    const CSparkParticleLayerPrototype* GetLayer(int32_t i) const { return m_Layers.GetObject(i); }

    // ISparkParticleEmitter. Operations of running emitters only do nothing here.
    void Reset() override;
    int32_t Render() override;
    int32_t Render(int32_t count, int32_t random) override;
    void Prepare(float time, float dt) override;
    void Prepare(float time, float dt, float x, float y, float z, bool emit) override;
    void Move(float time, float dt) override;
    bool GetRootFlag() override;
    const char* GetName() override { return m_Name.c_str(); }
    void SetCameraMatrix(const float* matrix) override;
    void SetLocalMatrix(const float* matrix) override;
    void SetParams3(float x, float y, float z) override;
    void GetParams3(float* x, float* y, float* z) override;
    void SetParams4(float r, float g, float b, float a) override;
    void GetParams4(float* r, float* g, float* b, float* a) override;
    void SetColor(float r, float g, float b, float a) override;
    void GetColor(float* r, float* g, float* b, float* a) override;
    bool HasParticles() override;
    int32_t GetNumParticles() override;
    void AddCollisionObject(ISparkCollisionObject* object) override;
    void SetOffset(float x, float y, float z) override;
    void GetOffset(float* x, float* y, float* z) override;
    void SetScale(float scale) override;
    float GetScale() override;
    void SetEmissionAngle(float angle) override;
    void SetPair(SparkBirthCallback callback, void* data) override;
    void SetUserValue(intptr_t value) override { m_nUserValue = value; }
    intptr_t GetUserValue() override { return m_nUserValue; }
    float GetPrototypeValue() override { return m_fPrototypeValue; }
    bool HasFlaggedLayer() override;

    CSparkParticleParam lifeFactor;
    CSparkParticleParam sizeFactor;
    // Multiplies the layer's own rate, as the other factors do for their values: 30 births per
    // second with a factor of 0.5 make 15.
    CSparkParticleParam rateFactor;
    CSparkParticleParam spinFactor;
    CSparkParticleParam speedFactor;
    CSparkParticleParam visibilityFactor;
    CSparkParticleParam motionRandFactor;
    CSparkParticleParam emissionAngle;
    CSparkParticleParam emissionSpread;
    CSparkParticleParam weightFactor;
    CSparkParticleParam particleScale;
    CSparkParticleParam shapeAngle;
    // A full extent, not a half one: points lie at most half of it to either side of the emitter
    // position.
    CSparkParticleParam shapeWidth;
    CSparkParticleParam shapeHeight;
    CSparkParticleParam tintBlend;
    CSparkParticleParam forceFactor;
    CSparkParticleParam extraFactor;
    CSparkParticleParam orbitFactor;
    CSparkParticleParam attractionFactor;
    CSparkParticleParam meshSpinFactor;

    Engine::CStringBase m_Name;
    float m_Force[3] = {0, 0, 0};
    float m_TintColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // Places particles on a regular grid instead of at random. One birth then fills the whole
    // grid: 4 by 3 on a rectangle makes 12 particles.
    bool m_bUniform = false;
    int32_t m_nGridX = 1;
    // Counts for the rectangle and the filled ellipse; the line and the ellipse outline use
    // m_nGridX alone.
    int32_t m_nGridY = 1;
    // Alone, this turns emission directions round. With m_bBothSides as well, particles go both
    // ways, alternating on a uniform grid and by a random draw otherwise. Points and rectangles
    // ignore both flags.
    bool m_bReverse = false;
    bool m_bBothSides = true;
    int32_t m_nShapeType = SPARK_SHAPE_POINT;
    bool m_b3D = false;        // prototype flags bit 0
    bool m_bKeptFlag = true;   // prototype flags bit 1, stored inverted
    int32_t m_nAttachMode = SPARK_ATTACH_AT_BIRTH;
    float m_fPrototypeValue = 100.0f;
    intptr_t m_nUserValue = 0;

    CSparkObjectArray<CSparkParticleLayerPrototype> m_Layers;

private:
    // Not owned. With a null file GetLibrary returns null.
    CSparkFile* m_pSparkFile;
    CSparkParticleLayerPrototype* m_pParentLayer;
};

} // namespace SparkParticles
