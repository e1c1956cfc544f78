/*
 * Holds the values a client authenticates with. The type is derived once, in the constructor, from
 * the data bytes; the secret starts empty and can be replaced later without touching the type.
 */
#pragma once
// What the client authenticates with: type 255 (none) unless data bytes are given.

#include "JString.h"

#include <vector>

namespace Relay {
namespace LoadBalancing {

namespace AuthenticationType {
constexpr unsigned char CUSTOM = 0;
constexpr unsigned char NONE = 255;
} // namespace AuthenticationType

class AuthenticationData {
public:
    AuthenticationData() = default;
    // Parameters alone do not change the type: "a=b" with an empty vector stays NONE (255), while
    // a single data byte gives CUSTOM (0).
    AuthenticationData(const Common::JString& parameters, const std::vector<unsigned char>& data)
        : mType(data.empty() ? AuthenticationType::NONE : AuthenticationType::CUSTOM)
        , mParameters(parameters)
        , mData(data)
    {
    }

    unsigned char getType() const { return mType; }
    const Common::JString& getParameters() const { return mParameters; }
    const std::vector<unsigned char>& getData() const { return mData; }
    const Common::JString& getSecret() const { return mSecret; }
    void setSecret(const Common::JString& secret) { mSecret = secret; }

private:
    unsigned char mType = AuthenticationType::NONE;
    Common::JString mParameters;
    std::vector<unsigned char> mData;
    Common::JString mSecret;
};

} // namespace LoadBalancing
} // namespace Relay
