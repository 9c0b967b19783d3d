// Qt's own texts in Russian (buttons of question boxes, the edit fields' context menus, file
// dialogs), from the translations installed with Qt.
#pragma once

class QTranslator;

namespace tvx {

// Installs Qt's Russian translation in the application; the translator (owned by the application)
// or null when the translation is not installed.
QTranslator* LoadQtTranslations();

}  // namespace tvx
