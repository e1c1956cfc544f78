#pragma once
// An operation request on its way out: operation code and byte-keyed parameters.

#include "Dictionary.h"

namespace Relay {
namespace Beam {

class RequestMessage {
public:
    using Parameters = Common::Dictionary<unsigned char, Common::Object>;

    RequestMessage(unsigned char operationCode, const Parameters& parameters);

    unsigned char getOperationCode() const { return mOperationCode; }
    const Parameters& getParameters() const { return mParameters; }
    // Replaces the parameters by a copy.
    void setParameters(const Parameters& parameters);

private:
    unsigned char mOperationCode;
    Parameters mParameters;
};

} // namespace Beam
} // namespace Relay
