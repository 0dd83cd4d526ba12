#pragma once

#include "Field.h"
#include "FieldDef.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Connection;
class QSqlDatabase;
// The rows held and the row being edited, and what finds each in its table: private to the
// record store (RecordRows.h).
struct RecordRows;

// A SQL statement with a current row, read whole when opened. Rows are appended, edited and
// deleted in memory and written to the table the statement reads from, at once (Immediate)
// or all together by updateBatch() (Batch). Errors are raised as DatabaseError.
class RecordQuery : public QObject {
    Q_OBJECT
public:
    enum class WriteMode { Immediate, Batch };
    enum class State { Closed, Browse, Edit, Insert };

    RecordQuery(const QString& name, Connection& connection, WriteMode mode, FieldDefs fields = {});
    ~RecordQuery() override;

    const QString& name() const { return name_; }
    State state() const { return state_; }
    bool isOpen() const { return state_ != State::Closed; }

    // The statement is its lines, each followed by CR LF.
    QStringList& sql() { return sql_; }
    QString statementText() const;

    void open();
    void close();
    void execSql();

    void first();
    void next();
    bool eof() const { return eof_; }
    int rowCount() const;
    int currentRow() const { return current_; }
    void moveTo(int row);

    int fieldCount() const { return int(fields_.size()); }
    Field& field(int index);
    Field& fieldByName(const QString& name);
    const FieldDefs& fieldDefs() const { return defs_; }
    // What a field holds in any row, for grids; the row being edited shows its new values.
    QString textAt(int row, int fieldIndex) const;

    void append();
    void insert(); // a new row above the current one
    // Room for that many rows in all, so that appending up to them never moves the rows held:
    // a batch of many appended rows then needs no second copy of its rows while it grows.
    void reserve(int rows);
    void edit();
    void post();
    void cancel();
    void remove();
    void updateBatch();
    bool isModified() const { return modified_; }
    bool hasPendingChanges() const;

    // While one of these lives, the query raises no row signals; when the last one ends, a single
    // rowsChanged() tells of all that changed meanwhile. Grids over a query that a program fills
    // row by row then update once, instead of for every row and field.
    class HeldSignals {
    public:
        explicit HeldSignals(RecordQuery& query);
        ~HeldSignals();
        HeldSignals(const HeldSignals&) = delete;
        HeldSignals& operator=(const HeldSignals&) = delete;

    private:
        RecordQuery& query_;
    };

    void setAfterInsert(std::function<void()> handler) { afterInsert_ = std::move(handler); }
    // Told the number of rows read so far as open() reads each row, for a progress display. What
    // it throws ends the opening, and the query stays closed.
    void setReadProgress(std::function<void(int rowsRead)> progress) { readProgress_ = std::move(progress); }
    // Runs before a new value of the field is stored; inside it the field reads the new value.
    void setValidator(const QString& fieldName, std::function<void(Field&)> validator);

Q_SIGNALS:
    // All rows were read anew, dropped or written; the current row may have moved.
    void rowsChanged();
    // One row is added at that position (it becomes the current row), or removed.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // The values of one row changed.
    void rowChanged(int row);

private:
    friend class Field;

    // Raises the signal, or notes that one rowsChanged() is owed while signals are held.
    template <typename... Params, typename... Args> void notify(void (RecordQuery::*signal)(Params...), Args... args)
    {
        if (signalHolds_ > 0)
            signalsOwed_ = true;
        else
            (this->*signal)(args...);
    }
    [[noreturn]] void fail(const QString& message) const;
    void read(QSqlDatabase& db);
    void requireOpen() const;
    void checkFields();
    void bindDeclaredFields();
    void checkBrowseMode();
    void startNewRow(int position);
    void eraseCurrentRow();
    bool isEditing() const;
    QVariant fieldValue(int fieldIndex) const;
    void setFieldValue(int fieldIndex, const QVariant& value);
    std::optional<QString> statementTable() const;
    std::vector<int> storedColumns(QSqlDatabase& db, bool rowidSelected);
    QString withRowid(QSqlDatabase& db, const QString& text);

    QString name_;
    Connection& connection_;
    WriteMode mode_;
    FieldDefs defs_;
    bool dynamicFields_;
    QStringList sql_;

    State state_ = State::Closed;
    std::deque<Field> fields_;
    std::unique_ptr<RecordRows> rows_;
    int current_ = 0;
    bool eof_ = true;
    bool modified_ = false;
    int signalHolds_ = 0;
    bool signalsOwed_ = false;

    std::function<void()> afterInsert_;
    std::function<void(int)> readProgress_;
    std::vector<std::pair<QString, std::function<void(Field&)>>> validators_;
};
