#include "FirstStart.h"

#include "DatabaseError.h"
#include "SchemaInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryFile>

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>

namespace {

const QString databaseFolder = QStringLiteral("database");
const QString databaseFile = QStringLiteral("database/basedb.mdb");
const QString linkFile = QStringLiteral("link.txt");

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

// What a first start made, removed again, the last made first, unless it is kept. A folder
// goes only while it is empty, so that nothing that someone else put there is lost.
class MadeEntries {
public:
    MadeEntries() = default;
    MadeEntries(const MadeEntries&) = delete;
    MadeEntries& operator=(const MadeEntries&) = delete;
    ~MadeEntries()
    {
        if (kept_)
            return;
        for (auto entry = made_.crbegin(); entry != made_.crend(); ++entry) {
            if (QFileInfo(*entry).isDir())
                QDir().rmdir(*entry);
            else
                QFile::remove(*entry);
        }
    }

    void add(const QString& path) { made_.append(path); }
    void keep() { kept_ = true; }

private:
    QList<QString> made_;
    bool kept_ = false;
};

// A first start never replaces a site's files.
void refuseToReplace()
{
    for (const QString& path : {linkFile, databaseFile}) {
        if (QFileInfo::exists(path))
            throw failure(QStringLiteral("'%1' exists already; the first start makes a new one").arg(path));
    }
}

void makeDatabaseFolder(MadeEntries& made)
{
    if (QFileInfo(databaseFolder).isDir())
        return;
    if (::mkdir(QFile::encodeName(databaseFolder).constData(), 0777) != 0) {
        const int error = errno;
        throw failure(QStringLiteral("Cannot make the folder '%1': %2").arg(databaseFolder, qt_error_string(error)));
    }
    made.add(databaseFolder);
}

// Written under a temporary name beside it, so that the file never exists half made.
void writeNewDatabase(MadeEntries& made)
{
    QTemporaryFile temporary(databaseFile + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw failure(QStringLiteral("Cannot make a file beside '%1': %2").arg(databaseFile, temporary.errorString()));
    temporary.close();
    // The schema is written through a connection of its own, closed again before the rename.
    installSchemaAt(SqlDialect::SQLite, temporary.fileName(), false);
    if (!QFile::rename(temporary.fileName(), databaseFile))
        throw failure(QStringLiteral("Cannot rename '%1' to '%2'").arg(temporary.fileName(), databaseFile));
    temporary.setAutoRemove(false);
    made.add(databaseFile);
    // The temporary file was made for its owner only; the database gets the rights of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(databaseFile).constData(), 0666 & ~mask);
}

void writeLinkFile(MadeEntries& made)
{
    WriteConnectionSettings(FirstStart::embeddedDatabaseSettings());
    made.add(linkFile);
}

} // namespace

namespace FirstStart {

ConnectionSettings embeddedDatabaseSettings()
{
    ConnectionSettings settings;
    settings.engine = QStringLiteral("2");
    settings.accountPassword = accessDatabasePassword;
    settings.databaseFolder = databaseFolder + QLatin1Char('/');
    return settings;
}

void createDatabase()
{
    refuseToReplace();
    MadeEntries made;
    makeDatabaseFolder(made);
    writeNewDatabase(made);
    writeLinkFile(made);
    made.keep();
}

AccessImport::Result importAccessDatabase(const QString& accessFile, const AccessImport::Progress& progress)
{
    refuseToReplace();
    MadeEntries made;
    makeDatabaseFolder(made);
    AccessImport::Result result =
        AccessImport::run(accessFile, AccessImport::Target::sqliteFile(databaseFile), progress);
    if (!result.allEqual())
        return result;
    made.add(databaseFile);
    writeLinkFile(made);
    made.keep();
    return result;
}

} // namespace FirstStart
