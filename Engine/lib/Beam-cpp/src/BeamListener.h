#pragma once
// The callbacks through which a peer reports; all of them run inside the
// peer's own calls, on the thread that services it.

#include "EventMessage.h"
#include "Logger.h"
#include "ResponseMessage.h"

namespace Relay {
namespace Beam {

class BeamListener : public Common::BaseListener {
public:
    ~BeamListener() override = default;

    virtual void onOperationResponse(const ResponseMessage& response) = 0;
    virtual void onStatusChanged(int statusCode) = 0;
    virtual void onEvent(const EventMessage& event) = 0;
};

// Debug levels handed to onDebugOutput.
namespace DebugLevel {
constexpr int OFF = 0;
constexpr int ERRORS = 1;
constexpr int WARNINGS = 2;
constexpr int INFO = 3;
constexpr int ALL = 4;
} // namespace DebugLevel

} // namespace Beam
} // namespace Relay
