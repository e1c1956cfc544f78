#pragma once
// One bot identity as "common/bots.xml" gives it.

#include <string>

class cBot {
public:
    std::string m_id;
    std::string m_name;
    std::string m_email;
    // The "texture" of the "picture_url" child.
    std::string m_picture;
};
