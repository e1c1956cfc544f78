/*
 * Gives the command table its typed reads: one template wraps the stored value in a ValueObject of
 * the wanted type and copies the data out, and texts are then turned into UTF-8 bytes.
 */
#include "cBeamRequestCommand.h"

#include "JString.h"
#include "UTF8String.h"
#include "ValueObject.h"

namespace Cooperation {

using Relay::Common::Hashtable;
using Relay::Common::JString;
using Relay::Common::ValueObject;

namespace {

template <typename T>
T read(const Hashtable& table, int key)
{
    return ValueObject<T>(table.getValue(key)).getDataCopy();
}

std::string utf8(const JString& text)
{
    return Relay::Common::UTF8String(text).bytes();
}

} // namespace

int cBeamRequestCommand::readInt(int key) const { return read<int>(m_data, key); }
short cBeamRequestCommand::readShort(int key) const { return read<short>(m_data, key); }
float cBeamRequestCommand::readFloat(int key) const { return read<float>(m_data, key); }
bool cBeamRequestCommand::readBool(int key) const { return read<bool>(m_data, key); }
std::string cBeamRequestCommand::readText(int key) const { return utf8(read<JString>(m_data, key)); }
Hashtable cBeamRequestCommand::readTable(int key) const { return read<Hashtable>(m_data, key); }

// Reads key 0 just as getName() does, but from a bare table, so the name can be had without a
// command object.
std::string commandName(const Hashtable& table)
{
    return utf8(read<JString>(table, 0));
}

} // namespace Cooperation
