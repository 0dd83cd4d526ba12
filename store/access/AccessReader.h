#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

// A column of an Access table as the import sees it: the kinds of value that the punch clock's
// tables hold. Text columns keep their width in characters.
struct AccessColumn {
    enum class Type { Boolean, Integer, Float, Text };
    QString name;
    Type type = Type::Text;
    int width = 0; // characters, for Text

    // "text(50)", "integer", "float" or "boolean".
    QString typeName() const;
};

// A column of a kind that the punch clock's tables do not hold, whose values the reader does
// not give.
struct AccessUnreadColumn {
    QString name;
    QString accessType; // Access's name of the kind: "Memo", "Date/Time", "Currency"...
};

struct AccessTable {
    QString name; // as the file spells it
    QList<AccessColumn> columns;
    QList<AccessUnreadColumn> unreadColumns;
};

// One value of a row: NULL (std::monostate) apart from the empty text, yes/no as bool, every
// integer as qint64, floating numbers as the double they hold (a single widens exactly).
using AccessValue = std::variant<std::monostate, bool, qint64, double, QString>;
using AccessRow = std::vector<AccessValue>;

// What the Access file itself refuses: it is no Access 2000 database, it is damaged, or it lacks
// what was asked for. The text names the file and the reason.
class AccessFileError : public std::runtime_error {
public:
    AccessFileError(const QString& path, const QString& reason);
};

// Reads the tables of an Access database, never writing to it.
class AccessReader {
public:
    virtual ~AccessReader() = default;

    // The file read, as its errors name it.
    virtual QString path() const = 0;

    // The user tables of the file, in catalog order.
    virtual QStringList tableNames() const = 0;

    // The table's columns in their order, those of a kind it does not read apart. The name is
    // matched regardless of case, as Access does. Raises AccessFileError when the file has no
    // such table.
    virtual AccessTable table(const QString& name) const = 0;

    // The number of rows the table's definition records; a hint for progress only.
    virtual qint64 recordedRowCount(const QString& name) const = 0;

    // Hands the table's rows to `visit` one at a time, in the file's order, the values in the
    // order of table(name).columns (the unread columns give none). The row is valid only during
    // the call. Whatever `visit` throws ends the reading and reaches the caller.
    virtual void readRows(const QString& name, const std::function<void(const AccessRow&)>& visit) const = 0;
};

// Opens a Jet 4 (Access 2000 to 2003) .mdb file with mdbtools' libmdb, after checking that its
// page structure fits its size, so that a file that is empty, cut short, of another kind or of
// an Access version the reader does not take is refused at once with AccessFileError.
std::unique_ptr<AccessReader> openAccessFile(const QString& path);
