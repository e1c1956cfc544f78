#pragma once
// The debug-output level of the realtime client. No text is produced through it.

namespace Relay {
namespace Common {

class JString;

// Receives debug text (nothing is attached in this program).
class BaseListener {
public:
    virtual ~BaseListener() = default;
    virtual void onDebugOutput(int debugLevel, const JString& text) = 0;
};

class Logger {
public:
    static constexpr int DEFAULT_LEVEL = 2;

    explicit Logger(int debugOutputLevel = DEFAULT_LEVEL);

    // Neither stores anything: the level stays as created and no listener is attached.
    void setListener(const BaseListener& listener);
    bool setDebugOutputLevel(int debugOutputLevel);

    int getDebugOutputLevel() const { return mDebugOutputLevel; }

private:
    int mDebugOutputLevel;
};

} // namespace Common
} // namespace Relay
