/*
 * Builds filtered copies of property tables, by key type or by value type, and leaves the input
 * unchanged; entry order is kept.
 */
#include "Properties.h"

namespace Relay {
namespace LoadBalancing {

Common::Hashtable customPropertiesOf(const Common::Hashtable& properties)
{
    Common::Hashtable out;
    // Key i and value i belong together; byte keys such as 255 are left out.
    for (unsigned int i = 0; i < properties.getSize(); ++i)
        if (properties.getKeys()[i].getType() == Common::TypeCode::STRING)
            out.putObjects(properties.getKeys()[i], properties[i]);
    return out;
}

Common::Hashtable withoutNullValues(const Common::Hashtable& properties)
{
    Common::Hashtable out;
    for (unsigned int i = 0; i < properties.getSize(); ++i)
        if (properties[i].getType() != Common::TypeCode::NIL)
            out.putObjects(properties.getKeys()[i], properties[i]);
    return out;
}

} // namespace LoadBalancing
} // namespace Relay
