#pragma once
// A friend record: a bot partner's identity. Bot identities are not saved
// with the profile, so save and load do nothing.

#include "state/iSerializable.h"

#include <string>

class cFriendInfo : public iSerializable {
public:
    cFriendInfo() = default;
    cFriendInfo(std::string id, std::string name, std::string email, std::string picture)
        : m_id(std::move(id)), m_name(std::move(name)), m_email(std::move(email)), m_picture(std::move(picture))
    {
    }

    void save(Engine::iFile* file) override { (void)file; }
    void load(Engine::iFile* file) override { (void)file; }

    // Equal ids, byte-wise.
    bool operator==(const cFriendInfo& other) const { return m_id == other.m_id; }
    bool operator!=(const cFriendInfo& other) const { return !(*this == other); }

    std::string m_id = "fake";
    std::string m_name = "fake";
    std::string m_email = "fake";
    std::string m_picture = "fake";
};
