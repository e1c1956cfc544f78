/*
 * Holds the operation requests, responses and events as a code with byte-keyed parameters.
 * Parameters are stored in the message itself, and the lookups by code in responses and events
 * share copyOf.
 */
#include "EventMessage.h"
#include "RequestMessage.h"
#include "ResponseMessage.h"

namespace Relay {
namespace Beam {

namespace {

Common::Object copyOf(const Common::Hashtable& parameters, unsigned char key)
{
    // A missing key gives a default Object instead of a null pointer, so callers need no pointer
    // check. Returning by value also means that no pointer into the table leaves the message.
    const Common::Object* value = parameters.getValue(key);
    return value ? *value : Common::Object();
}

} // namespace

RequestMessage::RequestMessage(unsigned char operationCode, const Parameters& parameters)
    : mOperationCode(operationCode)
    , mParameters(parameters)
{
}

void RequestMessage::setParameters(const Parameters& parameters)
{
    mParameters = parameters;
}

ResponseMessage::ResponseMessage(unsigned char operationCode, short returnCode)
    : mOperationCode(operationCode)
    , mReturnCode(returnCode)
{
}

void ResponseMessage::setDebugMessage(const wchar_t* message)
{
    mDebugMessage = message;
}

void ResponseMessage::addParameter(unsigned char key, const Common::Object& value)
{
    mParameters.put(key, value);
}

Common::Object ResponseMessage::getParameterForCode(unsigned char key) const
{
    return copyOf(mParameters, key);
}

EventMessage::EventMessage(unsigned char code, const Common::Hashtable& parameters)
    : mCode(code)
    , mParameters(parameters)
{
}

Common::Object EventMessage::getParameterForCode(unsigned char key) const
{
    return copyOf(mParameters, key);
}

} // namespace Beam
} // namespace Relay
