/*
 * transferRequest fills one UploadRequest through two helpers: setServer sets host and port
 * together, and big5 turns each text field into bytes, so the first field Big5 rejects ends the
 * request with UploadError.
 */
#include "TransferRequest.h"

#include <QStringEncoder>

namespace {

constexpr int ftpPort = 21;
constexpr int highestPort = 65535;

QByteArray big5(const QString& text)
{
    QStringEncoder encoder("Big5");
    const QByteArray bytes = encoder.encode(text);
    // hasError is set when any character had no Big5 form.
    if (encoder.hasError())
        throw UploadError(QStringLiteral("'%1' holds characters that Big5 cannot store").arg(text));
    return bytes;
}

// "host:port" names a server on another port; a text with no port, or with more than one
// colon (an IPv6 address), is the host alone.
void setServer(UploadRequest& request, const QString& text)
{
    request.host = text;
    request.port = ftpPort;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A colon at position 0 leaves no host name, so the text stays whole; "files:2121" passes on
    // with its colon at 5.
    if (colon <= 0 || text.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return;
    bool isNumber = false;
    const int port = text.mid(colon + 1).toInt(&isNumber);
    // A port that is not a number or is out of range, as in "files:ftp" or "files:70000", keeps
    // the whole text as host on port 21.
    if (!isNumber || port <= 0 || port > highestPort)
        return;
    request.host = text.left(colon);
    request.port = port;
}

} // namespace

UploadRequest transferRequest(const TransferSettings& settings, const QString& localPath, const QString& remoteName)
{
    UploadRequest request;
    setServer(request, settings.host);
    request.user = big5(settings.user);
    request.password = big5(settings.password);
    // The directory is relative to the login directory: "out" gives "./out/".
    request.changeDirectory = big5(QStringLiteral("./") + settings.directory + QStringLiteral("/"));
    request.remoteName = big5(remoteName);
    request.localPath = localPath;
    return request;
}
