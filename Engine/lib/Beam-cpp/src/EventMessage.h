#pragma once
// An event as received: event code and byte-keyed parameters.

#include "Hashtable.h"
#include "Object.h"

namespace Relay {
namespace Beam {

class EventMessage {
public:
    EventMessage(unsigned char code, const Common::Hashtable& parameters);

    unsigned char getCode() const { return mCode; }
    // A copy of the value under key, or a null Object.
    Common::Object getParameterForCode(unsigned char key) const;
    const Common::Hashtable& getParameters() const { return mParameters; }

private:
    unsigned char mCode;
    Common::Hashtable mParameters;
};

} // namespace Beam
} // namespace Relay
