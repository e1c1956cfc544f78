// Arbitrary bytes through the binary XML reader (files of the writable folder
// may be in this form).

#include "cXML.h"

#include <cstddef>
#include <cstdint>

namespace {

size_t walk(const Engine::iXML& node)
{
    size_t count = 1;
    (void)node.toInt();
    (void)node.getAttribute(node.getAttributeCount() / 2);
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        count += walk(*it->second);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = Engine::cXML::fromBinary(data, size);
    walk(*doc);
    Engine::iXML::ChildList all;
    doc->getDescendants("e", all);
    return 0;
}
