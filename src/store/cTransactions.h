#pragma once
// The purchase dispatcher. For now only the path of the purchase journal;
// crediting purchases comes with the store.

#include "system/dialogs/cDialog.h"

#include <string>

// The purchase-progress dialog stays hidden until a purchase runs.
class cTransactions : public cDialog {
public:
    // The profiles folder, the current profile id, then
    // "_alloc_full_chunk.dt"; empty without a current profile.
    static std::string journalFileName();
};
