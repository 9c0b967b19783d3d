#include "shell/program_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace.
static void initTarvexResources()
{
    Q_INIT_RESOURCE(tarvex);
}

namespace tvx {

void InitResources()
{
    static const bool done = (initTarvexResources(), true);
    (void)done;
}

}  // namespace tvx
