// The Access reader on the fixture files: the tables, columns and rows exactly as they were
// written, rows that Jet marks deleted or moved, and files that must be refused at once.
#include "AccessFixtures.h"
#include "AccessReader.h"
#include "JetText.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList programTables{u"employee"_s, u"clock"_s, u"pres_sys"_s, u"pre_over"_s, u"ptemp"_s};

QByteArray fixtureBytes(const QString& name)
{
    QFile file(AccessFixtures::path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing", qPrintable(file.fileName()));
    return file.readAll();
}

QList<AccessRow> readAll(const AccessReader& reader, const QString& table)
{
    QList<AccessRow> rows;
    reader.readRows(table, [&](const AccessRow& row) { rows.append(row); });
    return rows;
}

void setRowFlag(QByteArray& file, qsizetype page, int row, quint16 flag)
{
    const qsizetype at = page * 4096 + 14 + 2 * row;
    file[at + 1] = char(quint8(file.at(at + 1)) | (flag >> 8));
}

} // namespace

class TestAccessReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jetText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain UTF-16") << QByteArray::fromHex("8b730f5c0e66") << u"王小明"_s;
        QTest::newRow("beyond the BMP") << QByteArray::fromHex("40d80bdc3075") << u"𠀋田"_s;
        QTest::newRow("compressed") << QByteArray::fromHex("fffe41303031") << u"A001"_s;
        QTest::newRow("compressed, then plain, then compressed")
            << QByteArray::fromHex("fffe4f2700355f0020") << u"O'張 "_s;
        QTest::newRow("compressed, empty") << QByteArray::fromHex("fffe") << u""_s;
        QTest::newRow("empty") << QByteArray() << u""_s;
    }

    void jetText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString decoded = decodeJetText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        QCOMPARE(decoded, text);
        QVERIFY(!decoded.isNull());
    }

    void tablesAndColumns_data()
    {
        QTest::addColumn<QString>("table");
        for (const QString& table : programTables)
            QTest::newRow(qPrintable(table)) << table;
    }

    // The columns the site has, the one the punch clock does not know (clock.note) included.
    void tablesAndColumns()
    {
        QFETCH(QString, table);
        const std::unique_ptr<AccessReader> reader = openAccessFile(AccessFixtures::path(u"basedb.mdb"_s));
        QCOMPARE(reader->tableNames(), programTables);
        const QJsonObject expected = AccessFixtures::expectedTable(u"basedb.expected.json"_s, table);
        const AccessTable found = reader->table(table.toUpper());
        QCOMPARE(found.name, table);
        QStringList names;
        QStringList types;
        for (const AccessColumn& column : found.columns) {
            names.append(column.name);
            types.append(column.typeName());
        }
        QCOMPARE(QJsonArray::fromStringList(names), expected.value(u"columns"_s).toArray());
        QCOMPARE(QJsonArray::fromStringList(types), expected.value(u"types"_s).toArray());
    }

    void rows_data() { tablesAndColumns_data(); }

    // Every value as written: NULL apart from the empty text, trailing blanks, quotes, a
    // character beyond the BMP, integers at the ends of 32 bits, doubles bit for bit.
    void rows()
    {
        QFETCH(QString, table);
        const std::unique_ptr<AccessReader> reader = openAccessFile(AccessFixtures::path(u"basedb.mdb"_s));
        const QList<AccessRow> expected =
            AccessFixtures::expectedRows(AccessFixtures::expectedTable(u"basedb.expected.json"_s, table));
        const QList<AccessRow> rows = readAll(*reader, table);
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY2(rows.at(i) == expected.at(i),
                     qPrintable(u"row %1: %2\nexpected %3"_s.arg(i + 1).arg(AccessFixtures::describe(rows.at(i)),
                                                                            AccessFixtures::describe(expected.at(i)))));
    }

    // Jet keeps a deleted row on its page with the deleted flag, and a row that grew beyond its
    // place moves: its old place holds a pointer to the new one, which is flagged deleted. Here
    // ptemp's page gets one deleted row and its first row moved onto the place of its last.
    void deletedAndMovedRows()
    {
        QByteArray file = fixtureBytes(u"basedb.mdb"_s);
        const QString leaveRow = u"請假匯檔"_s; // plain UTF-16LE in the file, found once
        const qsizetype page =
            file.indexOf(QByteArray(reinterpret_cast<const char*>(leaveRow.utf16()), leaveRow.size() * 2)) / 4096;
        QCOMPARE(quint8(file.at(page * 4096 + 12)), quint8(11)); // ptemp's 11 rows
        setRowFlag(file, page, 8, 0x8000);                       // 請假匯檔 deleted
        const int firstRowStart = quint8(file.at(page * 4096 + 14)) | (quint8(file.at(page * 4096 + 15)) << 8);
        const QByteArray pointer = QByteArray(1, char(10)) + char(page & 0xFF) + char((page >> 8) & 0xFF) + char(0);
        file.replace(page * 4096 + firstRowStart, 4, pointer);
        setRowFlag(file, page, 0, 0x4000);  // moved, to row 10
        setRowFlag(file, page, 10, 0x8000); // row 10's place now holds row 0's data
        QTemporaryDir folder;
        QFile patched(folder.filePath(u"moved.mdb"_s));
        QVERIFY(patched.open(QIODevice::WriteOnly));
        patched.write(file);
        patched.close();

        const QList<AccessRow> all =
            AccessFixtures::expectedRows(AccessFixtures::expectedTable(u"basedb.expected.json"_s, u"ptemp"_s));
        const QList<AccessRow> expected{all.at(10), all.at(1), all.at(2), all.at(3), all.at(4),
                                        all.at(5),  all.at(6), all.at(7), all.at(9)};
        const std::unique_ptr<AccessReader> reader = openAccessFile(patched.fileName());
        QCOMPARE(readAll(*reader, u"ptemp"_s), expected);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray basedb = fixtureBytes(u"basedb.mdb"_s);
        QByteArray ace = basedb;
        ace.replace(4, 15, "Standard ACE DB");
        QByteArray access97 = basedb;
        access97[0x14] = 0;
        QTest::newRow("empty") << fixtureBytes(u"basedb-empty.mdb"_s)
                               << u"is empty (0 bytes): it holds no Access database"_s;
        QTest::newRow("cut short") << fixtureBytes(u"basedb-truncated.mdb"_s)
                                   << u"is cut short: its 96256 bytes are not a whole number of the 4096-byte "
                                      "pages of an Access database"_s;
        QTest::newRow("cut at a page's end")
            << basedb.left(16 * 4096)
            << u"is damaged or cut short: the definition of table 'ptemp' goes on at page 43, beyond its 16 "
               "pages"_s;
        QTest::newRow("cut within the catalog")
            << basedb.left(8 * 4096)
            << u"is damaged or cut short: table 'MSysObjects' has rows on page 14, beyond its 8 pages"_s;
        QTest::newRow("not an Access file")
            << QByteArray("emp_no,emp_name\nA001,王小明\n").repeated(200) << u"is not an Access database"_s;
        QTest::newRow("ACE") << ace
                             << u"is an Access 2007 or later database (.accdb); save it in Access as an Access "
                                "2000 database (.mdb) and import that"_s;
        QTest::newRow("Access 97") << access97
                                   << u"is an Access 97 database; save it in Access as an Access 2000 database "
                                      "(.mdb) and import that"_s;
    }

    // Refused at once, the file named with the reason; never a hang.
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QFile file(folder.filePath(u"basedb.mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QString error;
        try {
            openAccessFile(file.fileName())->readRows(u"ptemp"_s, [](const AccessRow&) {});
        } catch (const AccessFileError& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, u"'%1' %2"_s.arg(file.fileName(), reason));
    }
};

QTEST_GUILESS_MAIN(TestAccessReader)
#include "tst_access_reader.moc"
