#pragma once

#include "AccessReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The Access files of tests/data/access and what their .expected.json files say of them.
namespace AccessFixtures {

// The path of a file of tests/data/access.
QString path(const QString& name);

// The expected file's object of a table: columns, types, row_count, sha256 and, in the small
// fixture, every row.
QJsonObject expectedTable(const QString& expectedFile, const QString& table);

// The rows of an expected table as a reader gives them: null as NULL, "" as the empty text,
// numbers as integers or doubles by the column's type.
QList<AccessRow> expectedRows(const QJsonObject& table);

// A row as one line of text for a failure message.
QString describe(const AccessRow& row);

} // namespace AccessFixtures
