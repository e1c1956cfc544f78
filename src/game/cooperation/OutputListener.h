/*
 * An abstract text sink that keeps partial text, whole lines and the client's debug text apart.
 */
#pragma once
// Where NetworkLogic writes its text.

#include "JString.h"

class OutputListener {
public:
    virtual ~OutputListener() = default;
    virtual void write(const Relay::Common::JString& text) = 0;
    virtual void writeLine(const Relay::Common::JString& text) = 0;
    virtual void writeDebug(const Relay::Common::JString& text) = 0;
};
