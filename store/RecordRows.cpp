#include "RecordRows.h"

#include <QSqlIndex>

int RecordRows::columnIndex(const QString& name) const
{
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

const QStringList& RecordRows::keyColumns(QSqlDatabase& db, const QString& tableName)
{
    if (!keyCache || keyCache->first != tableName) {
        QStringList names;
        const QSqlIndex index = db.primaryIndex(tableName);
        for (int i = 0; i < index.count(); ++i)
            names.append(index.fieldName(i));
        keyCache = std::make_pair(tableName, names);
    }
    return keyCache->second;
}

// The state of a row as read: its values are in the table, none has been set since.
RowState& RecordRows::stateOf(std::shared_ptr<RowState>& state, const PackedValues& asRead) const
{
    if (!state) {
        const int count = int(columns.size());
        state = std::make_shared<RowState>(
            RowState{RowChange::None, asRead, QBitArray(count, true), QBitArray(count, false)});
    } else if (state.use_count() > 1) {
        state = std::make_shared<RowState>(*state);
    }
    return *state;
}

EditedRow RecordRows::emptyRow()
{
    // Every new row starts from the same typed NULLs and flags, shared until it is set.
    const int count = int(columns.size());
    if (emptyValues.isEmpty()) {
        for (const RecordColumn& column : columns)
            emptyValues.append(QVariant(QMetaType(column.type)));
        if (rowidColumn >= 0)
            emptyValues.append(QVariant());
        noColumns = QBitArray(count, false);
    }
    // No original values: nothing of the row is in the table before it is written.
    return EditedRow{emptyValues, std::make_shared<RowState>(RowState{RowChange::Inserted, {}, noColumns, noColumns})};
}

void RecordRows::markWritten(HeldRow& row) const
{
    if (!row.state)
        return;
    const QBitArray known = row.change() == RowChange::Inserted ? row.state->assigned : row.state->known;
    // A row whose values are all in the table again is as good as one read.
    if (known.count(true) == int(columns.size())) {
        row.state.reset();
        return;
    }
    RowState& state = stateOf(row.state, row.values);
    state.known = known;
    state.original = row.values;
    state.assigned = QBitArray(int(columns.size()), false);
    state.change = RowChange::None;
}

void RecordRows::takeInsertedId(HeldRow& row, const QVariant& id)
{
    if (!id.isValid())
        return;
    if (rowidColumn >= 0) {
        row.values.set(rowidColumn, id);
        return;
    }
    const QString& key = keyCache->second.first();
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[c].name.compare(key, Qt::CaseInsensitive) == 0) {
            row.values.set(c, id);
            stateOf(row.state, row.values).assigned.setBit(c);
        }
    }
}

void InsertedIds::add(int row, QVariant id)
{
    if (id.typeId() == QMetaType::LongLong)
        numbers.push_back({row, id.toLongLong()});
    else
        others.emplace_back(row, std::move(id));
}
