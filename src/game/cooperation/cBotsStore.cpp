#include "cBotsStore.h"

#include "iFile.h"

#include <cstdint>

namespace {
// Names longer than this in a file are damage.
const int32_t kMaxName = 256;
} // namespace

void cFriendInfo::save(Engine::iFile* file)
{
    if (!file)
        return;
    const int32_t length = static_cast<int32_t>(m_name.size());
    file->write(&length, sizeof length);
    if (length > 0)
        file->write(m_name.data(), m_name.size());
}

void cFriendInfo::load(Engine::iFile* file)
{
    if (!file)
        return;
    int32_t length = 0;
    if (file->read(&length, sizeof length) != sizeof length || length < 0 || length > kMaxName)
        return;
    std::string name(static_cast<size_t>(length), '\0');
    if (length > 0 && file->read(name.data(), name.size()) != name.size())
        return;
    m_name = name;
}

void cBotsStore::reset()
{
    m_friends.clear();
    m_gameFriends.clear();
    m_listeners.clear();
    // The bot list itself is read by co-op play; count the request.
    ++m_requests;
}
