#pragma once
// The link's lines in the system log as "(II) [coop] ..."; the room
// client's debug text on the standard error stream.

#include "OutputListener.h"

class cSysLogOutputListener : public OutputListener {
public:
    void write(const Relay::Common::JString& text) override;
    void writeLine(const Relay::Common::JString& text) override;
    void writeDebug(const Relay::Common::JString& text) override;
};
