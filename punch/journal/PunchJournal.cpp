#include "PunchJournal.h"

#include "JournalLine.h"
#include "LocalClock.h"
#include "SystemLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The first line of a month's file says where its chain goes on from: "FILE:LINE" of the month
// before, or "none" in the first month of the journal.
const QString followsKey = QStringLiteral("follows");
const QString followsNothing = QStringLiteral("none");
const QString monthFilePattern = QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9].log");

QString resultText(PunchOutcome outcome)
{
    switch (outcome) {
    case PunchOutcome::Written:
        return QStringLiteral("written");
    case PunchOutcome::Refused:
        return QStringLiteral("refused");
    case PunchOutcome::WrongCard:
        return QStringLiteral("wrong-card");
    case PunchOutcome::Pending:
        return QStringLiteral("pending");
    }
    return {};
}

std::optional<PunchOutcome> outcomeFromText(const QString& text)
{
    for (PunchOutcome outcome :
         {PunchOutcome::Written, PunchOutcome::Refused, PunchOutcome::WrongCard, PunchOutcome::Pending}) {
        if (resultText(outcome) == text)
            return outcome;
    }
    return std::nullopt;
}

std::optional<int> secondsValue(const QHash<QString, QString>& values, const QString& key)
{
    bool ok = false;
    const int seconds = values.value(key).toInt(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the punches and outcomes of the files, in order, into punches. An outcome may stand in
// an earlier file than its punch when the clock was set back.
void collect(const QStringList& files, std::vector<JournalPunch>& punches)
{
    QHash<QString, std::size_t> byId;
    QList<QHash<QString, QString>> outcomes;
    for (const QString& path : files) {
        int lineNumber = 0;
        for (const QByteArray& line : JournalLine::linesOf(path)) {
            ++lineNumber;
            const std::optional<JournalLine::Parsed> parsed = JournalLine::parse(QString::fromUtf8(line));
            if (!parsed)
                continue;
            const auto& v = parsed->values;
            if (parsed->type == QLatin1String("punch")) {
                JournalPunch punch;
                punch.id = v.value(QStringLiteral("id"));
                punch.host = v.value(QStringLiteral("host"));
                punch.request.kind = punchKindFromText(v.value(QStringLiteral("kind"))).value_or(PunchKind::ShiftStart);
                punch.request.employeeNo = v.value(QStringLiteral("emp"));
                punch.request.cardNo = v.value(QStringLiteral("cardno"));
                punch.request.overtimeLevel = v.value(QStringLiteral("level"));
                punch.request.date = v.value(QStringLiteral("date"));
                punch.request.time = v.value(QStringLiteral("time"));
                punch.request.serial = v.value(QStringLiteral("serial"));
                punch.cardMatched = v.value(QStringLiteral("card")) == QLatin1String("matched");
                punch.clock.serverOffsetSeconds = secondsValue(v, QStringLiteral("offset"));
                punch.clock.jumpSeconds = secondsValue(v, QStringLiteral("jump"));
                punch.file = path;
                punch.line = lineNumber;
                punch.journalled = parsed->written;
                byId.insert(punch.id, punches.size());
                punches.push_back(std::move(punch));
            } else if (parsed->type == QLatin1String("outcome")) {
                outcomes.append(v);
            }
        }
    }
    for (const auto& v : std::as_const(outcomes)) {
        const auto found = byId.constFind(v.value(QStringLiteral("id")));
        if (found == byId.constEnd())
            continue;
        punches[*found].outcome = outcomeFromText(v.value(QStringLiteral("result")));
        punches[*found].outcomeText = v.value(QStringLiteral("text"));
    }
}

// Threads of one process may journal at once (the punch screen journals a punch while the
// thread that writes punches records an outcome). The file's lock cannot keep them apart: POSIX
// locks belong to the process, and closing any descriptor of the file drops them.
QMutex& processLock()
{
    static QMutex lock;
    return lock;
}

QString uniqueId(const QString& host)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2-%3-%4")
        .arg(host, LocalClock::now().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
        .arg(::getpid())
        .arg(++counter);
}

// An open file descriptor, closed with the object, and with it the locks of the process on
// the file.
struct OpenFile {
    int descriptor;
    ~OpenFile() { ::close(descriptor); }
};

// The month files of the folder that sort before name, oldest first.
QStringList monthFilesBefore(const QDir& folder, const QString& name)
{
    QStringList files;
    for (const QString& file : folder.entryList({monthFilePattern}, QDir::Files, QDir::Name)) {
        if (file < name)
            files.append(file);
    }
    return files;
}

// Where a new month's file goes on from: the last line of the newest month file before it.
struct MonthLink {
    QString follows; // "FILE:LINE", or "none"
    QString checksum;
};

MonthLink linkToTheMonthBefore(const QDir& folder, const QString& name)
{
    QStringList earlier = monthFilesBefore(folder, name);
    while (!earlier.isEmpty()) {
        const QString path = folder.filePath(earlier.takeLast());
        // Terminals of the machine may still write into it (their clock in that month):
        // what they write is read whole or not at all.
        const OpenFile file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        QFile reader;
        if (file.descriptor < 0 || ::fcntl(file.descriptor, F_SETLKW, &shared) != 0 ||
            !reader.open(file.descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw JournalError(QStringLiteral("cannot read %1: %2").arg(path, systemText()));
        const QByteArrayList lines = JournalLine::linesOf(reader);
        if (!lines.isEmpty())
            return {QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(lines.size()),
                    JournalLine::checksumOf(lines.last())};
    }
    return {followsNothing, JournalLine::zeroChecksum()};
}

// The last line of the open file, or none when the file is empty.
std::optional<QByteArray> lastLine(int file, const QString& path)
{
    const off_t size = ::lseek(file, 0, SEEK_END);
    if (size <= 0)
        return std::nullopt;
    QByteArray tail;
    off_t start = size;
    while (start > 0 && tail.count('\n') < 2) {
        const off_t step = std::min<off_t>(start, 4096);
        start -= step;
        QByteArray chunk(step, '\0');
        if (::pread(file, chunk.data(), step, start) != step)
            throw JournalError(QStringLiteral("cannot read %1: %2").arg(path, systemText()));
        tail.prepend(chunk);
    }
    if (tail.endsWith('\n'))
        tail.chop(1);
    return tail.mid(tail.lastIndexOf('\n') + 1);
}

// Whether the file's first line says where its chain goes on from, as every file begun since
// months were linked does.
bool saysWhatItFollows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw JournalError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const std::optional<JournalLine::Parsed> first = JournalLine::parse(QString::fromUtf8(file.readLine().trimmed()));
    return first && first->values.contains(followsKey);
}

// Why the first line of the file does not start its chain as it should, or empty when it does.
QString firstLineFault(const QString& filePath, const QByteArray& line)
{
    const QFileInfo info(filePath);
    const QStringList earlier = monthFilesBefore(info.dir(), info.fileName());
    const QString carried = JournalLine::carriedChecksum(line);
    const std::optional<JournalLine::Parsed> parsed = JournalLine::parse(QString::fromUtf8(line));
    const QString follows = parsed ? parsed->values.value(followsKey) : QString();
    if (follows == followsNothing) {
        if (carried != JournalLine::zeroChecksum())
            return QStringLiteral("line 1 begins the journal but does not carry the checksum that begins it");
        if (!earlier.isEmpty())
            return QStringLiteral("line 1 begins the journal, while the months before it are here (%1): the file "
                                  "was written anew")
                .arg(earlier.last());
        return {};
    }
    if (!follows.isEmpty()) {
        const qsizetype colon = follows.lastIndexOf(QLatin1Char(':'));
        const QString from = follows.left(colon);
        const int fromLine = follows.mid(colon + 1).toInt();
        if (!earlier.contains(from))
            return QStringLiteral("line 1 goes on from line %1 of %2, a month's file that is not here")
                .arg(fromLine)
                .arg(from);
        const QByteArrayList before = JournalLine::linesOf(info.dir().filePath(from));
        if (fromLine < 1 || fromLine > before.size() || JournalLine::checksumOf(before[fromLine - 1]) != carried)
            return QStringLiteral("line 1 goes on from line %1 of %2, which no longer is the line it followed: "
                                  "one of the two files was changed")
                .arg(fromLine)
                .arg(from);
        return {};
    }
    if (carried != JournalLine::zeroChecksum())
        return QStringLiteral("line 1 does not begin the chain: lines before it were removed");
    // A file begun before months were linked: only months like it may come before it.
    for (const QString& month : earlier) {
        if (saysWhatItFollows(info.dir().filePath(month)))
            return QStringLiteral("line 1 begins a chain of its own, while the months before go on from one "
                                  "another: the file was written anew");
    }
    return {};
}

} // namespace

PunchJournal::PunchJournal(const QDir& folder)
    : folder_(folder)
{
}

PunchJournal PunchJournal::ofWorkingDirectory()
{
    return PunchJournal(QDir(QDir::current().filePath(QStringLiteral("journal"))));
}

QString PunchJournal::recordPunch(const PunchRequest& request, bool cardMatched, const ClockReadings& clock)
{
    const QString host = QSysInfo::machineHostName();
    const QString id = uniqueId(host);
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("id"), id},
        {QStringLiteral("host"), host},
        {QStringLiteral("emp"), request.employeeNo},
        {QStringLiteral("kind"), punchKindText(request.kind)},
        {QStringLiteral("date"), request.date},
        {QStringLiteral("time"), request.time},
        {QStringLiteral("serial"), request.serial},
        {QStringLiteral("card"), cardMatched ? QStringLiteral("matched") : QStringLiteral("wrong")},
        {QStringLiteral("cardno"), request.cardNo},
        {QStringLiteral("level"), request.overtimeLevel}};
    if (clock.serverOffsetSeconds)
        values.append({QStringLiteral("offset"), QString::number(*clock.serverOffsetSeconds)});
    if (clock.jumpSeconds)
        values.append({QStringLiteral("jump"), QString::number(*clock.jumpSeconds)});
    append(QStringLiteral("punch"), values, true);
    return id;
}

