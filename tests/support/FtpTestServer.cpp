/*
 * Runs a Python FTP server script as a child process over a temporary folder. The Behaviour chosen
 * at construction becomes command-line flags that refuse logins, keep the server silent, truncate
 * stored files, refuse SIZE or cut the data connection. start launches the server and reads its
 * port; the server serves rootPath and writes a log that commands() reads back line by line. stop,
 * which the destructor also calls, ends the server by closing its standard input.
 */
#include "FtpTestServer.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
// Bounds each wait for output during start and the wait for exit in stop.
constexpr int startMilliseconds = 30000;
// Passed to the script as the --cut-data-after value.
constexpr int cutDataAfterBytes = 512;
} // namespace

FtpTestServer::FtpTestServer(Behaviour behaviour)
    : behaviour_(behaviour)
{
    // The server's error output goes straight to the test's, while its standard output carries the
    // port.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Qt cannot remove files whose names are not UTF-8, such as the Big5 names clients store.
    dir_.setAutoRemove(false);
}

FtpTestServer::~FtpTestServer()
{
    stop();
    std::error_code ignored;
    // std::filesystem removes entries by their raw bytes, which also covers names Qt cannot
    // remove; errors are ignored so the destructor does not throw.
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
}

bool FtpTestServer::start()
{
    // mkdir fails when "root" already exists, so calling start a second time on the same object
    // fails here.
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("root"))) {
        errorString_ = QStringLiteral("Cannot make the server's folder: %1").arg(dir_.errorString());
        return false;
    }
    QStringList arguments{QStringLiteral(FTP_SERVER_SCRIPT),
                          QStringLiteral("--root"),
                          rootPath(),
                          QStringLiteral("--log"),
                          logPath(),
                          QStringLiteral("--user"),
                          user(),
                          QStringLiteral("--password"),
                          password()};
    if (behaviour_ == Behaviour::RefuseLogin)
        arguments << QStringLiteral("--refuse-login");
    if (behaviour_ == Behaviour::Silent)
        arguments << QStringLiteral("--silent");
    // RefuseSizeAndTruncate sets this flag and the --refuse-size flag below.
    if (behaviour_ == Behaviour::TruncateStored || behaviour_ == Behaviour::RefuseSizeAndTruncate)
        arguments << QStringLiteral("--truncate-stored");
    if (behaviour_ == Behaviour::RefuseSize || behaviour_ == Behaviour::RefuseSizeAndTruncate)
        arguments << QStringLiteral("--refuse-size");
    if (behaviour_ == Behaviour::CutDataConnection)
        arguments << QStringLiteral("--cut-data-after") << QString::number(cutDataAfterBytes);
    // The Debian python, which has pyftpdlib.
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);

    // The first line of output is the port, printed once the server listens.
    while (!process_.canReadLine()) {
        // Each wait may return with only part of a line, so the loop waits again, up to 30 seconds
        // per chunk, until a whole line is there.
        if (!process_.waitForReadyRead(startMilliseconds)) {
            errorString_ = QStringLiteral("The FTP server did not start: %1").arg(process_.errorString());
            return false;
        }
    }
    bool ok = false;
    // Output that is not a number leaves ok false, and start fails.
    port_ = process_.readLine().trimmed().toInt(&ok);
    if (!ok) {
        errorString_ = QStringLiteral("The FTP server printed no port.");
        return false;
    }
    return true;
}

void FtpTestServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The server ends when its input closes.
    process_.closeWriteChannel();
    // A server that does not exit within 30 seconds of its input closing is killed.
    if (!process_.waitForFinished(startMilliseconds)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString FtpTestServer::rootPath() const
{
    return dir_.filePath(QStringLiteral("root"));
}

QString FtpTestServer::logPath() const
{
    return dir_.filePath(QStringLiteral("commands.log"));
}

QList<QByteArray> FtpTestServer::commands() const
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = log.readAll().split('\n');
    // Splitting on '\n' leaves an empty element after the final newline, and this removes it; an
    // empty log thus gives an empty list.
    lines.removeLast(); // after the last line end
    return lines;
}

QByteArray FtpTestServer::fileContent(const QByteArray& relativePath) const
{
    // The path is built as bytes, so relativePath can hold names that are not UTF-8; a file that
    // cannot be opened yields an empty array.
    const QByteArray path = QFile::encodeName(rootPath()) + '/' + relativePath;
    std::ifstream file(path.constData(), std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}
