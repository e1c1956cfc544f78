/*
 * Keeps the report delegates by name and repeats every report and application event to all of
 * them. The constructor reads class names from the configuration, makes the objects through a
 * table of factories shared by all registries, and registers those that initialize. Reports with
 * parameters are first merged with the predefined ones. The registry owns its delegates and calls
 * deinitDelegate on each before destroying it.
 */
#include "online/cReportSystem_linux.h"

#include "online/ReportStandIns.h"

namespace Engine {

namespace {

// A static inside the function is built on first use, so classes can be registered from other
// static initializers whatever their order.
std::map<cString, cReportSystem_linux::DelegateFactory>& delegateClasses()
{
    static std::map<cString, cReportSystem_linux::DelegateFactory> classes = {
        {"ParseReportDelegate", [] { return std::make_unique<ParseReportDelegate>(); }},
        {"FacebookReportDelegate", [] { return std::make_unique<FacebookReportDelegate>(); }},
        {"FlurryReportDelegate", [] { return std::make_unique<FlurryReportDelegate>(); }},
        {"InMobiReportDelegate", [] { return std::make_unique<InMobiReportDelegate>(); }},
    };
    return classes;
}

} // namespace

// An empty factory removes the name. The change affects later createDelegate calls, not delegates
// that exist already, so a class named in the configuration must be registered before the registry
// is constructed.
void cReportSystem_linux::registerDelegateClass(const cString& className, DelegateFactory factory)
{
    if (factory)
        delegateClasses()[className] = std::move(factory);
    else
        delegateClasses().erase(className);
}

cReportSystem_linux::DelegatePtr cReportSystem_linux::createDelegate(const cString& className)
{
    const auto& classes = delegateClasses();
    const auto found = classes.find(className);
    if (found == classes.end())
        return nullptr;
    // The factory can be called unchecked because registerDelegateClass never stores an empty one;
    // its result may still be null.
    return found->second();
}

cReportSystem_linux::cReportSystem_linux()
{
    const Platform::cPlistValue& list = Platform::getBundlePropertyList("config")["ReportDelegates"];
    for (const Platform::cPlistValue& item : list.items()) {
        // An entry that is not a string becomes an empty name, which matches no class unless one
        // was registered under it, and is then logged as failed.
        const cString className = item.type() == Platform::cPlistValue::String ? item.asString() : cString();
        DelegatePtr delegate = createDelegate(className);
        const bool registered = delegate && registerReportDelegate(std::move(delegate));
        Platform::log("Report delegate %s registration %s", className.c_str(), registered ? "successful" : "failed");
    }
    // The callback holds this, so the observer must be removed before the object goes away.
    m_appObserver = Platform::addAppEventObserver([this](Platform::eAppEvent event) {
        if (event == Platform::eAppEvent::DidBecomeActive)
            applicationDidBecomeActive();
        else if (event == Platform::eAppEvent::DidEnterBackground)
            applicationDidEnterBackground();
    });
}

cReportSystem_linux::~cReportSystem_linux()
{
    // Comes first, so that no application event arrives while the delegates are being taken down.
    Platform::removeAppEventObserver(m_appObserver);
    m_predefinedParameters.clear();
    unregisterAllReportDelegates();
}

// Takes ownership either way: a refused delegate is destroyed on return, without a deinitDelegate
// call.
bool cReportSystem_linux::registerReportDelegate(DelegatePtr delegate)
{
    if (!delegate)
        return false;
    // Copied now because the delegate is moved away in the same call that stores it under this
    // name.
    const cString name = delegate->delegateName();
    if (m_registeredDelegates.count(name))
        return false;
    if (!delegate->initDelegate())
        return false;
    m_registeredDelegates.emplace(name, std::move(delegate));
    return true;
}

bool cReportSystem_linux::unregisterReportDelegateByName(const cString& name)
{
    const auto found = m_registeredDelegates.find(name);
    if (found == m_registeredDelegates.end())
        return false;
    // Moved out and erased before deinitDelegate runs, so that callback already sees a registry
    // without the delegate. The object is destroyed on return.
    DelegatePtr delegate = std::move(found->second);
    m_registeredDelegates.erase(found);
    delegate->deinitDelegate();
    return true;
}

bool cReportSystem_linux::unregisterReportDelegateByPointer(const iReportSystemDelegate* delegate)
{
    if (!delegate)
        return false;
    // The pointer itself is not compared: whichever delegate is registered under that name is
    // removed.
    return unregisterReportDelegateByName(delegate->delegateName());
}

void cReportSystem_linux::unregisterAllReportDelegates()
{
    std::map<cString, DelegatePtr> delegates;
    // The loop walks a local map, so the member is already empty during the deinitDelegate calls
    // and nothing they do to it disturbs the loop.
    delegates.swap(m_registeredDelegates);
    for (auto& entry : delegates)
        entry.second->deinitDelegate();
}

// The event's own value wins over a predefined one: predefined a=1, b=2 with event b=3 gives a=1,
// b=3. Events logged without parameters do not pass through here and carry no predefined ones.
Platform::cDictionary cReportSystem_linux::merged(const Platform::cDictionary& eventParams) const
{
    Platform::cDictionary params = m_predefinedParameters;
    for (const auto& entry : eventParams)
        params[entry.first] = entry.second;
    return params;
}

// Goes through the live map in name order, not in order of registration. A delegate must not
// unregister itself from within such a call, as that would erase the entry the loop stands on.
template <class Call>
void cReportSystem_linux::forEachDelegate(Call call)
{
    for (auto& entry : m_registeredDelegates)
        call(*entry.second);
}

void cReportSystem_linux::logEvent(const Platform::cPlatformString& name, int eventType)
{
    forEachDelegate([&](iReportSystemDelegate& d) { d.logEvent(name, eventType); });
}

void cReportSystem_linux::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                 const Platform::cDictionary& eventParams)
{
    // Merged once before the loop, so all delegates get the same parameters.
    const Platform::cDictionary params = merged(eventParams);
    forEachDelegate([&](iReportSystemDelegate& d) { d.logEventWithParameters(name, eventType, params); });
}

