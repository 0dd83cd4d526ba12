/*
 * Wraps the reader of a real Access file and changes how one table looks, passing every other call
 * and every other table through to the wrapped reader. With an empty column, the table disappears
 * from tableNames and table() throws. Otherwise table() drops that column and, when a kind is
 * given, lists the column as unread.
 */
#include "AlteredAccessReader.h"

AlteredAccessReader::AlteredAccessReader(const QString& path, const QString& table, const QString& column,
                                         const QString& accessType)
    : file_(openAccessFile(path))
    , table_(table)
    , column_(column)
    , accessType_(accessType)
{
}

QString AlteredAccessReader::path() const
{
    return file_->path();
}

QStringList AlteredAccessReader::tableNames() const
{
    QStringList names = file_->tableNames();
    if (column_.isEmpty())
        names.removeAll(table_);
    return names;
}

AccessTable AlteredAccessReader::table(const QString& name) const
{
    if (name != table_)
        return file_->table(name);
    if (column_.isEmpty())
        throw AccessFileError(path(), QStringLiteral("has no table '%1'").arg(name));
    AccessTable table = file_->table(name);
    // Every column with that name is removed; a name the table lacks leaves the columns unchanged.
    table.columns.removeIf([&](const AccessColumn& column) { return column.name == column_; });
    if (!accessType_.isEmpty())
        table.unreadColumns.append({column_, accessType_});
    return table;
}

// Row counts and rows pass through unaltered, even for a hidden table or a removed column.
qint64 AlteredAccessReader::recordedRowCount(const QString& name) const
{
    return file_->recordedRowCount(name);
}

// The rows as the file holds them: the import refuses such a table before it reads a row.
void AlteredAccessReader::readRows(const QString& name, const std::function<void(const AccessRow&)>& visit) const
{
    file_->readRows(name, visit);
}
