#pragma once
// Level objects that write themselves into the resume file and read
// themselves back. The file may be null; then nothing happens.

namespace Engine {
class iFile;
}

class iSerializable {
public:
    virtual ~iSerializable() = default;
    virtual void save(Engine::iFile* file) = 0;
    virtual void load(Engine::iFile* file) = 0;
};
