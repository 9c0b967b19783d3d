// The user's preferences that no menu entry holds: the prompt form, the column-width and row
// caps and the length of the recent-files list. One instance, Profile, lives for the whole run.
#pragma once

#include <string>

namespace tvx {

class TMainDM;

class TProfile {
public:
    int MaxRowCount = 50000;
    int CharWidth = 1000;
    int InvitationIndex = 0;
    std::string InvitationCustom;
    int RecentFilesCount = 5;

    // The data module whose engine the profile drives and whose session the prompt names.
    void Attach(TMainDM* dm) { dm_ = dm; }

    void Load();
    void Save() const;
    // The prompt text of the current form: "SQL>", DB>, USER@DB>, USER@DB(SID)>, CUSTOM>, or
    // empty for an unknown form.
    std::string BuildInvitation() const;
    void SetInvitationIndex(int index);
    void SetCharWidth(int value);
    void SetMaxRowCount(int value);

private:
    TMainDM* dm_ = nullptr;
};

extern TProfile Profile;

}  // namespace tvx
