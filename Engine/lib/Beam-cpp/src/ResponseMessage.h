#pragma once
// An operation response as received: operation code, return code, debug message
// and byte-keyed parameters.

#include "Hashtable.h"
#include "JString.h"
#include "Object.h"

namespace Relay {
namespace Beam {

class ResponseMessage {
public:
    ResponseMessage(unsigned char operationCode, short returnCode);

    unsigned char getOperationCode() const { return mOperationCode; }
    short getReturnCode() const { return mReturnCode; }
    const Common::JString& getDebugMessage() const { return mDebugMessage; }
    void setDebugMessage(const wchar_t* message);

    // A repeated key replaces the earlier value.
    void addParameter(unsigned char key, const Common::Object& value);
    // A copy of the value under key, or a null Object.
    Common::Object getParameterForCode(unsigned char key) const;
    const Common::Hashtable& getParameters() const { return mParameters; }

private:
    unsigned char mOperationCode;
    short mReturnCode;
    Common::JString mDebugMessage;
    Common::Hashtable mParameters;
};

} // namespace Beam
} // namespace Relay
