// Printing a text file (SPOOL OUT): its lines in Courier New 10 pt, page after page.
#pragma once

#include <QString>

class QPrinter;

namespace tvx {

// Prints the file at `path` (UTF-8) on `printer`. False with `error` set when the file cannot be
// read or the printer refuses the job. Any thread may call it (no widget is involved).
bool PrintTextFile(const QString& path, QPrinter& printer, QString* error);

}  // namespace tvx