void PunchJournal::recordOutcome(const QString& id, PunchOutcome outcome, const QString& text)
{
    QList<std::pair<QString, QString>> values{{QStringLiteral("id"), id},
                                              {QStringLiteral("result"), resultText(outcome)}};
    if (!text.isEmpty())
        values.append({QStringLiteral("text"), text});
    // An outcome lost with the machine's power only has its punch written once more, which
    // changes nothing: the punch line alone waits for the disk.
    append(QStringLiteral("outcome"), values, false);
}

void PunchJournal::append(const QString& type, const QList<std::pair<QString, QString>>& values, bool durable)
{
    const QMutexLocker inThisProcess(&processLock());
    if (!folder_.exists() && !QDir().mkpath(folder_.path()))
        throw JournalError(QStringLiteral("cannot make the folder %1").arg(folder_.path()));
    const QString name = LocalClock::now().toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".log");
    const QString path = folder_.filePath(name);

    // Terminals of one machine may share the folder: the lock keeps their lines whole and in
    // one chain.
    const OpenFile file{::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
    if (file.descriptor < 0)
        throw JournalError(QStringLiteral("cannot open %1: %2").arg(path, systemText()));
    if (::lockf(file.descriptor, F_LOCK, 0) != 0)
        throw JournalError(QStringLiteral("cannot lock %1: %2").arg(path, systemText()));
    // Read under the lock, the times of the lines of one machine's terminals follow its clock.
    const QDateTime now = LocalClock::now();

    QString line;
    if (const std::optional<QByteArray> last = lastLine(file.descriptor, path)) {
        line = JournalLine::format(now, type, values, JournalLine::checksumOf(*last));
    } else {
        const MonthLink link = linkToTheMonthBefore(folder_, name);
        line = JournalLine::format(now, type, values + JournalLine::Values{{followsKey, link.follows}}, link.checksum);
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    if (::write(file.descriptor, bytes.constData(), bytes.size()) != bytes.size() ||
        (durable && ::fdatasync(file.descriptor) != 0))
        throw JournalError(QStringLiteral("cannot write %1: %2").arg(path, systemText()));
    // Still under the lock, so that the system log has the lines in the file's order.
    SystemLog::send(QFileInfo(path).canonicalFilePath(), line);
}

QStringList PunchJournal::monthFiles() const
{
    QStringList files;
    for (const QString& name : folder_.entryList({monthFilePattern}, QDir::Files, QDir::Name))
        files.append(folder_.filePath(name));
    return files;
}

std::vector<JournalPunch> PunchJournal::punchesOf(const QStringList& files)
{
    std::vector<JournalPunch> all;
    collect(files, all);
    return all;
}

std::vector<JournalPunch> PunchJournal::punches() const
{
    const QMutexLocker inThisProcess(&processLock());
    return punchesOf(monthFiles());
}

std::vector<JournalPunch> PunchJournal::pending() const
{
    const QMutexLocker inThisProcess(&processLock());
    const QStringList files = monthFiles();
    std::vector<JournalPunch> recent;
    // From the newest file back to the one that holds a written punch.
    for (qsizetype first = files.size() - 1; first >= 0; --first) {
        recent.clear();
        collect(files.mid(first), recent);
        if (std::any_of(recent.begin(), recent.end(),
                        [](const JournalPunch& p) { return p.outcome == PunchOutcome::Written; }))
            break;
    }
    std::vector<JournalPunch> open;
    for (JournalPunch& punch : recent) {
        const bool settled = punch.outcome && punch.outcome != PunchOutcome::Pending;
        if (!settled && punch.cardMatched)
            open.push_back(std::move(punch));
    }
    return open;
}

JournalCheck PunchJournal::check(const QString& filePath)
{
    JournalCheck result;
    QString previous;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw JournalError(QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()));
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++result.lines;
        if (!line.endsWith('\n')) {
            result.brokenLine = result.lines;
            result.reason = QStringLiteral("the line is cut off");
            return result;
        }
        line.chop(1);
        if (result.lines == 1) {
            result.reason = firstLineFault(filePath, line);
            if (!result.reason.isEmpty()) {
                result.brokenLine = 1;
                return result;
            }
        } else if (JournalLine::carriedChecksum(line) != previous) {
            // What breaks the chain here is the line before, changed, or lines removed after it.
            result.brokenLine = result.lines - 1;
            result.reason = QStringLiteral("the chain breaks after line %1: that line was changed, or lines "
                                           "after it were removed")
                                .arg(result.lines - 1);
            return result;
        }
        previous = JournalLine::checksumOf(line);
    }
    return result;
}
