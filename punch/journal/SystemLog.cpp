/*
 * Sends each journal line to the systemd journal as one structured entry, and reads those entries
 * back by file. send carries the whole line as MESSAGE, the month file's path and the line's own
 * checksum, and, when the line parses, its type and each key as PUNCHCLOCK_ fields. linesOf
 * returns the MESSAGE of every entry whose PUNCHCLOCK_FILE matches a path. isRunning tells whether
 * the journal's socket accepts a connection.
 */
#include "SystemLog.h"

#include "JournalError.h"
#include "JournalLine.h"

#include <QByteArrayList>

#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace SystemLog {

namespace {

const char journalSocket[] = "/run/systemd/journal/socket";

QByteArray field(const QString& name, const QString& value)
{
    return name.toUtf8() + '=' + value.toUtf8();
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool isRunning()
{
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most the size less one keeps the zero-initialised last byte as the path's
    // terminator.
    std::strncpy(address.sun_path, journalSocket, sizeof address.sun_path - 1);
    const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answered;
}

bool send(const QString& filePath, const QString& line)
{
    const std::optional<JournalLine::Parsed> parsed = JournalLine::parse(line);
    // The checksum is of this line itself, so it can be compared with the prev= of the next line;
    // each parsed key is upper-cased, e.g. emp becomes PUNCHCLOCK_EMP.
    QByteArrayList fields{field(QStringLiteral("MESSAGE"), line), QByteArrayLiteral("PRIORITY=6"),
                          QByteArrayLiteral("SYSLOG_IDENTIFIER=punchclock"),
                          field(QStringLiteral("PUNCHCLOCK_FILE"), filePath),
                          field(QStringLiteral("PUNCHCLOCK_CHECKSUM"), JournalLine::checksumOf(line.toUtf8()))};
    if (parsed) {
        fields.append(field(QStringLiteral("PUNCHCLOCK_TYPE"), parsed->type));
        for (const auto& [key, value] : parsed->ordered)
            fields.append(field(QStringLiteral("PUNCHCLOCK_") + key.toUpper(), value));
    }
    std::vector<iovec> parts;
    // The iovecs point into the buffers of fields, which must stay alive and unchanged until
    // sd_journal_sendv returns.
    for (QByteArray& part : fields)
        parts.push_back({part.data(), std::size_t(part.size())});
    // A refused entry only yields false, never an exception.
    return sd_journal_sendv(parts.data(), int(parts.size())) >= 0;
}

QStringList linesOf(const QString& filePath)
{
    sd_journal* journal = nullptr;
    if (const int failed = sd_journal_open(&journal, 0); failed < 0)
        throw JournalError(QStringLiteral("cannot read the system log: %1").arg(systemText(-failed)));
    struct Closer {
        sd_journal* journal;
        ~Closer() { sd_journal_close(journal); }
    } closer{journal};
    // A threshold of 0 lifts the size limit, so long messages come back whole.
    sd_journal_set_data_threshold(journal, 0);
    const QByteArray match = field(QStringLiteral("PUNCHCLOCK_FILE"), filePath);
    if (const int failed = sd_journal_add_match(journal, match.constData(), std::size_t(match.size())); failed < 0)
        throw JournalError(QStringLiteral("cannot read the system log: %1").arg(systemText(-failed)));
    QStringList lines;
    int step = 0;
    while ((step = sd_journal_next(journal)) > 0) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_journal_get_data(journal, "MESSAGE", &data, &size) < 0)
            continue;
        // The data comes back as "MESSAGE=text"; the minus one drops sizeof's terminator, leaving
        // the 8-byte prefix.
        constexpr std::size_t prefix = sizeof "MESSAGE=" - 1;
        lines.append(QString::fromUtf8(static_cast<const char*>(data) + prefix, qsizetype(size - prefix)));
    }
    // A negative step is a negated errno, and zero ends the entries.
    if (step < 0)
        throw JournalError(QStringLiteral("cannot read the system log: %1").arg(systemText(-step)));
    return lines;
}

} // namespace SystemLog
