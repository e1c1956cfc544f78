#pragma once
// Status codes the peer reports through BeamListener::onStatusChanged.

namespace Relay {
namespace Beam {
namespace StatusCode {

constexpr int EXCEPTION_ON_CONNECT = 1023;          // the transport link could not be opened
constexpr int CONNECT = 1024;                       // the init answer arrived: connected
constexpr int DISCONNECT = 1025;                    // the peer is disconnected
constexpr int EXCEPTION = 1026;                     // a send failed: network down, reset or closed
constexpr int QUEUE_OUTGOING_RELIABLE_WARNING = 1027;
constexpr int QUEUE_OUTGOING_UNRELIABLE_WARNING = 1029;
constexpr int SEND_ERROR = 1030;                    // another send failure
constexpr int QUEUE_OUTGOING_ACKS_WARNING = 1031;
constexpr int QUEUE_INCOMING_RELIABLE_WARNING = 1033;
constexpr int QUEUE_INCOMING_UNRELIABLE_WARNING = 1035;
constexpr int QUEUE_SENT_WARNING = 1037;
constexpr int INTERNAL_RECEIVE_EXCEPTION = 1039;    // receiving failed or the server closed
constexpr int TIMEOUT_DISCONNECT = 1040;            // nothing received for too long
constexpr int DISCONNECT_BY_SERVER = 1041;
constexpr int DISCONNECT_BY_SERVER_USER_LIMIT = 1042;
constexpr int DISCONNECT_BY_SERVER_LOGIC = 1043;
constexpr int ENCRYPTION_ESTABLISHED = 1048;
constexpr int ENCRYPTION_FAILED_TO_ESTABLISH = 1049;

} // namespace StatusCode
} // namespace Beam
} // namespace Relay
