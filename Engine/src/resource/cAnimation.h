#pragma once
// A transform animation (type 6), read from an "anim" file: tracks of keys,
// each key a matrix and a 32-bit value.

#include "cMatrix4.h"
#include "cResource.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace Engine {

class cAnimation : public cResource {
public:
    struct sKey {
        cMatrix4 matrix;
        uint32_t value = 0;
    };
    struct sTrack {
        std::list<sKey> keys;
        int32_t value = 0;
    };

    // Reads the file of that name at once. Throws the C strings
    // "Invalid resource format" and "Unexpected end of source".
    explicit cAnimation(const cString& name);
    // The same over bytes in memory.
    cAnimation(const cString& name, const uint8_t* data, size_t size);

    eResourceType getType() const override { return RT_ANIMATION; }

    float getHeaderValue() const { return m_headerValue; }
    float getCurrentValue() const { return m_currentValue; }
    const std::vector<sTrack>& getTracks() const { return m_tracks; }
    std::vector<cMatrix4>& getTrackMatrices() { return m_matrices; }
    std::vector<bool>& getTrackFlags() { return m_flags; }

    // Registers the animation kind with the resource manager, when one exists.
    static void registerWithResourceManager();

private:
    void read(const uint8_t* data, size_t size);

    float m_headerValue = 1.0f;
    float m_currentValue = -1.0f;
    std::vector<bool> m_flags;
    std::vector<cMatrix4> m_matrices;
    std::vector<sTrack> m_tracks;
};

} // namespace Engine
