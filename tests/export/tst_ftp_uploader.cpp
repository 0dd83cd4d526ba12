/*
 * Tests CurlFtpUploader against an FtpTestServer started per test. Each test checks one of these:
 * the exact FTP command sequence, the stored bytes, replacement of an existing file, the error
 * text thrown for each failure, or how a short stored file is caught. Every test makes a "daily"
 * folder under the server root, writes its local file into one shared temporary directory, and
 * builds its request through request(). The remote name is raw Big5 bytes made once in
 * initTestCase, so requests and expected commands use byte arrays, not QString.
 */
#include "CurlFtpUploader.h"
#include "FtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class CurlFtpUploaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void storesTheFileUnderItsBig5Name_data();
    void storesTheFileUnderItsBig5Name();
    void replacesAnExistingFile();
    void failureThrows_data();
    void failureThrows();
    void storedSizeIsChecked_data();
    void storedSizeIsChecked();

private:
    QString writeLocalFile(const QString& name, const QByteArray& content);
    UploadRequest request(const FtpTestServer& server, const QByteArray& directory, const QString& localPath) const;

    // One temporary directory shared by all tests, so a later test writing "local.xls" overwrites
    // an earlier one's file.
    QTemporaryDir local_;
    // Filled in initTestCase, which QTest runs before any test or data function; the data
    // functions and request() read it.
    QByteArray remoteName_;
};

void CurlFtpUploaderTest::initTestCase()
{
    QVERIFY(local_.isValid());
    QStringEncoder big5("Big5");
    QVERIFY(big5.isValid());
    remoteName_ = big5.encode(u"A01-卡鐘20240503.xls"_s);
    // Fails if a character had no Big5 code, which would otherwise leave a substitute byte in the
    // name every test uses.
    QVERIFY(!big5.hasError());
}

QString CurlFtpUploaderTest::writeLocalFile(const QString& name, const QByteArray& content)
{
    QFile file(local_.filePath(name));
    // qFatal aborts the whole run because this helper returns a path and cannot use QVERIFY, which
    // only returns from a void function.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("Cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

UploadRequest CurlFtpUploaderTest::request(const FtpTestServer& server, const QByteArray& directory,
                                           const QString& localPath) const
{
    UploadRequest request;
    request.host = server.host();
    request.port = server.port();
    // Credentials go out as Latin-1 bytes; any other character would become '?'.
    request.user = server.user().toLatin1();
    request.password = server.password().toLatin1();
    request.changeDirectory = directory;
    request.remoteName = remoteName_;
    request.localPath = localPath;
    return request;
}

void CurlFtpUploaderTest::storesTheFileUnderItsBig5Name_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("storedIn");

    QTest::newRow("folder") << "./daily/"_ba << "daily/"_ba;
    // ".//" leaves the upload in the root, so the stored path has no folder prefix, while CWD is
    // still sent with the directory bytes as given.
    QTest::newRow("no folder") << ".//"_ba << ""_ba;
    // clang-format on
}

void CurlFtpUploaderTest::storesTheFileUnderItsBig5Name()
{
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, storedIn);
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(QDir(server.rootPath()).mkdir(u"daily"_s));
    // Bytes of every value, so that a text-mode transfer or a truncation shows.
    QByteArray content;
    // 70000 bytes cycle through all 256 values (273 full cycles plus 112), so CR and LF bytes
    // appear throughout the file.
    for (int i = 0; i < 70000; ++i)
        content += char(i % 256);

    CurlFtpUploader().upload(request(server, directory, writeLocalFile(u"local.xls"_s, content)));

    // The store, then the question of the stored size on a connection of its own.
    const QList<QByteArray> expected{
        "USER tester", "PASS secret",         "PWD",    "CWD " + directory,    "PASV",
        "TYPE I",      "STOR " + remoteName_, "QUIT",   "USER tester",         "PASS secret",
        "PWD",         "CWD " + directory,    "TYPE I", "SIZE " + remoteName_, "REST 0",
        "QUIT"};
    // The comparison is exact, so an extra, missing or reordered command fails the test.
    QCOMPARE(server.commands(), expected);
    QCOMPARE(server.fileContent(storedIn + remoteName_), content);
}

void CurlFtpUploaderTest::replacesAnExistingFile()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(QDir(server.rootPath()).mkdir(u"daily"_s));
    CurlFtpUploader uploader;

    // The second file is shorter, so a store that overwrote in place without truncating would
    // leave "secondnger first file" instead of "second"; the same uploader object serves both
    // uploads.
    uploader.upload(request(server, "./daily/", writeLocalFile(u"first"_s, "the longer first file")));
    uploader.upload(request(server, "./daily/", writeLocalFile(u"second"_s, "second")));

    QCOMPARE(server.fileContent("daily/" + remoteName_), "second"_ba);
}

