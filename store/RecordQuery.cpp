/*
 * Runs a SQL statement, holds its whole result in RecordRows, and tracks a current row and an edit
 * buffer over those rows. open() reads the rows: read() may put the table's rowid in front of a
 * keyless "select *", then storedColumns() chooses which result columns rows keep, and
 * checkFields() maps each field to its column and checks its type. edit(), append() or insert()
 * fill the buffer, setFieldValue() changes it, and post() packs it back into the held row. Changes
 * are written at once (Immediate) or kept until updateBatch() writes them in one transaction.
 * Navigation first posts or cancels a pending edit, and every signal passes through notify() so
 * that HeldSignals can merge them.
 */
#include "RecordQuery.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "EngineError.h"
#include "FieldValues.h"
#include "RecordRows.h"
#include "RowWriter.h"
#include "SqlDialect.h"
#include "ValueTypes.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Tells whether a column's reported type suits a declared field type; a Boolean field also accepts
// any integer column. An Integer field over a Double column returns false, so checkFields() fails.
bool fits(FieldType declared, QMetaType::Type actual)
{
    if (actual == QMetaType::UnknownType) // an expression without rows tells no type
        return true;
    switch (declared) {
    case FieldType::Text:
        return actual == QMetaType::QString;
    case FieldType::Integer:
        return isIntegerType(actual);
    case FieldType::Float:
        return actual == QMetaType::Double || actual == QMetaType::Float;
    case FieldType::Boolean:
        return actual == QMetaType::Bool || isIntegerType(actual);
    }
    // Reached only for a FieldType value that no case names.
    return false;
}

// Type names for the mismatch message of checkFields() only.
QString declaredTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("WideString");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    }
    return {};
}

QString actualTypeName(QMetaType::Type type)
{
    // Tested before isIntegerType() so that 64-bit integer columns are named LargeInt rather than
    // Integer; any type not listed falls back to Qt's own type name.
    if (type == QMetaType::LongLong || type == QMetaType::ULongLong)
        return QStringLiteral("LargeInt");
    if (isIntegerType(type))
        return QStringLiteral("Integer");
    switch (type) {
    case QMetaType::QString:
        return QStringLiteral("WideString");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("Float");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::QByteArray:
        return QStringLiteral("Blob");
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QStringLiteral("DateTime");
    default:
        return QString::fromLatin1(QMetaType(type).name());
    }
}

// Field types for fields made from the result when none were declared; dates, blobs and any other
// type become Text.
FieldType fieldTypeFor(QMetaType::Type type)
{
    if (type == QMetaType::Double || type == QMetaType::Float)
        return FieldType::Float;
    if (type == QMetaType::Bool)
        return FieldType::Boolean;
    if (isIntegerType(type))
        return FieldType::Integer;
    return FieldType::Text;
}

// The column under which a keyless table's rowid comes along with "select *".
const QString rowidAlias = QStringLiteral("punchclock_rowid_");

