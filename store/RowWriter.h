#pragma once

// Private to the record store: the SQL by which a RecordQuery writes its rows back.

#include "RecordRows.h"

#include <QBitArray>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class SqlDialect;
class SqliteStatement;

// Writes rows of a query that changed into the table that its statement reads, each insert,
// update and delete bound to the row's values. A row is found again by its rowid, by the
// table's key, or in a table with neither by all the values it was read with; an update also
// by the values it changes, as optimistic locking does. Every error is a DatabaseError.
class RowWriter {
public:
    RowWriter(QSqlDatabase& db, const SqlDialect& dialect, const QString& queryName, RecordRows& rows);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Returns the key or rowid that the database gave the new row, or an invalid value when
    // the row set its key itself. Rows that set the same columns share one prepared statement:
    // on SQLite straight on the engine's connection, through Qt on other engines.
    QVariant insert(const HeldRow& row);
    // Outside a batch (withinBatch false) each runs in a transaction of its own, undone unless
    // it changed exactly one row; within one the caller's transaction is undone.
    void update(const HeldRow& row, bool withinBatch);
    void remove(const HeldRow& row, bool withinBatch);

private:
    [[noreturn]] void fail(const QString& message) const;
    const QString& table() const;
    bool asksInsertedId(const QBitArray& assigned);
    QString locateCondition(const HeldRow& row, bool withChangedColumns, QVariantList& bindings);

    QSqlDatabase& db_;
    const SqlDialect& dialect_;
    const QString& queryName_;
    RecordRows& rows_;

    // The insert of the columns that the last row set.
    QBitArray insertColumns_;
    bool asksInsertedId_ = false; // whether the engine is asked for the key it gave a row
    std::unique_ptr<SqliteStatement> sqliteInsert_;
    std::optional<QSqlQuery> insert_;
};
