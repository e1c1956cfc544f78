#pragma once
// Cuts the received TCP byte stream into units: frame bodies (the 7-byte header
// removed) and 9-byte ping answers, which are recognised only at a frame start.
// Headers, bodies and ping answers may arrive split across any number of reads.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class FrameAssembler {
public:
    static constexpr std::size_t HEADER_SIZE = 7;
    static constexpr std::size_t PING_ANSWER_SIZE = 9;
    // Largest frame accepted, header included.
    static constexpr std::uint32_t MAX_FRAME_SIZE = 1024 * 1024;

    enum Result { UNIT, NEED_MORE, BAD_LENGTH };

    void feed(const unsigned char* data, std::size_t size);
    // The next whole unit into unit. BAD_LENGTH for an announced length below
    // the header size or above MAX_FRAME_SIZE; the stream cannot be trusted
    // after that and the assembler stays failed until reset.
    Result next(std::vector<unsigned char>& unit);
    void reset();

    // Bytes held that do not make a whole unit yet.
    std::size_t buffered() const { return mBuffer.size() - mStart; }
    // The length announced by the frame that failed.
    std::uint32_t badLength() const { return mBadLength; }

private:
    std::vector<unsigned char> mBuffer;
    std::size_t mStart = 0;
    bool mFailed = false;
    std::uint32_t mBadLength = 0;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
