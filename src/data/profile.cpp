#include "data/profile.h"

#include "data/main_dm.h"
#include "data/vx_reg_utils.h"

namespace tvx {

TProfile Profile;

void TProfile::Load()
{
    auto store = OpenSettingsStore();
    store->beginGroup("Preferences/Application");
    RecentFilesCount = ReadRegInteger(*store, "RecentFilesCount", RecentFilesCount);
    store->endGroup();
    store->beginGroup("Preferences/Script");
    InvitationCustom = ReadRegString(*store, "InvitationCustom", QString::fromStdString(InvitationCustom)).toStdString();
    if (store->contains("InvitationIndex"))
        SetInvitationIndex(ReadRegInteger(*store, "InvitationIndex", InvitationIndex));
    if (store->contains("CharWidth"))
        SetCharWidth(ReadRegInteger(*store, "CharWidth", CharWidth));
    SetMaxRowCount(ReadRegInteger(*store, "MaxRowCount", 50000));
    store->endGroup();
}

void TProfile::Save() const
{
    auto store = OpenSettingsStore();
    store->beginGroup("Preferences/Application");
    store->setValue("RecentFilesCount", RecentFilesCount);
    store->endGroup();
    store->beginGroup("Preferences/Script");
    store->setValue("InvitationIndex", InvitationIndex);
    store->setValue("InvitationCustom", QString::fromStdString(InvitationCustom));
    store->setValue("CharWidth", CharWidth);
    store->setValue("MaxRowCount", MaxRowCount);
    store->endGroup();
}

std::string TProfile::BuildInvitation() const
{
    switch (InvitationIndex) {
    case 0: return "SQL>";
    case 1: return dm_->DatabaseName + ">";
    case 2: return dm_->GetUserName() + "@" + dm_->DatabaseName + ">";
    case 3: return dm_->GetUserName() + "@" + dm_->DatabaseName + "(" + dm_->GetSID() + ")>";
    case 4: return InvitationCustom + ">";
    default: return {};
    }
}

void TProfile::SetInvitationIndex(int index)
{
    InvitationIndex = index;
    bool needsSession = index >= 1 && index <= 3;
    if (!needsSession || dm_->Session.connected()) {
        const std::string prompt = BuildInvitation();
        dm_->ChangeOptions([&](ScriptOptions& o) { o.Invitation = prompt; });
    }
}

void TProfile::SetCharWidth(int value)
{
    CharWidth = value;
    dm_->ChangeOptions([value](ScriptOptions& o) { o.CharWidth = value; });
}

void TProfile::SetMaxRowCount(int value)
{
    MaxRowCount = value;
    dm_->ChangeOptions([value](ScriptOptions& o) { o.MaxRowCount = value; });
}

}  // namespace tvx
