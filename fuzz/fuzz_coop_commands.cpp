// Arbitrary bytes read as the content of a partner's event and handed to the
// co-op command factory, as the link does: a command is built only for a
// known name, every typed read of its table answers (the empty value for a
// missing or mistyped key), and executing it with no level, no session and no
// player state changes nothing.

#include "game/cooperation/cBeamRequestCommand.h"
#include "game/cooperation/cTowerCommands.h"

#include "Helpers/DeSerializerImplementation.h"
#include "ValueObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Relay::Common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Helpers::DeSerializerImplementation reader(data, size);
    Object value;
    if (!reader.readValue(value))
        return 0;
    const Hashtable table = ValueObject<Hashtable>(value).getDataCopy();
    std::unique_ptr<iRequestCommand> command = Cooperation::createCommand(table);
    if (!command)
        return 0;
    auto* read = dynamic_cast<Cooperation::cBeamRequestCommand*>(command.get());
    if (!read || read->getName().empty())
        std::abort();
    for (int key = 0; key < 6; ++key) {
        (void)read->readInt(key);
        (void)read->readShort(key);
        (void)read->readFloat(key);
        (void)read->readBool(key);
        (void)read->readText(key);
        (void)read->readTable(key);
    }
    command->execute();
    return 0;
}
