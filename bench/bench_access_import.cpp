// The import of an existing site's Access file as a site runs it: punchclock-createdb
// import-access of tests/data/access/basedb-medium.mdb (18,000 rows) into a new SQLite file, as a
// process of its own, beside the most direct way of the same copy: mdbtools' mdb-export of each
// table to CSV and sqlite3's .import into the same schema. Prints the wall time of each, the best
// of a few runs, and their ratio; then the import's peak memory (maximum resident set) on the
// small fixture, on the medium one and on a larger one made from it, to show that it does not
// grow with the rows.
//   bench_access_import [RUNS]
// (bench_access_import --repeat-clock FILE writes the larger file, run as a child process.)
#include "MeasuredRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString fixtures = QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/data/access/");
const QStringList tables{u"employee"_s, u"clock"_s, u"pres_sys"_s, u"pre_over"_s, u"ptemp"_s};

// A larger site made from the medium file: the data pages of its largest table (clock) repeated
// `copies` times at the end of the file and marked in that table's page map, so that the table
// holds (copies + 1) times its rows. The reader's and the import's work per row is that of the
// original rows.
void repeatClockPages(const QString& medium, int copies, const QString& out)
{
    QFile in(medium);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("the medium fixture is missing");
    QByteArray file = in.readAll();
    constexpr qsizetype pageSize = 4096;
    const auto u16 = [&](qsizetype at) { return quint32(quint8(file.at(at))) | quint32(quint8(file.at(at + 1))) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const qsizetype pages = file.size() / pageSize;
    QMap<quint32, QList<qsizetype>> owned; // definition page -> its data pages
    for (qsizetype page = 0; page < pages; ++page) {
        if (file.at(page * pageSize) == 0x01)
            owned[u32(page * pageSize + 4)].append(page);
    }
    quint32 largest = 0;
    for (auto it = owned.cbegin(); it != owned.cend(); ++it)
        largest = it.value().size() > owned.value(largest).size() ? it.key() : largest;
    // The definition's page map (type 1: a list of map pages, the first covering the file).
    const quint32 pointer = u32(largest * pageSize + 55);
    const qsizetype mapRowStart =
        (pointer >> 8) * pageSize + (u16((pointer >> 8) * pageSize + 14 + 2 * (pointer & 0xFF)) & 0x1FFF);
    if (file.at(mapRowStart) != 0x01)
        throw std::runtime_error("the largest table's page map is not of the kind this bench extends");
    const qsizetype mapPage = u32(mapRowStart + 1) * pageSize;
    const QList<qsizetype> data = owned.value(largest);
    for (int copy = 0; copy < copies; ++copy) {
        for (const qsizetype page : data) {
            const qsizetype added = file.size() / pageSize;
            file.append(file.mid(page * pageSize, pageSize));
            file[mapPage + 4 + added / 8] = char(quint8(file.at(mapPage + 4 + added / 8)) | (1 << (added % 8)));
        }
    }
    QFile written(out);
    if (!written.open(QIODevice::WriteOnly) || written.write(file) != file.size())
        throw std::runtime_error("cannot write the larger file");
}

// The import into a new file of an empty folder.
Measured importOnce(const QString& file)
{
    QTemporaryDir folder;
    return runChild({QStringLiteral(PUNCHCLOCK_CREATEDB), u"import-access"_s, file, folder.filePath(u"basedb.mdb"_s)});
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
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == "--repeat-clock"_L1) {
        repeatClockPages(fixtures + u"basedb-medium.mdb"_s, 9, arguments.at(2));
        return 0;
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    QTextStream out(stdout);
    try {
        const QString medium = u"basedb-medium.mdb"_s;
        QTemporaryDir folder;
        // Made by a child, so that this process stays small: a child's peak counts what its
        // parent held when it started.
        const QString larger = folder.filePath(u"larger.mdb"_s);
        runChild({QCoreApplication::applicationFilePath(), u"--repeat-clock"_s, larger});
        const Measured program = best(runs, [&] { return importOnce(fixtures + medium); });
        const Measured direct = best(runs, [&] { return directOnce(medium); });
        const Measured small = best(runs, [] { return importOnce(fixtures + u"basedb.mdb"_s); });
        const Measured large = best(runs, [&] { return importOnce(larger); });
        out << "import of " << medium << " (18,372 rows) into a new SQLite file, best of " << runs << " runs\n";
        out << QString::asprintf("  wall time: program %.3f s, direct (mdb-export + sqlite3 .import) %.3f s, "
                                 "ratio %.2f\n",
                                 program.seconds, direct.seconds, program.seconds / direct.seconds);
        out << QString::asprintf("  peak memory of the import: %.1f MiB on basedb.mdb (75 rows), %.1f MiB on %s "
                                 "(18,372 rows), %.1f MiB on it with clock ten times (149,790 rows, %.2f s)\n",
                                 small.peakMiB, program.peakMiB, qPrintable(medium), large.peakMiB, large.seconds);
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    return 0;
}