void cReportSystem_linux::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    forEachDelegate([&](iReportSystemDelegate& d) { d.logTimedEvent(name, eventType); });
}

void cReportSystem_linux::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                      const Platform::cDictionary& eventParams)
{
    const Platform::cDictionary params = merged(eventParams);
    forEachDelegate([&](iReportSystemDelegate& d) { d.logTimedEventWithParameters(name, eventType, params); });
}

void cReportSystem_linux::endTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    // The delegate interface calls the plain form logEndTimedEvent, while the form with parameters
    // is endTimedEventWithParameters.
    forEachDelegate([&](iReportSystemDelegate& d) { d.logEndTimedEvent(name, eventType); });
}

void cReportSystem_linux::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                      const Platform::cDictionary& eventParams)
{
    const Platform::cDictionary params = merged(eventParams);
    forEachDelegate([&](iReportSystemDelegate& d) { d.endTimedEventWithParameters(name, eventType, params); });
}

void cReportSystem_linux::applicationDidBecomeActive()
{
    forEachDelegate([](iReportSystemDelegate& d) { d.applicationDidBecomeActive(); });
}

void cReportSystem_linux::applicationDidEnterBackground()
{
    forEachDelegate([](iReportSystemDelegate& d) { d.applicationDidEnterBackground(); });
}

void cReportSystem_linux::addPredefinedParameter(const Platform::cPlatformString& key,
                                                 const Platform::cPlatformString& value)
{
    // A repeated key replaces the earlier value and applies to reports made from then on.
    m_predefinedParameters[key.utf8()] = value.utf8();
}

} // namespace Engine
