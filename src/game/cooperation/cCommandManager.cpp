/*
 * Hands a received table to the shared factory that builds commands.
 */
#include "cCommandManager.h"

#include "cTowerCommands.h"

std::unique_ptr<iRequestCommand> cCommandManager::createCommand(const Relay::Common::Hashtable& table)
{
    return Cooperation::createCommand(table);
}
