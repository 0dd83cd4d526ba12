// The import of an existing site's Access file as a site runs it: punchclock-createdb
// import-access of tests/data/access/basedb-medium.mdb (18,000 rows) into a new SQLite file, as a
// process of its own, beside the most direct way of the same copy: mdbtools' mdb-export of each
// table to CSV and sqlite3's .import into the same schema. Prints the wall time of each, the best
// of a few runs, and their ratio; then the import's peak memory (maximum resident set) on the
// small fixture and on the medium one, to show that it does not grow with the rows.
//   bench_access_import [RUNS]
#include "MeasuredRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString fixtures = QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/data/access/");
const QStringList tables{u"employee"_s, u"clock"_s, u"pres_sys"_s, u"pre_over"_s, u"ptemp"_s};

// The import into a new file of an empty folder.
Measured importOnce(const QString& fixture)
{
    QTemporaryDir folder;
    return runChild({QStringLiteral(PUNCHCLOCK_CREATEDB), u"import-access"_s, fixtures + fixture,
                     folder.filePath(u"basedb.mdb"_s)});
}

// The direct way as one shell script: the schema, then each table exported by mdb-export and
// imported by sqlite3 into a table of its own, whose rows go into the schema's table.
Measured directOnce(const QString& fixture)
{
    QFile expected(fixtures + fixture.chopped(4) + u".expected.json"_s);
    if (!expected.open(QIODevice::ReadOnly))
        throw std::runtime_error("the fixture's expected file is missing");
    const QJsonObject described = QJsonDocument::fromJson(expected.readAll()).object().value(u"tables"_s).toObject();
    QTemporaryDir folder;
    QString script = u"set -e; cd '%1'; sqlite3 direct.db < '%2'; "_s.arg(
        folder.path(), QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/store/schema/sqlite.sql"));
    QString imports;
    for (const QString& table : tables) {
        QStringList columns;
        for (const QJsonValue& column : described.value(table).toObject().value(u"columns"_s).toArray())
            columns.append(column.toString());
        script += u"mdb-export '%1' %2 > %2.csv; "_s.arg(fixtures + fixture, table);
        imports +=
            u" '.import --csv %1.csv csv_%1' 'INSERT INTO %1 (%2) SELECT * FROM csv_%1' 'DROP TABLE csv_%1'"_s.arg(
                table, columns.join(u", "_s));
    }
    script += u"sqlite3 direct.db 'BEGIN'"_s + imports + u" 'COMMIT'"_s;
    return runChild({u"/bin/sh"_s, u"-c"_s, script});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTextStream out(stdout);
    try {
        const QString medium = u"basedb-medium.mdb"_s;
        const Measured program = best(runs, [&] { return importOnce(medium); });
        const Measured direct = best(runs, [&] { return directOnce(medium); });
        const Measured small = best(runs, [] { return importOnce(u"basedb.mdb"_s); });
        out << "import of " << medium << " (18,372 rows) into a new SQLite file, best of " << runs << " runs\n";
        out << QString::asprintf("  wall time: program %.3f s, direct (mdb-export + sqlite3 .import) %.3f s, "
                                 "ratio %.2f\n",
                                 program.seconds, direct.seconds, program.seconds / direct.seconds);
        out << QString::asprintf("  peak memory of the import: %.1f MiB on basedb.mdb (75 rows), %.1f MiB on %s "
                                 "(18,372 rows)\n",
                                 small.peakMiB, program.peakMiB, qPrintable(medium));
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    return 0;
}
