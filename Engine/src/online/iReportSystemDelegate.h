#pragma once
// One analytics service as the report registry sees it. The registry creates
// a delegate from its class name, keys it by delegateName and hands it every
// report; parameter reports arrive with the predefined parameters merged in.

#include "Platform.h"

namespace Engine {

class iReportSystemDelegate {
public:
    virtual ~iReportSystemDelegate() = default;

    // The registry key: a fixed text per service.
    virtual cString delegateName() const = 0;
    // True when the delegate is ready to report; a delegate answering false is
    // not registered.
    virtual bool initDelegate() = 0;
    // Called when the delegate is unregistered.
    virtual void deinitDelegate() = 0;

    virtual void logEvent(const Platform::cPlatformString& name, int eventType) = 0;
    virtual void logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                        const Platform::cDictionary& eventParams) = 0;
    virtual void logTimedEvent(const Platform::cPlatformString& name, int eventType) = 0;
    virtual void logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                             const Platform::cDictionary& eventParams) = 0;
    virtual void logEndTimedEvent(const Platform::cPlatformString& name, int eventType) = 0;
    virtual void endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                             const Platform::cDictionary& eventParams) = 0;

    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
};

} // namespace Engine
