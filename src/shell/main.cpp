// tarvex: the desktop program. The data module comes first, then the main window; an optional
// first argument is a logon string (user/password@database).
#include <QApplication>

#include "data/main_dm.h"
#include "shell/main_form.h"
#include "shell/program_setup.h"

int main(int argc, char* argv[])
{
    tvx::PrepareProcess();
    QApplication app(argc, argv);
    tvx::SetUpApplication();

    tvx::TMainDM dm;
    tvx::TMainForm form(dm);
    QStringList arguments = QApplication::arguments().mid(1);
    if (!form.Start(arguments))
        return 0;
    form.ShowInSavedState();
    return QApplication::exec();
}
