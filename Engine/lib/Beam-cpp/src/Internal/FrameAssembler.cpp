/*
 * Received bytes collect in one buffer, and units are cut from its front by moving a read offset.
 * One feed can complete several units, so next has to be called until it returns something other
 * than UNIT. A bad length blocks both calls until reset.
 */
#include "Internal/FrameAssembler.h"

namespace Relay {
namespace Beam {
namespace Internal {

void FrameAssembler::feed(const unsigned char* data, std::size_t size)
{
    if (mFailed || !data || size == 0)
        return;
    // Used bytes are dropped only when nothing is left or 64 KiB of them have gathered, which
    // saves moving the rest on each feed.
    if (mStart > 0 && mStart == mBuffer.size()) {
        mBuffer.clear();
        mStart = 0;
    } else if (mStart >= 64 * 1024) {
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(mStart));
        mStart = 0;
    }
    mBuffer.insert(mBuffer.end(), data, data + size);
}

FrameAssembler::Result FrameAssembler::next(std::vector<unsigned char>& unit)
{
    if (mFailed)
        return BAD_LENGTH;
    const std::size_t available = mBuffer.size() - mStart;
    const unsigned char* at = mBuffer.data() + mStart;
    if (available == 0)
        return NEED_MORE;
    if (at[0] == 0xF0) {
        if (available < PING_ANSWER_SIZE)
            return NEED_MORE;
        unit.assign(at, at + PING_ANSWER_SIZE);
        mStart += PING_ANSWER_SIZE;
        return UNIT;
    }
    if (available < HEADER_SIZE)
        return NEED_MORE;
    const std::uint32_t length = (std::uint32_t(at[1]) << 24) | (std::uint32_t(at[2]) << 16)
        | (std::uint32_t(at[3]) << 8) | std::uint32_t(at[4]);
    if (length < HEADER_SIZE || length > MAX_FRAME_SIZE) {
        mFailed = true;
        mBadLength = length;
        return BAD_LENGTH;
    }
    if (available < length)
        return NEED_MORE;
    // The announced length counts the header: 10 gives a body of 3 bytes, 7 an empty unit.
    unit.assign(at + HEADER_SIZE, at + length);
    mStart += length;
    return UNIT;
}

void FrameAssembler::reset()
{
    mBuffer.clear();
    mStart = 0;
    mFailed = false;
    mBadLength = 0;
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
