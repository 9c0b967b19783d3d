// The names the completion lists offer after FROM, JOIN, UPDATE, INTO and DESC (the session's
// tables, views and synonyms) and after "alias." (a table's columns). They are read from the
// dictionary (ALL_OBJECTS, ALL_TAB_COLUMNS) on the engine's thread while no script runs, kept
// for the session, and read again after a run (which may have created or dropped objects). The
// window never waits: a list not read yet is asked for and arrives through `ready`.
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

namespace tvx {

class TMainDM;

class TObjectNames : public QObject {
    Q_OBJECT
public:
    explicit TObjectNames(TMainDM& dm, QObject* parent = nullptr);

    // The tables, views and synonyms, or nothing yet (a read is started).
    std::optional<QStringList> Objects();
    // The columns of a table (upper-case name), or nothing yet (a read is started).
    std::optional<QStringList> Columns(const QString& table);
    // Forgets what was read (another session, or a run that may have changed the schema).
    void Clear();

signals:
    void ready();

private:
    void Read(const QString& key, const std::string& sql, const std::string& bind);

    TMainDM& dm_;
    QHash<QString, QStringList> lists_;  // "" for the objects, else a table's columns
    QHash<QString, bool> reading_;
    int generation_ = 0;  // a read started before Clear is dropped
};

// The table that `alias` names in `statement` (FROM t a, JOIN t AS a), or the alias itself when
// it is no alias of the statement.
QString TableOfAlias(const QString& statement, const QString& alias);

}  // namespace tvx
