// Where the program's dialogs stand and how wide they are: centred on their owner every time they
// are shown (a dialog shown again would otherwise creep down by its frame each time), and wide
// enough for their caption.
#pragma once

class QDialog;

namespace tvx {

// exec() with the dialog centred on its owner first.
int ExecCentred(QDialog& dialog);
// Widens a dialog whose layout fixes its size until the whole caption fits its title bar.
void FitCaption(QDialog& dialog);

}  // namespace tvx
