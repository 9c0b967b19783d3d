#include "shell/program_setup.h"

#include <malloc.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace tvx {

void PrepareProcess()
{
    // A long output and the rows behind it are held in 1 MB blocks. A fixed threshold has each
    // block mapped on its own and given back to the system when freed; the allocator's
    // self-adjusting one would move such blocks into its heaps, where freed memory lingers.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void SetUpApplication()
{
    QApplication::setApplicationName("Tarvex for Oracle");
    QApplication::setOrganizationName("Bellmark Software");
    // The fonts the window was drawn for, or their closest kin on this system.
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans"});
    QFont font("Tahoma");
    font.setPointSize(9);
    QApplication::setFont(font);
    // Qt's own dialogs (files, printing, message box buttons) speak the program's language.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

}  // namespace tvx
