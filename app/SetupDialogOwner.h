#pragma once

#include "ConnectionSettings.h"

// What the setup dialog needs of the one who shows it: the settings record that it fills and
// saves, and the request to end that follows a successful save.
class SetupDialogOwner {
public:
    virtual ConnectionSettings& connectionSettings() = 0;
    // The settings were tested and saved to link.txt.
    virtual void requestEnd() = 0;
    // Whether the dialog fills its fields from link.txt when it opens. Before a first start
    // there is no file to read, and its absence is no error to show.
    virtual bool readsSettingsFile() const { return true; }

protected:
    ~SetupDialogOwner() = default;
};
