/*
 * Turns operations into messages and received messages into listener calls, and keeps the state,
 * timing and keys of a connection. service drives one pass over socket, dispatch and sending.
 * Requests go out through opCustom and serializeOperation; dispatchMessage hands received ones to
 * a handler by type. The key exchange travels as an internal operation: startKeyExchange sends the
 * public key, finishKeyExchange makes mPayloadKey, and mEncryptionAvailable then permits encrypted
 * messages.
 */
#include "Internal/PeerBase.h"

#include "Helpers/DeSerializerImplementation.h"
#include "Helpers/SerializerImplementation.h"
#include "Internal/BeamConnect.h"
#include "Platform.h"
#include "StatusCode.h"
#include "UTF8String.h"
#include "ValueObject.h"

#include <algorithm>
#include <cstring>

namespace Relay {
namespace Beam {
namespace Internal {

namespace {

constexpr unsigned char INIT_FIXED[9] = {0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07};
constexpr unsigned char KEY_EXCHANGE_OPERATION = 0;
constexpr unsigned char KEY_EXCHANGE_KEY = 1;

} // namespace

PeerBase::PeerBase(BeamListener& listener, Common::Logger& logger)
    : mListener(listener)
    , mLogger(logger)
{
    std::memcpy(mInit, INIT_FIXED, sizeof(INIT_FIXED));
    reset();
}

PeerBase::~PeerBase() = default;

std::uint32_t PeerBase::now()
{
    return Platform::getClockMilliseconds();
}

void PeerBase::report(int statusCode)
{
    mListener.onStatusChanged(statusCode);
}

void PeerBase::debug(int level, const char* text)
{
    if (level <= mLogger.getDebugOutputLevel())
        mListener.onDebugOutput(level, Common::JString(text));
}

bool PeerBase::connect(const Common::JString& address, const char* applicationName)
{
    if (address.length() == 0 || mState != DISCONNECTED)
        return false;
    reset();
    mServerAddress = Common::UTF8String(address).bytes();
    // The old name is zeroed first, or a shorter one would keep the tail of a longer one. At most
    // 31 bytes are copied, so a 40-byte name loses its last 9.
    std::memset(mInit + sizeof(INIT_FIXED), 0, INIT_SIZE - sizeof(INIT_FIXED));
    const char* name = applicationName ? applicationName : "Lite";
    const std::size_t length = std::min<std::size_t>(std::strlen(name), 31);
    std::memcpy(mInit + sizeof(INIT_FIXED), name, length);
    return startConnection(mServerAddress.c_str());
}

void PeerBase::service(bool dispatch)
{
    serviceBasic();
    if (dispatch)
        while (dispatchIncomingCommands()) {
        }
    // Sending comes after dispatch, so that what the listener queued in its callbacks can leave in
    // the same pass.
    sendOutgoingCommands();
    if (mDisconnectPending) {
        // The flag falls before the report, so a callback that calls service again does not report
        // the same disconnect twice.
        mDisconnectPending = false;
        report(StatusCode::DISCONNECT);
    }
}

void PeerBase::serviceBasic()
{
    if (mConnection)
        mConnection->service();
}

bool PeerBase::opCustom(const RequestMessage& request, bool reliable, unsigned char channel, bool encrypt,
                        unsigned char messageType)
{
    if ((encrypt && !mEncryptionAvailable) || mState != CONNECTED || channel >= CHANNEL_COUNT)
        return false;
    std::vector<unsigned char> data;
    if (!serializeOperation(request, data, encrypt, messageType))
        return false;
    return send(reliable ? 6 : 7, data.data(), static_cast<int>(data.size()), channel);
}

// The payload is the operation code, a 2-byte count and a key byte plus value per parameter; code
// 5 with two parameters starts 05 00 02. It is built apart and added to out only when complete, so
// a failure leaves out empty. Envelope and type bytes stay unencrypted, since the flag in the type
// tells the receiver whether to decrypt.
bool PeerBase::serializeOperation(const RequestMessage& request, std::vector<unsigned char>& out, bool encrypt,
                                  unsigned char messageType)
{
    out.clear();
    if (encrypt && !mEncryptionAvailable)
        return false;
    Common::Helpers::SerializerImplementation writer;
    const unsigned char code = request.getOperationCode();
    const Common::Hashtable& parameters = request.getParameters().getHashtable();
    const short count = static_cast<short>(parameters.getSize());
    if (!writer.writeBigEndian(&code, 1) || !writer.writeBigEndian(&count, 2))
        return false;
    for (unsigned int i = 0; i < parameters.getSize(); ++i) {
        const Common::Object& key = parameters.getKeys()[i];
        if (key.getType() != Common::TypeCode::BYTE || key.getDimensions() != 0)
            return false;
        const unsigned char keyByte = *static_cast<const unsigned char*>(key.getData());
        if (!writer.writeBigEndian(&keyByte, 1) || !writer.serialize(parameters[i], true))
            return false;
    }
    out.push_back(ENVELOPE);
    out.push_back(static_cast<unsigned char>(messageType | (encrypt ? ENCRYPTED_FLAG : 0)));
    if (!encrypt) {
        out.insert(out.end(), writer.getData(), writer.getData() + writer.getSize());
        return true;
    }
    std::vector<unsigned char> sealed;
    if (!Encryption::encrypt(writer.getData(), static_cast<std::size_t>(writer.getSize()), mPayloadKey, sealed)) {
        out.clear();
        return false;
    }
    out.insert(out.end(), sealed.begin(), sealed.end());
    return true;
}

// The result only says whether the size and envelope byte are acceptable: an unknown type, or a
// payload that a handler drops, still returns true.
bool PeerBase::dispatchMessage(const unsigned char* data, int size)
{
    if (!data || size < 2 || data[0] != ENVELOPE)
        return false;
    const unsigned char type = data[1] & 0x7F;
    const bool encrypted = (data[1] & ENCRYPTED_FLAG) != 0;
    switch (type) {
    case INIT_ANSWER:
        onInitAnswer();
        break;
    case OPERATION_RESPONSE:
    case INTERNAL_RESPONSE:
        onOperationResponseMessage(data + 2, size - 2, encrypted, type);
        break;
    case EVENT:
        onEventMessage(data + 2, size - 2, encrypted);
        break;
    default:
        break;
    }
    return true;
}

bool PeerBase::plainPayload(const unsigned char* payload, int size, bool encrypted, std::vector<unsigned char>& plain)
{
    if (!encrypted) {
        plain.assign(payload, payload + size);
        return true;
    }
    if (!mEncryptionAvailable) {
        debug(DebugLevel::WARNINGS, "encrypted message before the key exchange: dropped");
        return false;
    }
    if (!Encryption::decrypt(payload, static_cast<std::size_t>(size), mPayloadKey, plain)) {
        debug(DebugLevel::WARNINGS, "encrypted message of bad length or padding: dropped");
        return false;
    }
    return true;
}

// Reads code, return code, debug message and count, then one key and value per parameter. The
// listener is called only after the last one was read, so a truncated message does not show up as
// a partial response.
void PeerBase::onOperationResponseMessage(const unsigned char* payload, int size, bool encrypted, unsigned char type)
{
    std::vector<unsigned char> plain;
    if (!plainPayload(payload, size, encrypted, plain))
        return;
    Common::Helpers::DeSerializerImplementation reader(plain.data(), plain.size());
    unsigned char code = 0;
    short returnCode = 0;
    short count = 0;
    Common::Object message;
    if (!reader.readByte(code) || !reader.readShort(returnCode) || !reader.readValue(message)
        || !reader.readShort(count) || count < 0) {
        debug(DebugLevel::WARNINGS, "malformed operation response: dropped");
        return;
    }
    ResponseMessage response(code, returnCode);
    if (message.getType() == Common::TypeCode::STRING && message.getDimensions() == 0)
        response.setDebugMessage(Common::ValueObject<Common::JString>(message).getDataCopy());
    for (short i = 0; i < count; ++i) {
        unsigned char key = 0;
        Common::Object value;
        if (!reader.readByte(key) || !reader.readValue(value)) {
            debug(DebugLevel::WARNINGS, "malformed operation response: dropped");
            return;
        }
        response.addParameter(key, value);
    }
    if (type == INTERNAL_RESPONSE) {
        if (code == KEY_EXCHANGE_OPERATION)
            finishKeyExchange(response);
        // Internal answers end here whatever their code, and do not reach the listener.
        return;
    }
    mListener.onOperationResponse(response);
}

void PeerBase::onEventMessage(const unsigned char* payload, int size, bool encrypted)
{
    std::vector<unsigned char> plain;
    if (!plainPayload(payload, size, encrypted, plain))
        return;
    Common::Helpers::DeSerializerImplementation reader(plain.data(), plain.size());
    unsigned char code = 0;
    short count = 0;
    if (!reader.readByte(code) || !reader.readShort(count) || count < 0) {
        debug(DebugLevel::WARNINGS, "malformed event: dropped");
        return;
    }
    Common::Hashtable parameters;
    for (short i = 0; i < count; ++i) {
        unsigned char key = 0;
        Common::Object value;
        if (!reader.readByte(key) || !reader.readValue(value)) {
            debug(DebugLevel::WARNINGS, "malformed event: dropped");
            return;
        }
        parameters.put(key, value);
    }
    mListener.onEvent(EventMessage(code, parameters));
}

void PeerBase::onInitAnswer()
{
    // Set before the report, so that a listener asking getPeerState in its callback no longer gets
    // 2.
    mInitAnswered = true;
    fetchServerTimestamp();
    report(StatusCode::CONNECT);
}

void PeerBase::onSent(int error)
{
    mSendInProgress = false;
    if (error == BeamConnect::ERROR_NONE)
        return;
    // These two errors mean the link is gone: the state changes first, then the listener gets
    // EXCEPTION, and DISCONNECT from stopAndReport. Other errors are reported as SEND_ERROR alone.
    const bool lost = error == BeamConnect::ERROR_NETWORK || error == BeamConnect::ERROR_CLOSED;
    if (mState == CONNECTING || lost)
        mState = DISCONNECTING;
    report(lost ? StatusCode::EXCEPTION : StatusCode::SEND_ERROR);
    if (lost)
        stopAndReport();
}

// Moves the average an eighth of the way to the new sample, then blends in a quarter of the
// distance from the updated average. With average 200, variance 20 and a sample of 280, the
// average becomes 210, the deviation 70 and the variance 15 + 17 = 32. Division truncates, so a
// difference below 8 leaves the average as it is.
void PeerBase::updateRoundTripTime(int measured)
{
    if (measured < 0)
        return;
    mRoundTripTime += (measured - mRoundTripTime) / 8;
    const int deviation = measured > mRoundTripTime ? measured - mRoundTripTime : mRoundTripTime - measured;
    mRoundTripTimeVariance = mRoundTripTimeVariance * 3 / 4 + deviation / 4;
}

void PeerBase::onPingAnswer(std::int32_t serverTime, std::uint32_t echoedTime)
{
    const std::uint32_t local = now();
    // Unsigned subtraction holds across a wrap of the clock: sent at 0xFFFFFFF0 and answered at
    // 0x10 gives 32. An echoed time ahead of the local clock comes out negative and is dropped.
    const int measured = static_cast<std::int32_t>(local - echoedTime);
    if (measured < 0)
        return;
    if (!mServerTimeOffsetKnown) {
        mRoundTripTime = measured;
        // The server's time is taken to be half a round trip old. Sent at 1000 and answered at
        // 1100 with server time 5000, the offset is 5000 + 50 - 1100 = 3950, and getServerTime
        // gives 5150 at local time 1200.
        mServerTimeOffset = static_cast<int>(static_cast<std::uint32_t>(serverTime)
                                             + static_cast<std::uint32_t>(measured >> 1) - local);
        mServerTimeOffsetKnown = true;
    }
    updateRoundTripTime(measured);
}

int PeerBase::getServerTime() const
{
    if (!mServerTimeOffsetKnown)
        return 0;
    return static_cast<int>(static_cast<std::uint32_t>(mServerTimeOffset) + now());
}

std::uint32_t PeerBase::getBytesOut() const
{
    return mConnection ? mConnection->getBytesOut() : 0;
}

std::uint32_t PeerBase::getBytesIn() const
{
    return mConnection ? mConnection->getBytesIn() : 0;
}

// CONNECTED is given as 2 until the init answer has come, and a timeout as 4; other states pass
// unchanged.
int PeerBase::getPeerState() const
{
    if (mState == CONNECTED && !mInitAnswered)
        return 2;
    if (mState == TIMED_OUT)
        return 4;
    return mState;
}

// Ends the session and wipes its keys, but leaves timing, peer id and server time offset as they
// are until reset.
void PeerBase::cleanup()
{
    mState = DISCONNECTED;
    mPrivateExponent.clear();
    mPayloadKey.clear();
    mPublicKeySize = 0;
    mEncryptionAvailable = false;
    mInitAnswered = false;
}

void PeerBase::reset()
{
    cleanup();
    mPeerId = -1;
    mConnectTime = now();
    mChallenge = static_cast<std::int32_t>(mConnectTime);
    mLastReceiveTime = mConnectTime;
    mRoundTripTime = ROUND_TRIP_RESET;
    mRoundTripTimeVariance = 0;
    mSendInProgress = false;
    mServerTimeOffset = 0;
    mServerTimeOffsetKnown = false;
}

void PeerBase::stopAndReport()
{
    stopConnection();
    // Cleared because DISCONNECT is reported right here; a flag left set would make the next
    // service report it again.
    mDisconnectPending = false;
    report(StatusCode::DISCONNECT);
}

void PeerBase::setFixedPrivateExponent(const std::vector<unsigned char>& exponent)
{
    mFixedExponent = exponent;
}

bool PeerBase::establishEncryption()
{
    return startKeyExchange();
}

bool PeerBase::startKeyExchange()
{
    if (mState != CONNECTED)
        return false;
    if (!mFixedExponent.empty())
        mPrivateExponent.assign(mFixedExponent.data(), mFixedExponent.size());
    else if (!Encryption::makePrivateExponent(mPrivateExponent))
        return false;
    std::vector<unsigned char> publicKey;
    if (!Encryption::makePublicKey(mPrivateExponent, publicKey))
        return false;
    mPublicKeySize = static_cast<int>(publicKey.size());
    // Encryption stays off from here until the answer, because a key from an earlier exchange does
    // not belong to the new exponent. A failure above this point leaves the earlier key in use.
    mEncryptionAvailable = false;
    mPayloadKey.clear();
    RequestMessage::Parameters parameters;
    parameters.put(KEY_EXCHANGE_KEY, Common::Object(publicKey.data(), static_cast<int>(publicKey.size())));
    return opCustom(RequestMessage(KEY_EXCHANGE_OPERATION, parameters), true, 0, false, INTERNAL_REQUEST);
}

void PeerBase::finishKeyExchange(const ResponseMessage& response)
{
    if (response.getReturnCode() != 0) {
        report(StatusCode::ENCRYPTION_FAILED_TO_ESTABLISH);
        return;
    }
    const Common::Object key = response.getParameterForCode(KEY_EXCHANGE_KEY);
    const bool isBytes = key.getType() == Common::TypeCode::BYTE && key.getDimensions() == 1 && key.getData();
    const std::size_t size = isBytes ? static_cast<std::size_t>(key.getSizes()[0]) : 0;
    // makePayloadKey needs the private exponent left by startKeyExchange. After a cleanup it is
    // empty, and a late answer fails here.
    if (!isBytes || size == 0 || size > Encryption::PRIME_SIZE
        || !Encryption::makePayloadKey(mPrivateExponent, static_cast<const unsigned char*>(key.getData()), size,
                                       mPayloadKey)) {
        mPayloadKey.clear();
        report(StatusCode::ENCRYPTION_FAILED_TO_ESTABLISH);
        return;
    }
    // Set before the report, so that the listener can already send encrypted operations from its
    // callback.
    mEncryptionAvailable = true;
    report(StatusCode::ENCRYPTION_ESTABLISHED);
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
