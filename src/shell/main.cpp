// tarvex: the desktop program. The data module comes first, then the main window; an optional
// first argument is a logon string (user/password@database).
#include <QApplication>
#include <QFont>

#include "data/main_dm.h"
#include "shell/main_form.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex for Oracle");
    QApplication::setOrganizationName("Bellmark Software");
    // The fonts the window was drawn for, or their closest kin on this system.
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans"});
    QFont font("Tahoma");
    font.setPointSize(9);
    QApplication::setFont(font);

    tvx::TMainDM dm;
    tvx::TMainForm form(dm);
    QStringList arguments = QApplication::arguments().mid(1);
    if (!form.Start(arguments))
        return 0;
    form.ShowInSavedState();
    return QApplication::exec();
}
