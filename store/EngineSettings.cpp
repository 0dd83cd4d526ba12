/*
 * Turns an OLE DB connection string into EngineSettings according to its Provider. The Jet
 * provider becomes an SQLite file whose path is resolved against the working directory. SQLOLEDB
 * becomes an ODBC connection string: either a defined data source's name, or a FreeTDS driver
 * string built from host, port and protocol settings. The catalog, user and password are appended
 * to either form through odbcBraced. An empty or unknown provider raises DatabaseError.
 */
#include "EngineSettings.h"

#include "ConnectionString.h"
#include "DatabaseError.h"

namespace {

const QString jetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString sqlServerProvider = QStringLiteral("SQLOLEDB.1");

EngineSettings sqliteSettings(const ConnectionString& connection, const QDir& workingDir)
{
    QString source = connection.value(QStringLiteral("Data Source"));
    // Backslashes become slashes before QDir resolves the path. For example, "sub\x.db" in working
    // directory /data becomes /data/sub/x.db; an absolute source keeps its own location.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    EngineSettings settings;
    settings.dialect = SqlDialect::SQLite;
    settings.filePath = QDir::cleanPath(workingDir.absoluteFilePath(source));
    settings.databaseName = settings.filePath;
    return settings;
}

// Appends KEY=value; for a non-empty value.
void addOdbcPair(QString& text, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        text += key + QLatin1Char('=') + odbcBraced(value) + QLatin1Char(';');
}

EngineSettings odbcSettings(const ConnectionString& connection, const DataSourceLookup& isDataSource)
{
    const QString source = connection.value(QStringLiteral("Data Source")).trimmed();
    const QString catalog = connection.value(QStringLiteral("Initial Catalog"));
    const QString user = connection.value(QStringLiteral("User ID"));
    const QString password = connection.value(QStringLiteral("Password"));

    EngineSettings settings;
    settings.dialect = SqlDialect::SqlServer;
    QString text;
    // The lookup may be an empty std::function, and it is tested before it is called; without it,
    // every source is treated as a host.
    if (!source.isEmpty() && isDataSource && isDataSource(source)) {
        // Qt's ODBC driver puts "DSN=" before a string that names no driver or server itself.
        text = source + QLatin1Char(';');
    } else {
        text = QStringLiteral("DRIVER={FreeTDS};");
        QString host = source;
        QString port;
        // "host,1433" splits into SERVER=host; and PORT=1433;. Without a comma, the whole source
        // is the host and no PORT pair is written.
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            host = source.left(comma).trimmed();
            port = source.mid(comma + 1).trimmed();
        }
        text += QStringLiteral("SERVER=") + odbcBraced(host) + QLatin1Char(';');
        addOdbcPair(text, QStringLiteral("PORT"), port);
        // A fixed protocol version: left to choose, FreeTDS falls back to the Sybase protocol
        // after a silent server's time-out and then waits on it without end. A site that
        // needs another version defines an ODBC data source.
        text += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    }
    // These pairs follow either form. Empty values are left out, so a string with no catalog, user
    // or password ends after the server part.
    addOdbcPair(text, QStringLiteral("DATABASE"), catalog);
    addOdbcPair(text, QStringLiteral("UID"), user);
    addOdbcPair(text, QStringLiteral("PWD"), password);
    settings.databaseName = text;
    return settings;
}

} // namespace

QString odbcBraced(const QString& value)
{
    static const QString special = QStringLiteral(";{}=");
    // A value needs braces when it has blanks at either end or contains any of ;{}=. Inside braces
    // only '}' is doubled: "a;b}" becomes "{a;b}}}".
    bool needsBraces = value != value.trimmed();
    for (QChar ch : value)
        needsBraces = needsBraces || special.contains(ch);
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

EngineSettings engineSettingsFor(const ConnectionString& connection, const QDir& workingDir,
                                 const DataSourceLookup& isDataSource)
{
    const QString provider = connection.value(QStringLiteral("Provider")).trimmed();
    // The provider is trimmed and compared without regard to case. The two error branches below
    // keep a missing provider apart from an unknown one.
    if (provider.compare(jetProvider, Qt::CaseInsensitive) == 0)
        return sqliteSettings(connection, workingDir);
    if (provider.compare(sqlServerProvider, Qt::CaseInsensitive) == 0)
        return odbcSettings(connection, isDataSource);
    if (provider.isEmpty())
        throw DatabaseError(QStringLiteral("The connection string names no provider"));
    throw DatabaseError(QStringLiteral("Provider cannot be found: %1").arg(provider));
}
