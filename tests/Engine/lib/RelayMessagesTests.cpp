// Operation requests, responses and events hand out copies of what they hold.

#include "Dictionary.h"
#include "EventMessage.h"
#include "Hashtable.h"
#include "RequestMessage.h"
#include "ResponseMessage.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

using namespace Relay::Common;
using Relay::Beam::EventMessage;
using Relay::Beam::RequestMessage;
using Relay::Beam::ResponseMessage;

namespace {

template <typename T>
Object scalar(T value)
{
    return Helpers::ValueToObject::get(value);
}

} // namespace

TEST(RelayMessages, RequestKeepsItsOwnParameters)
{
    Dictionary<unsigned char, Object> parameters;
    parameters.put(255, scalar(JString(L"room")));
    RequestMessage request(227, parameters);
    // The caller's dictionary now has two entries, but the request copied it on construction and
    // still reports one.
    parameters.put(254, scalar(2));
    EXPECT_EQ(request.getOperationCode(), 227);
    EXPECT_EQ(request.getParameters().getSize(), 1u);
    EXPECT_EQ(request.getParameters().toString(), JString(L"{255=\"room\"}"));

    request.setParameters(parameters);
    EXPECT_EQ(request.getParameters().getSize(), 2u);
    // setParameters copies as well, so this third entry stays with the caller and the request
    // keeps two.
    parameters.put(1, scalar(1));
    EXPECT_EQ(request.getParameters().getSize(), 2u);
    EXPECT_EQ(request.getParameters().typeToString(), JString(L"(Dictionary<uchar, Object>)"));
}

TEST(RelayMessages, ResponseParameters)
{
    ResponseMessage response(230, -2);
    EXPECT_EQ(response.getOperationCode(), 230);
    EXPECT_EQ(response.getReturnCode(), -2);
    EXPECT_EQ(response.getDebugMessage().length(), 0u);
    // A code with no parameter yields a NIL object, so callers check the type rather than a
    // pointer.
    EXPECT_EQ(response.getParameterForCode(1).getType(), TypeCode::NIL);

    response.addParameter(1, scalar(5));
    // Adding under a used code replaces the value: the size stays 1 and 5 gives way to the string.
    response.addParameter(1, scalar(JString(L"second")));
    EXPECT_EQ(response.getParameters().getSize(), 1u);
    EXPECT_EQ(ValueObject<JString>(response.getParameterForCode(1)).getDataCopy(), JString(L"second"));

    response.setDebugMessage(L"Game does not exist");
    EXPECT_EQ(response.getDebugMessage(), JString(L"Game does not exist"));
    // A null message is accepted and clears the earlier text, leaving length 0.
    response.setDebugMessage(nullptr);
    EXPECT_EQ(response.getDebugMessage().length(), 0u);
}

TEST(RelayMessages, EventHandsOutCopies)
{
    Hashtable content;
    content.put(0, JString(L"tower_added"));
    Hashtable parameters;
    // Event parameters are looked up by unsigned char, so the keys are cast here; a plain 245
    // would be stored as an int key and not be found.
    parameters.put(static_cast<unsigned char>(245), content);
    parameters.put(static_cast<unsigned char>(254), 2);
    // A parameter under an int key of the same number is another key.
    parameters.put(244, 9);
    const EventMessage event(0, parameters);
    EXPECT_EQ(event.getCode(), 0);
    EXPECT_EQ(event.getParameterForCode(244).getType(), TypeCode::NIL);
    EXPECT_EQ(ValueObject<int>(event.getParameterForCode(254)).getDataCopy(), 2);

    Object copy = event.getParameterForCode(245);
    // The assertion stops the test before the cast below could treat other data as a Hashtable.
    ASSERT_EQ(copy.getType(), TypeCode::HASHTABLE);
    static_cast<Hashtable*>(copy.getData())->put(1, 7);
    // The parameter is fetched again after the first copy gained key 1; a single entry here shows
    // that the write never reached the event.
    const Hashtable stored = ValueObject<Hashtable>(event.getParameterForCode(245)).getDataCopy();
    EXPECT_EQ(stored.getSize(), 1u);
    EXPECT_EQ(stored, content);
}
