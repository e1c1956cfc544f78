#pragma once
// The report registry: the delegates by name, the predefined parameters and
// the forwarding of every report to every delegate. Main thread only.

#include "online/iReportSystemDelegate.h"

#include <functional>
#include <map>
#include <memory>

namespace Engine {

class cReportSystem_linux {
public:
    using DelegatePtr = std::unique_ptr<iReportSystemDelegate>;
    using DelegateFactory = std::function<DelegatePtr()>;

    // Creates and registers the delegate classes the bundle configuration
    // lists under "ReportDelegates", in order, logging each result; then
    // passes the application's activation and background entry on to them.
    cReportSystem_linux();
    // Stops observing the application and unregisters every delegate.
    ~cReportSystem_linux();
    cReportSystem_linux(const cReportSystem_linux&) = delete;
    cReportSystem_linux& operator=(const cReportSystem_linux&) = delete;

    // The classes "ReportDelegates" may name. The four stand-in services are
    // known from the start; a later class of the same name replaces one.
    static void registerDelegateClass(const cString& className, DelegateFactory factory);
    // A new instance of the named class; null when no class has that name.
    static DelegatePtr createDelegate(const cString& className);

    // Refused (false) when a delegate of the same name is registered (its
    // initDelegate is then not called) or when initDelegate answers false.
    bool registerReportDelegate(DelegatePtr delegate);
    bool unregisterReportDelegateByName(const cString& name);
    // Looks the delegate up by its delegateName.
    bool unregisterReportDelegateByPointer(const iReportSystemDelegate* delegate);
    void unregisterAllReportDelegates();

    const std::map<cString, DelegatePtr>& registeredDelegates() const { return m_registeredDelegates; }
    const Platform::cDictionary& predefinedParameters() const { return m_predefinedParameters; }

    void logEvent(const Platform::cPlatformString& name, int eventType);
    void logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                const Platform::cDictionary& eventParams);
    void logTimedEvent(const Platform::cPlatformString& name, int eventType);
    void logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams);
    void endTimedEvent(const Platform::cPlatformString& name, int eventType);
    void endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams);
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void addPredefinedParameter(const Platform::cPlatformString& key, const Platform::cPlatformString& value);

private:
    Platform::cDictionary merged(const Platform::cDictionary& eventParams) const;
    template <class Call>
    void forEachDelegate(Call call);

    Platform::cDictionary m_predefinedParameters;
    std::map<cString, DelegatePtr> m_registeredDelegates;
    int m_appObserver = 0;
};

} // namespace Engine
