#pragma once
// The common base of every resource kind: name and use count.

#include "iResource.h"

#include <cstdint>

namespace Engine {

class cResource : public iResource {
public:
    // The name is kept as given; the resource manager passes it lower-cased
    // (empty for textures made from memory). The use count starts at 1.
    explicit cResource(const cString& name = cString());
    // Removes the resource from the resource manager's tables, when one exists.
    ~cResource() override;

    cResource(const cResource&) = delete;
    cResource& operator=(const cResource&) = delete;

    void unload() override {}
    void reload() override {}
    iResource* addRef() override;
    // A release without a use left is refused (soft assertion, answers false).
    bool release() override;
    bool isUsed() const override { return m_useCount > 0; }
    const cString& getName() const override { return m_name; }

    int32_t getUseCount() const { return m_useCount; }

private:
    int32_t m_useCount = 1;
    cString m_name;
};

} // namespace Engine
