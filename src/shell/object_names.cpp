#include "shell/object_names.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

#include "data/main_dm.h"
#include "oracle/query.h"

namespace tvx {

TObjectNames::TObjectNames(TMainDM& dm, QObject* parent) : QObject(parent), dm_(dm)
{
    connect(&dm_, &TMainDM::runFinished, this, &TObjectNames::Clear);
    connect(&dm_, &TMainDM::loggedOn, this, &TObjectNames::Clear);
}

void TObjectNames::Clear()
{
    lists_.clear();
    reading_.clear();
    ++generation_;
}

std::optional<QStringList> TObjectNames::Objects()
{
    if (lists_.contains(QString()))
        return lists_.value(QString());
    Read(QString(), "SELECT DISTINCT object_name FROM all_objects WHERE object_type IN ('TABLE', 'VIEW', 'SYNONYM') "
                    "ORDER BY object_name",
         {});
    return std::nullopt;
}

std::optional<QStringList> TObjectNames::Columns(const QString& table)
{
    if (lists_.contains(table))
        return lists_.value(table);
    Read(table, "SELECT column_name FROM all_tab_columns WHERE table_name = :t ORDER BY column_id", table.toStdString());
    return std::nullopt;
}

void TObjectNames::Read(const QString& key, const std::string& sql, const std::string& bind)
{
    if (reading_.value(key) || !dm_.Session.connected())
        return;
    QPointer<TObjectNames> self(this);
    const int generation = generation_;
    const bool started = dm_.RunInBackground([self, key, sql, bind, generation](TVxOracleScript& engine) {
        QStringList names;
        try {
            oracle::Query query(engine.Session());
            query.setSQL(sql);
            if (!bind.empty()) {
                query.declareVariable("t", oracle::otString);
                query.setVariable("t", oracle::Value::text(bind));
            }
            query.execute();
            for (size_t row = 0; row < query.recordCount(); ++row)
                names << QString::fromUtf8(query.rows().text(row, 0));
        } catch (const std::exception&) {
            // No list: the completion offers the command templates only.
        }
        QMetaObject::invokeMethod(self.data(), [self, key, names, generation] {
            if (!self || generation != self->generation_)
                return;
            self->reading_.remove(key);
            self->lists_.insert(key, names);
            emit self->ready();
        }, Qt::QueuedConnection);
    });
    if (started)
        reading_.insert(key, true);
}

QString TableOfAlias(const QString& statement, const QString& alias)
{
    const QRegularExpression pattern(
        QString(R"((?:FROM|JOIN|UPDATE|INTO|,)\s+([\w$#."]+)\s+(?:AS\s+)?%1\b)").arg(QRegularExpression::escape(alias)),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(statement);
    QString table = match.hasMatch() ? match.captured(1) : alias;
    table.remove('"');
    return table.section('.', -1).toUpper();
}

}  // namespace tvx
