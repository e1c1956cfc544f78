#pragma once
// The perk catalogue; it comes with level play.

class cPerks {
public:
    virtual ~cPerks() = default;
};