// Writes every change held, in one transaction: all of them or none.
void writeBatch(QSqlDatabase& db, RowWriter& writer, const RecordRows& rows, InsertedIds& insertedIds)
{
    // A transaction that cannot start throws before anything is written.
    if (!db.transaction())
        throw engineError(db);
    try {
        // Deletions go first, then modified rows, then new rows.
        for (const HeldRow& row : rows.deleted)
            writer.remove(row, true);
        for (const HeldRow& row : rows.held) {
            if (row.change() == RowChange::Modified)
                writer.update(row, true);
        }
        // Indexed by position so that each key the database returns is noted against its row in
        // rows.held; an invalid id is not noted.
        for (std::size_t i = 0; i < rows.held.size(); ++i) {
            if (rows.held[i].change() == RowChange::Inserted) {
                QVariant id = writer.insert(rows.held[i]);
                if (id.isValid())
                    insertedIds.add(int(i), std::move(id));
            }
        }
    } catch (...) {
        // Any failure rolls back everything and throws again, so updateBatch() never marks rows as
        // written.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error is taken before the rollback, which could replace the connection's last error.
        const DatabaseError error = engineError(db);
        db.rollback();
        throw error;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

RecordQuery::RecordQuery(const QString& name, Connection& connection, WriteMode mode, FieldDefs fields)
    : name_(name)
    , connection_(connection)
    , mode_(mode)
    , defs_(std::move(fields))
    , dynamicFields_(defs_.isEmpty())
    , rows_(std::make_unique<RecordRows>())
{
    // With no declared fields, dynamicFields_ is true and the fields are made from the result at
    // each open().
    bindDeclaredFields();
}

RecordQuery::~RecordQuery() = default;

RecordQuery::HeldSignals::HeldSignals(RecordQuery& query)
    : query_(query)
{
    // Holders nest: only the count matters.
    ++query_.signalHolds_;
}

RecordQuery::HeldSignals::~HeldSignals()
{
    // Only the last holder to end emits, and only when some notify() was held back; the flag is
    // cleared first so a slot that holds signals again starts afresh.
    if (--query_.signalHolds_ > 0 || !query_.signalsOwed_)
        return;
    query_.signalsOwed_ = false;
    Q_EMIT query_.rowsChanged();
}

void RecordQuery::bindDeclaredFields()
{
    fields_.clear();
    // A deque keeps references to the Fields already made valid while more are added.
    for (int i = 0; i < defs_.size(); ++i)
        fields_.emplace_back(*this, i);
}

void RecordQuery::fail(const QString& message) const
{
    throw DatabaseError(name_ + QStringLiteral(": ") + message);
}

void RecordQuery::requireOpen() const
{
    if (state_ == State::Closed)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// For example, lines "select *" and "from t" give "select *\r\nfrom t\r\n".
QString RecordQuery::statementText() const
{
    QString text;
    for (const QString& line : sql_)
        text += line + QStringLiteral("\r\n");
    return text;
}

void RecordQuery::open()
{
    // Opening an open query does nothing; close() first to read it again.
    if (state_ != State::Closed)
        return;
    connection_.run([this](QSqlDatabase& db) { read(db); });
}

void RecordQuery::read(QSqlDatabase& db)
{
    RecordRows& rows = *rows_;
    rows.table = statementTable();
    const QString text = statementText();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A statement that cannot take the rowid after all (a view, a compound select) runs as given.
    const QString rowidText = withRowid(db, text);
    // If the rewritten statement fails, the original text is run instead, and only its error is
    // raised.
    const bool rowidSelected = !rowidText.isEmpty() && query.exec(rowidText);
    if (!rowidSelected && !query.exec(text))
        throw engineError(query);

    const SqlDialect& dialect = connection_.dialect();
    const QSqlRecord record = query.record();
    // The rowid comes first in the rewritten result and is not counted among the columns.
    const int firstColumn = rowidSelected ? 1 : 0;
    rows.columns.clear();
    for (int i = firstColumn; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        rows.columns.push_back({column.name(), dialect.valueType(column), column.length()});
    }
    if (dynamicFields_) {
        // Dynamic fields are made anew at each open, with no length when the column reports none.
        defs_.clear();
        for (const RecordColumn& column : rows.columns)
            defs_.append({column.name, fieldTypeFor(column.type), column.length > 0 ? column.length : 0, {}});
        bindDeclaredFields();
    }
    // Must run before storedColumns(), which reads fieldColumn and then renumbers it to the kept
    // columns.
    checkFields();
    const std::vector<int> stored = storedColumns(db, rowidSelected);

    std::vector<HeldRow> held;
    PackedValues::Builder packer;
    while (query.next()) {
        for (int c : stored)
            packer.append(withEmptyText(query.value(firstColumn + c)));
        if (rows.rowidColumn >= 0)
            packer.append(rowidSelected ? query.value(0) : QVariant());
        held.push_back(HeldRow{packer.take(), nullptr});
        // A throw from here leaves held rows and state_ untouched, so the query stays closed.
        if (readProgress_)
            readProgress_(int(held.size()));
    }

    rows.held = std::move(held);
    // The cached empty row matches the old columns, so it is dropped.
    rows.emptyValues.clear();
    rows.deleted.clear();
    current_ = 0;
    eof_ = rows.held.empty();
    modified_ = false;
    state_ = State::Browse;
    notify(&RecordQuery::rowsChanged);
}

// Rows keep the declared fields' columns and the key's; a table that has neither a key nor a
// rowid in the result finds its rows by all their values, so they keep every column. The
// field and column lists then refer to the kept columns only.
std::vector<int> RecordQuery::storedColumns(QSqlDatabase& db, bool rowidSelected)
{
    RecordRows& rows = *rows_;
    const int count = int(rows.columns.size());
    // With dynamic fields every column starts as kept.
    std::vector<bool> keep(count, dynamicFields_);
    for (int c : rows.fieldColumn)
        keep[c] = true;
    const QStringList keys = rows.table ? rows.keyColumns(db, *rows.table) : QStringList();
    rows.rowidColumn = -1;
    if (rows.table && keys.isEmpty() && !connection_.dialect().rowIdColumn().isEmpty())
        rows.rowidColumn = 0; // placed after the kept columns below
    bool keyComplete = !keys.isEmpty();
    for (const QString& key : keys) {
        bool found = false;
        // Key names match columns without regard to case.
        for (int c = 0; c < count; ++c) {
            if (rows.columns[c].name.compare(key, Qt::CaseInsensitive) == 0) {
                keep[c] = true;
                found = true;
            }
        }
        keyComplete = keyComplete && found;
    }
    // For example, a keyed table whose statement selects only "name" but not the key "id" keeps
    // every column, so its rows can be found by all their values.
    if (rows.table && !keyComplete && !rowidSelected)
        keep.assign(count, true);

    std::vector<int> stored;
    std::vector<int> position(count, -1);
    std::vector<RecordColumn> kept;
    // position maps each result column to its kept index, or -1: columns a, b, c with b dropped
    // give stored {0, 2} and position {0, -1, 1}.
    for (int c = 0; c < count; ++c) {
        if (keep[c]) {
            position[c] = int(stored.size());
            stored.push_back(c);
            kept.push_back(rows.columns[c]);
        }
    }
    // Every field column was kept above, so no field maps to -1.
    for (int& c : rows.fieldColumn)
        c = position[c];
    rows.columns = std::move(kept);
    if (rows.rowidColumn >= 0)
        rows.rowidColumn = int(rows.columns.size());
    return stored;
}

// "select * from T ..." on a table without a key, with the rowid in front where the engine
// has one: a row read is then found again by it. Any other statement, or engine, is left as
// it is (empty result).
QString RecordQuery::withRowid(QSqlDatabase& db, const QString& text)
{
    const QString rowid = connection_.dialect().rowIdColumn();
    // Nothing to add when the engine has no rowid, the statement names no table, or the table has
    // a key.
    if (rowid.isEmpty() || !rows_->table || !rows_->keyColumns(db, *rows_->table).isEmpty())
        return {};
    // Matches only "select * from" one bare table name, optionally followed by where or order;
    // column lists, aliases, joins and dotted names do not match.
    static const QRegularExpression selectAll(
        QStringLiteral("^(\\s*select\\s+)\\*\\s+from\\s+[A-Za-z_][A-Za-z0-9_]*(\\s+(where|order)\\b.*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = selectAll.match(text);
    if (!match.hasMatch())
        return {};
    // "select * from t where x=1" becomes "select <rowid> AS punchclock_rowid_, * from t where
    // x=1".
    return match.captured(1) + rowid + QStringLiteral(" AS ") + rowidAlias + QStringLiteral(", ") +
           text.mid(match.capturedEnd(1));
}

void RecordQuery::checkFields()
{
    const RecordRows& rows = *rows_;
    std::vector<int>& fieldColumn = rows_->fieldColumn;
    // Stops at the first missing or mistyped field, raising its error with the query's name in
    // front.
    fieldColumn.assign(defs_.size(), -1);
    for (int f = 0; f < defs_.size(); ++f) {
        const FieldDef& def = defs_.at(f);
        fieldColumn[f] = rows.columnIndex(def.name);
        if (fieldColumn[f] < 0)
            fail(QStringLiteral("Field '%1' not found").arg(def.name));
        const QMetaType::Type actual = rows.columns[fieldColumn[f]].type;
        if (!fits(def.type, actual)) {
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(def.name, declaredTypeName(def.type), actualTypeName(actual)));
        }
    }
}

std::optional<QString> RecordQuery::statementTable() const
{
    // Takes the name after the first "from" in the statement, dots included; a statement with no
    // "from" has no table.
    static const QRegularExpression fromClause(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = fromClause.match(statementText());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

void RecordQuery::close()
{
    if (state_ == State::Closed)
        return;
    // The fields stay bound; read() rebuilds what it needs at the next open.
    state_ = State::Closed;
    rows_->held.clear();
    rows_->deleted.clear();
    rows_->columns.clear();
    current_ = 0;
    eof_ = true;
    modified_ = false;
    notify(&RecordQuery::rowsChanged);
}

void RecordQuery::execSql()
{
    // Runs the statement without reading any result; state and rows are left as they are.
    connection_.run([this](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(statementText()))
            throw engineError(query);
    });
}

// ---------------------------------------------------------------------------------------------
// The current row

int RecordQuery::rowCount() const
{
    return int(rows_->held.size());
}

void RecordQuery::first()
{
    // A pending edit is posted if modified and dropped if not, before the move.
    requireOpen();
    checkBrowseMode();
    current_ = 0;
    eof_ = rows_->held.empty();
}

void RecordQuery::next()
{
    requireOpen();
    checkBrowseMode();
    // At the last row eof_ is set and current_ stays where it is.
    if (current_ + 1 < rowCount())
        ++current_;
    else
        eof_ = true;
}

void RecordQuery::moveTo(int row)
{
    requireOpen();
    // Staying on the row keeps a row being edited or added as it is.
    if (row < 0 || row >= rowCount() || row == current_)
        return;
    // Leaving a new row that holds nothing drops it; the rows below it move up by one.
    const bool dropsRowAbove = state_ == State::Insert && !modified_ && current_ < row;
    checkBrowseMode();
    if (dropsRowAbove)
        --row;
    // The clamp covers a list shortened by the erased row.
    current_ = std::min(row, rowCount() - 1);
    eof_ = rows_->held.empty();
}

Field& RecordQuery::field(int index)
{
    if (index < 0 || index >= int(fields_.size()))
        fail(QStringLiteral("Field index out of range"));
    return fields_[index];
}

Field& RecordQuery::fieldByName(const QString& name)
{
    // Case-insensitive; the first field with that name wins.
    for (Field& f : fields_) {
        if (f.name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    }
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

bool RecordQuery::isEditing() const
{
    return state_ == State::Edit || state_ == State::Insert;
}

QVariant RecordQuery::fieldValue(int fieldIndex) const
{
    const RecordRows& rows = *rows_;
    // Before the first open there is no mapping, so every field reads null.
    if (rows.fieldColumn.empty())
        return {};
    const int column = rows.fieldColumn.at(fieldIndex);
    // While editing, fields read the buffer; this is how a validator sees the new value.
    if (isEditing())
        return rows.buffer.values.at(column);
    if (state_ == State::Closed || rows.held.empty())
        return {};
    return rows.held[current_].values.at(column);
}

QString RecordQuery::textAt(int row, int fieldIndex) const
{
    const RecordRows& rows = *rows_;
    if (row < 0 || row >= rowCount() || rows.fieldColumn.empty())
        return {};
    const int column = rows.fieldColumn.at(fieldIndex);
    // Only the current row shows the buffer; other rows show what they hold.
    const bool editing = row == current_ && isEditing();
    return fieldText(defs_.at(fieldIndex).type,
                     editing ? rows.buffer.values.at(column) : rows.held[row].values.at(column));
}

bool RecordQuery::hasPendingChanges() const
{
    // A new row counts as pending even when nothing was set in it.
    if (!rows_->deleted.empty() || state_ == State::Insert)
        return true;
    for (const HeldRow& row : rows_->held) {
        if (row.change() != RowChange::None)
            return true;
    }
    return false;
}

void RecordQuery::setValidator(const QString& fieldName, std::function<void(Field&)> validator)
{
    validators_.emplace_back(fieldName, std::move(validator));
}

// ---------------------------------------------------------------------------------------------
// Changing rows

void RecordQuery::setFieldValue(int fieldIndex, const QVariant& value)
{
    if (state_ != State::Edit && state_ != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    RecordRows& rows = *rows_;
    const int column = rows.fieldColumn.at(fieldIndex);
    // The value is fitted to the field's declared type and column length before storing.
    const QVariant stored = valueForField(defs_.at(fieldIndex), rows.columns.at(column).length, value);
    const QVariant previous = rows.buffer.values.at(column);
    // Stored before the validators run so that they read it through the field; a validator that
    // throws restores the old value and leaves the assigned bit and modified_ untouched.
    rows.buffer.values[column] = stored;
    for (auto& [name, validator] : validators_) {
        if (name.compare(defs_.at(fieldIndex).name, Qt::CaseInsensitive) != 0)
            continue;
        try {
            validator(fields_[fieldIndex]);
        } catch (...) {
            rows.buffer.values[column] = previous;
            throw;
        }
    }
    // Marked as set only once every validator for this field has passed.
    rows.buffer.state->assigned.setBit(column);
    modified_ = true;
    notify(&RecordQuery::rowChanged, current_);
}

void RecordQuery::checkBrowseMode()
{
    if (state_ == State::Edit || state_ == State::Insert) {
        // A modified edit is posted, an unmodified one dropped, which for a new row erases its
        // placeholder.
        if (modified_)
            post();
        else
            cancel();
    }
}

void RecordQuery::startNewRow(int position)
{
    requireOpen();
    checkBrowseMode();
    // Any position clamps to 0..rowCount(); rowCount() itself appends.
    position = std::clamp(position, 0, rowCount());
    rows_->buffer = rows_->emptyRow();
    // Views hear of the row before the placeholder goes in, and rowInserted() after.
    notify(&RecordQuery::rowAboutToBeInserted, position);
    // The new row lives in the buffer until it is posted; its place holds nothing meanwhile.
    rows_->held.insert(rows_->held.begin() + position, HeldRow());
    current_ = position;
    eof_ = false;
    modified_ = false;
    state_ = State::Insert;
    notify(&RecordQuery::rowInserted, position);
    // Runs with the new row current and in Insert state, so it may set field values.
    if (afterInsert_)
        afterInsert_();
}

void RecordQuery::append()
{
    requireOpen();
    // startNewRow() repeats these two checks, which then have nothing left to do.
    checkBrowseMode();
    startNewRow(rowCount());
}

void RecordQuery::insert()
{
    requireOpen();
    checkBrowseMode();
    // current_ is read after checkBrowseMode(), which may have moved it by dropping an empty new
    // row.
    startNewRow(rows_->held.empty() ? 0 : current_);
}

void RecordQuery::reserve(int rows)
{
    // A negative count reserves nothing.
    rows_->held.reserve(std::size_t(std::max(rows, 0)));
}

void RecordQuery::edit()
{
    requireOpen();
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    RecordRows& rows = *rows_;
    if (rows.held.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const HeldRow& row = rows.held[current_];
    rows.buffer.values = row.values.toList();
    // The buffer gets its own copy of the row's state, so the held row stays as it is until
    // post(); stateOf() makes a state from the values as read when the row had none, and assigned
    // starts empty so only this edit's settings count.
    rows.buffer.state = row.state ? std::make_shared<RowState>(*row.state) : nullptr;
    rows.stateOf(rows.buffer.state, row.values).assigned = QBitArray(int(rows.columns.size()), false);
    modified_ = false;
    state_ = State::Edit;
}

void RecordQuery::cancel()
{
    // Cancelling a new row erases its placeholder; cancelling an edit just discards the buffer's
    // values.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        modified_ = false;
        eraseCurrentRow();
        return;
    }
    if (state_ == State::Edit) {
        state_ = State::Browse;
        modified_ = false;
        notify(&RecordQuery::rowChanged, current_);
    }
}

void RecordQuery::post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    RecordRows& rows = *rows_;
    HeldRow& target = rows.held[current_];
    // The buffer's state moves into the posted row and the buffer is emptied.
    HeldRow posted{rows.packer.pack(rows.buffer.values), std::move(rows.buffer.state)};
    rows.buffer = EditedRow();
    if (state_ == State::Edit) {
        // The edit started from the target's state; what was set before stays to be written.
        RowState& state = *posted.state;
        // Measured before the merge: an edit that set nothing leaves an unchanged row unchanged.
        const bool changed = state.assigned.count(true) > 0;
        if (target.state)
            state.assigned |= target.state->assigned;
        if (state.change == RowChange::None && changed)
            state.change = RowChange::Modified;
    }
    if (mode_ == WriteMode::Immediate && posted.change() != RowChange::None) {
        connection_.run([&](QSqlDatabase& db) {
            RowWriter writer(db, connection_.dialect(), name_, rows);
            if (posted.change() == RowChange::Inserted)
                rows.takeInsertedId(posted, writer.insert(posted));
            else
                writer.update(posted, false);
        });
        rows.markWritten(posted);
    } else if (posted.change() == RowChange::None) {
        rows.markWritten(posted);
    } else if (state_ == State::Insert && current_ > 0) {
        // Rows appended one after another for a batch mostly set the same columns.
        const std::shared_ptr<RowState>& above = rows.held[current_ - 1].state;
        const RowState& state = *posted.state;
        if (above && above->change == RowChange::Inserted && above->assigned == state.assigned &&
            above->known == state.known)
            posted.state = above;
    }
    target = std::move(posted);
    state_ = State::Browse;
    modified_ = false;
    notify(&RecordQuery::rowChanged, current_);
}

void RecordQuery::remove()
{
    requireOpen();
    // Removing the unposted new row only drops its placeholder.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    RecordRows& rows = *rows_;
    if (rows.held.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (state_ == State::Edit)
        cancel();
    HeldRow& row = rows.held[current_];
    // A new row not yet written is not in the table, so it is only dropped; in Batch mode the row
    // moves to the deleted list, and its emptied slot is erased below.
    if (row.change() != RowChange::Inserted) {
        if (mode_ == WriteMode::Immediate) {
            connection_.run(
                [&](QSqlDatabase& db) { RowWriter(db, connection_.dialect(), name_, rows).remove(row, false); });
        } else {
            rows.deleted.push_back(std::move(row));
        }
    }
    eraseCurrentRow();
}

void RecordQuery::eraseCurrentRow()
{
    const int erased = current_;
    std::vector<HeldRow>& held = rows_->held;
    notify(&RecordQuery::rowAboutToBeRemoved, erased);
    held.erase(held.begin() + erased);
    // The next row becomes current, or the last row when the last was erased: erasing index 2 of 3
    // rows leaves current_ at 1.
    if (current_ >= int(held.size()))
        current_ = std::max(0, int(held.size()) - 1);
    eof_ = held.empty();
    notify(&RecordQuery::rowRemoved, erased);
}

void RecordQuery::updateBatch()
{
    requireOpen();
    checkBrowseMode();
    if (!hasPendingChanges())
        return;
    // The rows change only once the batch is in, so that a refused batch leaves every change
    // pending; the keys the database gives new rows wait until then.
    InsertedIds insertedIds;
    connection_.run([&](QSqlDatabase& db) {
        // Starts empty each time the lambda runs, so no ids from an earlier run are kept.
        insertedIds = InsertedIds();
        RowWriter writer(db, connection_.dialect(), name_, *rows_);
        writeBatch(db, writer, *rows_, insertedIds);
    });
    // Each row is done with before the next, so that the states of new rows, shared until
    // now, are not all copied at once.
    RecordRows& rows = *rows_;
    const auto takeId = [&rows](HeldRow& row, const QVariant& id) {
        rows.takeInsertedId(row, id);
        rows.markWritten(row);
    };
    // New rows that got a key take it and are marked written.
    for (const InsertedIds::Number& number : insertedIds.numbers)
        takeId(rows.held[std::size_t(number.row)], QVariant(number.id));
    for (const auto& [i, id] : insertedIds.others)
        takeId(rows.held[std::size_t(i)], id);
    // Rows already marked, and rows with no state, are left as they are.
    for (HeldRow& row : rows.held)
        rows.markWritten(row);
    // Deleted rows are forgotten only now that the batch is in.
    rows.deleted.clear();
    notify(&RecordQuery::rowsChanged);
}
