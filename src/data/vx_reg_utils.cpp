#include "data/vx_reg_utils.h"

#include <QVariant>

namespace tvx {

std::unique_ptr<QSettings> OpenSettingsStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Bellmark Software",
                                       "Tarvex for Oracle");
}

namespace {

// A value that is a list or a group is of no kind the program stores.
bool readScalar(const QSettings& store, const QString& name, QString& text)
{
    if (!store.contains(name))
        return false;
    QVariant v = store.value(name);
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
        return false;
    if (!v.canConvert<QString>())
        return false;
    text = v.toString();
    return true;
}

}  // namespace

QString ReadRegString(const QSettings& store, const QString& name, const QString& def)
{
    QString text;
    return readScalar(store, name, text) ? text : def;
}

int ReadRegInteger(const QSettings& store, const QString& name, int def)
{
    QString text;
    if (!readScalar(store, name, text))
        return def;
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    return ok ? value : def;
}

bool ReadRegBool(const QSettings& store, const QString& name, bool def)
{
    QString text;
    if (!readScalar(store, name, text))
        return def;
    text = text.trimmed();
    bool ok = false;
    long long number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (text.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

void WriteRegBool(QSettings& store, const QString& name, bool value)
{
    store.setValue(name, value ? 1 : 0);
}

}  // namespace tvx
