// The per-user settings store and its readers. The store is an INI file in the user's
// configuration folder; its groups stand for the keys of the program's settings. A value of the
// wrong kind reads as missing, so a damaged file gives the defaults.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace tvx {

// The program's settings, positioned at its root.
std::unique_ptr<QSettings> OpenSettingsStore();

// Each reads a value of the current group; a missing value or one of the wrong kind gives `def`.
QString ReadRegString(const QSettings& store, const QString& name, const QString& def);
int ReadRegInteger(const QSettings& store, const QString& name, int def);
bool ReadRegBool(const QSettings& store, const QString& name, bool def);

// Booleans are stored as the numbers 0 and 1.
void WriteRegBool(QSettings& store, const QString& name, bool value);

}  // namespace tvx
