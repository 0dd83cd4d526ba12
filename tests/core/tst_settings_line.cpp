/*
 * Tests how the first line of link.txt in the working directory is read and written, and the
 * connection string built from its fields. SettingsLine::values splits a line into values.
 * ReadConnectionSettings fills a ConnectionSettings from the file's first line.
 * WriteConnectionSettings replaces the file with one Big5 line, and BuildConnectionString turns
 * the settings into a string for engine 1 or 2. Each file test runs in its own
 * TemporaryWorkingDirectory, since the functions take no path and the tests put link.txt there.
 * Errors are compared as text through errorText.
 */
#include "ConnectionSettings.h"
#include "ErrorText.h"
#include "SettingsLine.h"
#include "TemporaryWorkingDirectory.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;

// The settings line of link.txt and the connection strings made from it.
class SettingsLineTest : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // A failed open is recorded as a failure of the running test, but QVERIFY returns only
        // from this helper.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        // A file that cannot be opened reads as empty bytes, so the comparisons below treat it
        // like an empty file.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void values_data()
    {
        // clang-format off
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("values");
        // Each value ends at its comma, so the trailing comma closes the last value and adds no
        // empty one.
        QTest::newRow("every value with its comma") << u"2,SERVER,attend,"_s << QStringList{u"2"_s, u"SERVER"_s, u"attend"_s};
        QTest::newRow("empty values") << u",,x,"_s << QStringList{QString(), QString(), u"x"_s};
        QTest::newRow("quotes stay") << u"a'b,\"c\","_s << QStringList{u"a'b"_s, u"\"c\""_s};
        QTest::newRow("the last value without its comma loses a character") << u"a,bcd"_s << QStringList{u"a"_s, u"bc"_s};
        QTest::newRow("empty line") << QString() << QStringList{};
        // clang-format on
    }
    void values()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, values);
        QCOMPARE(SettingsLine::values(line), values);
    }

    void readingLinkFile_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("fields");
        // Only the first line counts, and the engine 1 line after it is ignored. Fields come in
        // the order engine, server, database, account, password, picture path, database folder.
        QTest::newRow("access line, later lines ignored")
            << QByteArray("2,SERVER,attend,sa,qorlavin,D:\\pic\\,D:\\data\\,\r\n1,x,y,z,w,v,u,\r\n") << QString()
            << QStringList{u"2"_s, u"SERVER"_s, u"attend"_s, u"sa"_s, u"qorlavin"_s, u"D:\\pic\\"_s, u"D:\\data\\"_s};
        // Values are cut at every comma, so "da,ta" becomes two values and each later field takes
        // the next one. The database folder ends up as "pic".
        QTest::newRow("a comma inside a value moves the rest on")
            << QByteArray("1,host,da,ta,sa,pw,pic,\r\n") << QString()
            << QStringList{u"1"_s, u"host"_s, u"da"_s, u"ta"_s, u"sa"_s, u"pw"_s, u"pic"_s};
        // With three values the fields read so far stay filled and the rest stay empty; the error
        // names index 3, the first one missing. An empty file gives index 0 and seven empty
        // fields.
        QTest::newRow("too few pieces keep what was read")
            << QByteArray("1,host,db,\r\n") << u"List index out of bounds (3)"_s
            << QStringList{u"1"_s, u"host"_s, u"db"_s, QString(), QString(), QString(), QString()};
        QTest::newRow("empty file") << QByteArray() << u"List index out of bounds (0)"_s << QStringList(7);
        // The file's bytes are Big5, so Chinese values come back decoded, and an empty value
        // between commas gives an empty password.
        QTest::newRow("Big5 text") << QByteArray(QStringEncoder("Big5").encode(u"2,主機,資料庫,sa,,圖檔\\,資料\\,\r\n"_s))
                                   << QString()
                                   << QStringList{u"2"_s, u"主機"_s, u"資料庫"_s, u"sa"_s, QString(), u"圖檔\\"_s, u"資料\\"_s};
        // clang-format on
    }
    void readingLinkFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QStringList, fields);
        TemporaryWorkingDirectory dir;
        writeFile(dir.filePath(u"link.txt"_s), file);
        ConnectionSettings settings;
        // errorText runs the lambda and yields the text of what it threw, empty when nothing was
        // thrown.
        QCOMPARE(errorText([&] { ReadConnectionSettings(settings); }), error);
        // The fields are compared even after an error, which checks that a failed read keeps what
        // it had already read.
        QCOMPARE((QStringList{settings.engine, settings.server, settings.database, settings.account,
                              settings.accountPassword, settings.picturePath, settings.databaseFolder}),
                 fields);
    }

    void missingLinkFile()
    {
        TemporaryWorkingDirectory dir;
        ConnectionSettings settings;
        QCOMPARE(errorText([&] { ReadConnectionSettings(settings); }), u"File not found"_s);
    }

    // The old two-line file becomes exactly one Big5 line: each value followed by a comma, then
    // CRLF, with the quotes in the password written as they are.
    void writingRoundTrips()
    {
        TemporaryWorkingDirectory dir;
        writeFile(dir.filePath(u"link.txt"_s), "old line\r\nsecond line\r\n");
        // Fields: engine, server, database, account, password, picture path, database folder.
        const ConnectionSettings written{u"1"_s, u"主機"_s, QString(), u"sa"_s, u"p'w\""_s, u"C:\\pic\\"_s, QString()};
        WriteConnectionSettings(written);
        QCOMPARE(readFile(dir.filePath(u"link.txt"_s)),
                 QStringEncoder("Big5").encode(u"1,主機,,sa,p'w\",C:\\pic\\,,\r\n"_s));
        ConnectionSettings read;
        ReadConnectionSettings(read);
        QCOMPARE(read.server, written.server);
        QCOMPARE(read.accountPassword, written.accountPassword);
        QCOMPARE(read.databaseFolder, QString());
    }

    void writtenFileIsPrivate_data()
    {
        // Covers both a file created by the write and an existing file that others could read.
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file that all may read") << true;
    }
    void writtenFileIsPrivate()
    {
        QFETCH(bool, replacing);
        TemporaryWorkingDirectory dir;
        const std::filesystem::path path = dir.filePath(u"link.txt"_s).toStdString();
        if (replacing) {
            writeFile(dir.filePath(u"link.txt"_s), "old line\r\n");
            // 0644 lets group and others read, and the write must not keep these bits from the old
            // file.
            std::filesystem::permissions(path, std::filesystem::perms(0644));
        }
        WriteConnectionSettings({u"1"_s, u"host"_s, u"attend"_s, u"sa"_s, u"secret"_s, QString(), QString()});
        // After writing, only the owner may read and write the file, which holds the account
        // password.
        QCOMPARE(std::filesystem::status(path).permissions(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QCOMPARE(readFile(dir.filePath(u"link.txt"_s)), QByteArray("1,host,attend,sa,secret,,,\r\n"));
    }

    // The emoji has no Big5 form, so writing throws and the existing file must stay byte for byte
    // as it was.
    void textBig5CannotHoldIsRefused()
    {
        TemporaryWorkingDirectory dir;
        writeFile(dir.filePath(u"link.txt"_s), "2,a,b,c,d,e,f,\r\n");
        const ConnectionSettings settings{u"2"_s, u"😀"_s, QString(), QString(), QString(), QString(), QString()};
        QVERIFY(!errorText([&] { WriteConnectionSettings(settings); }).isEmpty());
        QCOMPARE(readFile(dir.filePath(u"link.txt"_s)), QByteArray("2,a,b,c,d,e,f,\r\n"));
    }

    void connectionStrings_data()
    {
        // clang-format off
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // For engine 2 the password column is ignored: a typed password and an empty one give the
        // same fixed password in the string. The data source is the folder with basedb.mdb
        // appended.
        QTest::newRow("access") << u"2"_s << u"typed"_s << u"D:\\data\\"_s
                                << u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=qorlavin;User ID=admin;"
                                   "Data Source=D:\\data\\basedb.mdb;Persist Security Info=True"_s;
        // No separator is added, so the folder D:\data gives D:\databasedb.mdb.
        QTest::newRow("access folder without separator") << u"2"_s << QString() << u"D:\\data"_s
                                << u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=qorlavin;User ID=admin;"
                                   "Data Source=D:\\databasedb.mdb;Persist Security Info=True"_s;
        // Engine 1 leaves out the Password part when the password is empty or only blanks and
        // tabs, but keeps any other password untouched, spaces included. The doubled semicolon is
        // part of the expected text.
        QTest::newRow("sql server without password") << u"1"_s << QString() << QString()
                                << u"Provider=SQLOLEDB.1;Persist Security Info=True;;User ID=sa;Initial Catalog=attend;"
                                   "Data Source=SERVER;"_s;
        QTest::newRow("sql server with blanks as password") << u"1"_s << u" \t "_s << QString()
                                << u"Provider=SQLOLEDB.1;Persist Security Info=True;;User ID=sa;Initial Catalog=attend;"
                                   "Data Source=SERVER;"_s;
        QTest::newRow("sql server with password") << u"1"_s << u" pw "_s << QString()
                                << u"Provider=SQLOLEDB.1;Password= pw ;Persist Security Info=True;;User ID=sa;"
                                   "Initial Catalog=attend;Data Source=SERVER;"_s;
        // Any engine other than 1 or 2 gives an empty string.
        QTest::newRow("other engine") << u"3"_s << QString() << QString() << QString();
        // clang-format on
    }
    void connectionStrings()
    {
        QFETCH(QString, engine);
        QFETCH(QString, password);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        ConnectionSettings settings{engine, u"SERVER"_s, u"attend"_s, u"sa"_s, password, QString(), folder};
        QCOMPARE(BuildConnectionString(settings), expected);
        // Building the string for engine 2 also overwrites accountPassword in the settings passed
        // in.
        if (engine == u"2"_s)
            QCOMPARE(settings.accountPassword, u"qorlavin"_s);
    }
};

QTEST_GUILESS_MAIN(SettingsLineTest)
#include "tst_settings_line.moc"
