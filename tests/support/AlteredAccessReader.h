#pragma once

#include "AccessReader.h"

#include <memory>

// An Access file's reader that tells one table otherwise than the file holds it, so that a test
// shows what the import refuses without a file of that kind, which no tool in Debian writes:
// - no `column`: the file has no such table;
// - no `accessType`: the table lacks the column;
// - else the column is of that Access kind ("Memo", "Date/Time"), which the reader does not read.
class AlteredAccessReader : public AccessReader {
public:
    AlteredAccessReader(const QString& path, const QString& table, const QString& column, const QString& accessType);

    QString path() const override;
    QStringList tableNames() const override;
    AccessTable table(const QString& name) const override;
    qint64 recordedRowCount(const QString& name) const override;
    void readRows(const QString& name, const std::function<void(const AccessRow&)>& visit) const override;

private:
    std::unique_ptr<AccessReader> file_;
    QString table_;
    QString column_;
    QString accessType_;
};
