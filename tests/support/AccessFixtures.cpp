/*
 * Loads the JSON expectations kept beside the Access test files and turns their rows into the form
 * a reader produces, so that tests can compare rows directly. expectedTable picks one table's
 * object out of the file's "tables" map, and expectedRows converts its "rows" column by column
 * using the parallel "types" array. describe renders a row through the checksum text for failure
 * messages.
 */
#include "AccessFixtures.h"

#include "TableChecksum.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace AccessFixtures {

QString path(const QString& name)
{
    return QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/data/access/") + name;
}

QJsonObject expectedTable(const QString& expectedFile, const QString& table)
{
    QFile file(path(expectedFile));
    // A missing file aborts the whole test run through qFatal; unparsable JSON or an unknown table
    // name instead yields an empty object.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("tables"))
        .toObject()
        .value(table)
        .toObject();
}

QList<AccessRow> expectedRows(const QJsonObject& table)
{
    const QJsonArray types = table.value(QStringLiteral("types")).toArray();
    QList<AccessRow> rows;
    for (const QJsonValue& jsonRow : table.value(QStringLiteral("rows")).toArray()) {
        AccessRow row;
        const QJsonArray values = jsonRow.toArray();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QJsonValue value = values.at(i);
            // Types are matched to values by position; a type other than the three named ones, or
            // none at all, leaves the value as text.
            const QString type = types.at(i).toString();
            // Null is checked before the type, so a null becomes NULL in a column of any type.
            if (value.isNull())
                row.emplace_back(std::monostate());
            else if (type == QLatin1String("boolean"))
                row.emplace_back(value.toBool());
            else if (type == QLatin1String("integer"))
                row.emplace_back(qint64(value.toInteger()));
            else if (type == QLatin1String("float"))
                row.emplace_back(value.toDouble());
            else
                row.emplace_back(value.toString().isEmpty() ? QStringLiteral("") : value.toString());
        }
        rows.append(row);
    }
    return rows;
}

QString describe(const AccessRow& row)
{
    return QString::fromUtf8(checksumRowText(row));
}

} // namespace AccessFixtures
