#pragma once
// A shader source (type 3), read from a "vsh" file; the graphics device's
// creation interface turns it into a shader handle.

#include "cResource.h"

#include <cstdint>
#include <vector>

namespace Engine {

class cShader : public cResource {
public:
    // Reads the source of that name (empty when the file cannot be opened)
    // and creates the shader.
    explicit cShader(const cString& name);
    // Releases a handle still held.
    ~cShader() override;

    eResourceType getType() const override { return RT_SHADER; }
    // Releases the handle (0 afterwards).
    void unload() override;
    // Creates the shader from the source.
    void reload() override;

    uint32_t getHandle() const { return m_handle; }
    const uint8_t* getSource() const { return m_source.data(); }
    uint32_t getSourceSize() const { return static_cast<uint32_t>(m_source.size()); }

    // Registers the shader kind with the resource manager, when one exists.
    static void registerWithResourceManager();

private:
    uint32_t m_handle = 0;
    std::vector<uint8_t> m_source;
};

} // namespace Engine
