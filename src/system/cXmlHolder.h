#pragma once
// Holds an XML document borrowed from the resource manager for one scope.

namespace Engine { class iXML; class cString; }

class cXmlHolder {
public:
    cXmlHolder() = default;
    explicit cXmlHolder(Engine::iXML* xml) : m_xml(xml) {}
    // Fetches the document of that name (null when it does not exist).
    explicit cXmlHolder(const Engine::cString& name);
    // Forgets the document at the resource manager and deletes it.
    ~cXmlHolder();

    cXmlHolder(const cXmlHolder&) = delete;
    cXmlHolder& operator=(const cXmlHolder&) = delete;

    Engine::iXML* get() const { return m_xml; }
    Engine::iXML* operator->() const { return m_xml; }
    explicit operator bool() const { return m_xml != nullptr; }

    Engine::iXML* m_xml = nullptr;
};
