#pragma once

// The rows that a RecordQuery holds and what finds each of them again in its table. Private to
// the record store: screens see RecordQuery.h only, so that a change here recompiles none.

#include "PackedValues.h"
#include "RecordQuery.h"

#include <QBitArray>
#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A column of the result that rows keep.
struct RecordColumn {
    QString name;
    QMetaType::Type type = QMetaType::UnknownType;
    int length = -1;
};

enum class RowChange { None, Inserted, Modified };

// What a row holds beyond its values once it differs from the table as read: most rows of a
// result never change, and carry nothing but their values.
struct RowState {
    RowChange change = RowChange::None;
    PackedValues original; // as read or last written; locates the row in the table
    QBitArray known;       // which original values are known to be in the table
    QBitArray assigned;    // columns set since the row was last written
};

// A row held by the query: its values packed, since a result may hold many thousands. New rows
// of a batch that set the same columns share one state until they are written.
struct HeldRow {
    PackedValues values; // the stored columns, then the rowid when the result has it
    std::shared_ptr<RowState> state;

    RowChange change() const { return state ? state->change : RowChange::None; }
    QVariant original(int column) const { return state ? state->original.at(column) : values.at(column); }
    bool known(int column) const { return !state || state->known.testBit(column); }
    bool assigned(int column) const { return state && state->assigned.testBit(column); }
};

// The row being edited or inserted, its values unpacked while fields are set one by one.
struct EditedRow {
    QList<QVariant> values;
    std::shared_ptr<RowState> state;
};

// The keys that the database gave the new rows of a batch, kept until the batch is in: SQLite's
// rowids in 16 bytes a row, any other key as it came.
struct InsertedIds {
    struct Number {
        int row;
        qint64 id;
    };
    std::vector<Number> numbers;
    std::vector<std::pair<int, QVariant>> others;
    void add(int row, QVariant id);
};

struct RecordRows {
    std::vector<RecordColumn> columns; // the result's columns that rows keep
    int rowidColumn = -1;              // where a row keeps its rowid, when the result has it
    std::vector<int> fieldColumn;      // declared field -> result column
    std::vector<HeldRow> held;
    std::vector<HeldRow> deleted;
    EditedRow buffer;             // the row being edited or inserted
    QList<QVariant> emptyValues;  // of a new row, made at the first append after opening
    PackedValues::Builder packer; // packs each posted row, its buffer kept from row to row
    QBitArray noColumns;          // of a new row: none known, none set
    std::optional<QString> table; // of the statement last opened
    std::optional<std::pair<QString, QStringList>> keyCache;

    int columnIndex(const QString& name) const;
    // The columns of the table's primary key, asked of the database once per table.
    const QStringList& keyColumns(QSqlDatabase& db, const QString& tableName);
    // The state of a row to change, made from its values as read when it has none yet, and a
    // copy of its own when other rows share it.
    RowState& stateOf(std::shared_ptr<RowState>& state, const PackedValues& asRead) const;
    EditedRow emptyRow();
    // The row is as the table now holds it.
    void markWritten(HeldRow& row) const;
    // The key or rowid that the database gave a new row finds it again for later changes.
    void takeInsertedId(HeldRow& row, const QVariant& id);
};