void CurlFtpUploaderTest::failureThrows_data()
{
    // clang-format off
    QTest::addColumn<FtpTestServer::Behaviour>("behaviour");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<bool>("localFileExists");
    QTest::addColumn<QString>("reason"); // what the error says, in part

    using B = FtpTestServer::Behaviour;
    // The server is started and then stopped, so the port is real but nothing answers.
    QTest::newRow("server down") << B::Normal << false << "./daily/"_ba << true << u"Couldn't connect to server"_s;
    QTest::newRow("login refused") << B::RefuseLogin << true << "./daily/"_ba << true << u"Access denied: 530"_s;
    QTest::newRow("directory missing") << B::Normal << true << "./missing/"_ba << true << u"failed with 550"_s;
    QTest::newRow("local file missing") << B::Normal << true << "./daily/"_ba << false << u"Cannot read "_s;
    QTest::newRow("silent server") << B::Silent << true << "./daily/"_ba << true << u"server response timeout"_s;
    // If the CR LF reached CWD unchecked, "DELE other" would arrive as a second command; the
    // upload must be refused before that.
    QTest::newRow("line break in directory")
        << B::Normal << true << "./daily/\r\nDELE other"_ba << true << u"contains a line break"_s;
    // clang-format on
}

void CurlFtpUploaderTest::failureThrows()
{
    QFETCH(FtpTestServer::Behaviour, behaviour);
    QFETCH(bool, serverUp);
    QFETCH(QByteArray, directory);
    QFETCH(bool, localFileExists);
    QFETCH(QString, reason);
    FtpTestServer server(behaviour);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(QDir(server.rootPath()).mkdir(u"daily"_s));
    if (!serverUp)
        server.stop();
    const QString localPath =
        localFileExists ? writeLocalFile(u"local.xls"_s, "content") : local_.filePath(u"absent.xls"_s);
    // Two-second limits keep the down and silent server rows short.
    CurlFtpUploader uploader({.connectSeconds = 2, .responseSeconds = 2, .stallSeconds = 2});

    QString error;
    try {
        uploader.upload(request(server, directory, localPath));
    } catch (const UploadError& e) {
        error = QString::fromUtf8(e.what());
    }
    // Each failure says its own reason; a silent server's is the end of the wait for its answer.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void CurlFtpUploaderTest::storedSizeIsChecked_data()
{
    // clang-format off
    QTest::addColumn<FtpTestServer::Behaviour>("behaviour");
    QTest::addColumn<bool>("stored"); // the whole file is on the server
    QTest::addColumn<QByteArray>("sizeQuestion"); // the command whose answer gave the size

    using B = FtpTestServer::Behaviour;
    QTest::newRow("whole file, by SIZE") << B::Normal << true << "SIZE "_ba + remoteName_;
    // RefuseSize makes SIZE fail, so the size has to come from LIST instead.
    QTest::newRow("whole file, by the listing") << B::RefuseSize << true << "LIST"_ba;
    QTest::newRow("truncated, by SIZE") << B::TruncateStored << false << "SIZE "_ba + remoteName_;
    QTest::newRow("truncated, by the listing") << B::RefuseSizeAndTruncate << false << "LIST"_ba;
    // An empty question means no size command is required for this row.
    QTest::newRow("data connection cut") << B::CutDataConnection << false << QByteArray();
    // clang-format on
}

// The server answers every store as complete; only the size it then gives tells.
void CurlFtpUploaderTest::storedSizeIsChecked()
{
    QFETCH(FtpTestServer::Behaviour, behaviour);
    QFETCH(bool, stored);
    QFETCH(QByteArray, sizeQuestion);
    FtpTestServer server(behaviour);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(QDir(server.rootPath()).mkdir(u"daily"_s));
    const QByteArray content(5000, 'x');
    // Another file of the full size, which a listing must not take for the stored one.
    QFile other(server.rootPath() + u"/daily/A01-other.xls"_s);
    // Same size as the upload, so a listing check that matched any full-size file would wrongly
    // pass the truncated rows.
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(content) == content.size());
    other.close();
    const UploadRequest upload = request(server, "./daily/", writeLocalFile(u"local.xls"_s, content));

    if (stored) {
        CurlFtpUploader().upload(upload);
        QCOMPARE(server.fileContent("daily/" + remoteName_), content);
    } else {
        QVERIFY_THROWS_EXCEPTION(UploadError, CurlFtpUploader().upload(upload));
        // The cut-short file stays on the server; only its size shows the loss.
        QVERIFY(server.fileContent("daily/" + remoteName_).size() < content.size());
    }
    if (!sizeQuestion.isEmpty())
        QVERIFY(server.commands().contains(sizeQuestion));
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CurlFtpUploaderTest)
#include "tst_ftp_uploader.moc"
