// The services around the editor: script files, completion lists, skins, help and window sizes.
// Each lives in its own object; the window only creates them and hands them its actions.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "shell/editor_assist.h"
#include "shell/main_form.h"
#include "shell/object_names.h"
#include "shell/program_resources.h"
#include "shell/script_files.h"
#include "shell/skins.h"
#include "shell/window_services.h"

namespace tvx {

void TMainForm::CreateEditorServices()
{
    InitResources();
    files_ = new TScriptFiles(*this);
    assist_ = new TEditorAssist(seSQL, this);
    assist_->SetObjectNames(new TObjectNames(dm_, this));
    services_ = new TWindowServices(*this, QDir(QCoreApplication::applicationDirPath()).filePath("Skins"));
    for (const char* name : {"actFileNew", "actFileOpen", "actFileSave", "actFileSaveAs", "actWindow800x600",
                             "actWindow640x480", "actWindowCold", "actContents", "actHelpBeginWork", "actHelpManual",
                             "actSite", "actAbout"})
        laterActions_.remove(name);
}

bool TMainForm::TakeRunOption(QStringList& arguments)
{
    return arguments.removeAll("--run") > 0;
}

QString TMainForm::TakeScriptArgument(QStringList& arguments)
{
    // `tarvex LOGON FILE.sql`: the last of two. `tarvex FILE.sql`: a single argument that names a
    // script rather than a logon (user/password@database never ends in ".sql" nor names a file).
    if (arguments.size() >= 2)
        return arguments.takeLast();
    if (arguments.size() == 1 &&
        (arguments.first().endsWith(".sql", Qt::CaseInsensitive) || QFileInfo(arguments.first()).isFile()))
        return arguments.takeFirst();
    return {};
}

}  // namespace tvx
