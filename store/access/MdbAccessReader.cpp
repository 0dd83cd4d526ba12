// The Access reader on mdbtools' libmdb. libmdb parses the table definitions and cracks each row
// into its fields (null bit, place and length of the raw bytes); the values are decoded here, so
// that the empty text stays apart from NULL, text keeps every character and a double keeps its
// bits. The pages are found and read by JetFile's bounded code, not by libmdb's own scan: libmdb
// takes a deleted row for a live one and an overflow row for a deleted one, and it loops for
// ever on a page number beyond the end of the file.
#include "AccessReader.h"
#include "JetFile.h"
#include "JetText.h"

#include <QFile>

// mdbtools.h includes glib inside its extern "C" block, which glib's C++ parts do not take.
#include <glib.h>
#include <mdbtools.h>

#include <cstring>
#include <memory>

namespace {

constexpr quint32 catalogDefinitionPage = 2; // MSysObjects
constexpr unsigned char dataPageType = 0x01;
constexpr int ownerOffset = 4;        // of a data page: the definition page of its table
constexpr int overflowHopsAtMost = 8; // an updated row moved again and again
constexpr qint64 objectIsTable = 1;
constexpr qint64 systemObjectFlags = 0x80000002;
constexpr quint32 pageNumberMask = 0x00FFFFFF;

QString accessTypeName(int type)
{
    switch (type) {
    case MDB_MONEY:
        return QStringLiteral("Currency");
    case MDB_DATETIME:
        return QStringLiteral("Date/Time");
    case MDB_BINARY:
        return QStringLiteral("Binary");
    case MDB_OLE:
        return QStringLiteral("OLE Object");
    case MDB_MEMO:
        return QStringLiteral("Memo");
    case MDB_REPID:
        return QStringLiteral("Replication ID");
    case MDB_NUMERIC:
        return QStringLiteral("Decimal");
    default:
        return QStringLiteral("type %1").arg(type);
    }
}

std::optional<AccessColumn::Type> columnType(int accessType)
{
    switch (accessType) {
    case MDB_BOOL:
        return AccessColumn::Type::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return AccessColumn::Type::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return AccessColumn::Type::Float;
    case MDB_TEXT:
        return AccessColumn::Type::Text;
    default:
        return std::nullopt;
    }
}

// The bytes a fixed-size value takes, or 0 for a value of variable length.
int fixedSize(int accessType)
{
    switch (accessType) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

struct HandleCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

MdbColumn* columnAt(MdbTableDef* table, unsigned int index)
{
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

class MdbAccessReader : public AccessReader {
public:
    explicit MdbAccessReader(const QString& path);

    QString path() const override { return file_.path(); }
    QStringList tableNames() const override;
    AccessTable table(const QString& name) const override;
    qint64 recordedRowCount(const QString& name) const override;
    void readRows(const QString& name, const std::function<void(const AccessRow&)>& visit) const override;

private:
    // A table as libmdb defined it, with the pages of its rows. The catalog entry must outlive
    // the definition, which points to it.
    struct OpenTable {
        QString name;
        quint32 definitionPage = 0;
        std::unique_ptr<MdbCatalogEntry> entry;
        std::unique_ptr<MdbTableDef, TableFreer> definition;
        std::vector<quint32> pages;
    };
    using FieldVisitor = std::function<void(const std::vector<MdbField>&)>;

    OpenTable open(const QString& name, quint32 definitionPage) const;
    OpenTable openByName(const QString& name) const;
    void loadPage(quint32 number) const;
    void walkRows(const OpenTable& table, const FieldVisitor& visit) const;
    void crackRow(const OpenTable& table, const JetRowSlot& slot, std::vector<MdbField>& fields) const;
    AccessValue valueOf(const OpenTable& table, const MdbColumn& column, const MdbField& field) const;
    AccessTable describe(const OpenTable& table) const;
    void readCatalog();

    JetFile file_;
    std::unique_ptr<MdbHandle, HandleCloser> mdb_;
    std::vector<std::pair<QString, quint32>> catalog_; // user table, definition page
};

MdbAccessReader::MdbAccessReader(const QString& path)
    : file_(path)
{
    // libmdb reads the first page only, which the JetFile has checked.
    mdb_.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb_)
        throw AccessFileError(path, QStringLiteral("cannot be opened by libmdb"));
    if (mdb_->f->db_key != 0)
        throw AccessFileError(path, QStringLiteral("is encoded; decode it in Access (Tools, Security, Encode/Decode "
                                                   "Database) and import the decoded file"));
    readCatalog();
}

void MdbAccessReader::loadPage(quint32 number) const
{
    file_.readPage(number, mdb_->pg_buf);
    mdb_->cur_pg = number; // what libmdb takes its page buffer to hold
}

MdbAccessReader::OpenTable MdbAccessReader::open(const QString& name, quint32 definitionPage) const
{
    OpenTable table;
    table.name = name;
    table.definitionPage = definitionPage;
    // The definition's pages and its map are checked before libmdb reads them.
    table.pages = file_.tablePages(definitionPage, name);
    table.entry = std::make_unique<MdbCatalogEntry>();
    std::memset(table.entry.get(), 0, sizeof(MdbCatalogEntry));
    table.entry->mdb = mdb_.get();
    table.entry->object_type = MDB_TABLE;
    table.entry->table_pg = definitionPage;
    qstrncpy(table.entry->object_name, name.toUtf8().constData(), sizeof table.entry->object_name);
    table.definition.reset(mdb_read_table(table.entry.get()));
    if (!table.definition || !mdb_read_columns(table.definition.get()) ||
        table.definition->columns->len != table.definition->num_cols)
        file_.damaged(QStringLiteral("the definition of table '%1' cannot be read").arg(name));
    return table;
}

MdbAccessReader::OpenTable MdbAccessReader::openByName(const QString& name) const
{
    for (const auto& [tableName, page] : catalog_) {
        if (tableName.compare(name, Qt::CaseInsensitive) == 0)
            return open(tableName, page);
    }
    throw AccessFileError(file_.path(), QStringLiteral("has no table '%1'").arg(name));
}

void MdbAccessReader::readCatalog()
{
    const OpenTable objects = open(QStringLiteral("MSysObjects"), catalogDefinitionPage);
    const auto columnIndex = [&](const char* name) {
        for (unsigned int i = 0; i < objects.definition->num_cols; ++i) {
            if (qstrcmp(columnAt(objects.definition.get(), i)->name, name) == 0)
                return i;
        }
        file_.damaged(QStringLiteral("its catalog has no column %1").arg(QLatin1String(name)));
    };
    const unsigned int id = columnIndex("Id");
    const unsigned int name = columnIndex("Name");
    const unsigned int type = columnIndex("Type");
    const unsigned int flags = columnIndex("Flags");
    walkRows(objects, [&](const std::vector<MdbField>& fields) {
        const auto value = [&](unsigned int column) {
            return valueOf(objects, *columnAt(objects.definition.get(), column), fields[column]);
        };
        const AccessValue objectType = value(type);
        const AccessValue objectFlags = value(flags);
        const AccessValue objectName = value(name);
        const AccessValue objectId = value(id);
        if (!std::holds_alternative<qint64>(objectType) || std::get<qint64>(objectType) != objectIsTable ||
            !std::holds_alternative<qint64>(objectFlags) || (std::get<qint64>(objectFlags) & systemObjectFlags) != 0 ||
            !std::holds_alternative<QString>(objectName) || !std::holds_alternative<qint64>(objectId))
            return;
        catalog_.emplace_back(std::get<QString>(objectName), quint32(std::get<qint64>(objectId)) & pageNumberMask);
    });
}

// Every live row of the table's pages, in page and row order. A deleted row is skipped; so is
// the place an updated row moved to, which Jet marks deleted as well and reaches through the
// overflow pointer left where the row was.
void MdbAccessReader::walkRows(const OpenTable& table, const FieldVisitor& visit) const
{
    std::vector<MdbField> fields(table.definition->num_cols);
    for (const quint32 number : table.pages) {
        loadPage(number);
        // A page that the map still marks may since have gone to another table.
        if (mdb_->pg_buf[0] != dataPageType || jetUInt32(mdb_->pg_buf + ownerOffset) != table.definitionPage)
            continue;
        const int rows = jetRowCount(mdb_->pg_buf);
        for (int row = 0; row < rows; ++row) {
            std::optional<JetRowSlot> slot = jetRowSlot(mdb_->pg_buf, row);
            if (!slot)
                file_.damaged(
                    QStringLiteral("page %1 of table '%2' has a row that does not fit it").arg(number).arg(table.name));
            if (slot->flags & JetRowSlot::deletedFlag)
                continue;
            bool moved = false;
            for (int hop = 0; slot->flags & JetRowSlot::overflowFlag; ++hop) {
                if (hop == overflowHopsAtMost || slot->end - slot->start < 4)
                    file_.damaged(QStringLiteral("a moved row of table '%1' on page %2 cannot be followed")
                                      .arg(table.name)
                                      .arg(number));
                const quint32 pointer = jetUInt32(mdb_->pg_buf + slot->start);
                loadPage(pointer >> 8);
                moved = true;
                slot = jetRowSlot(mdb_->pg_buf, int(pointer & 0xFF));
                if (!slot || mdb_->pg_buf[0] != dataPageType)
                    file_.damaged(QStringLiteral("a moved row of table '%1' on page %2 leads nowhere")
                                      .arg(table.name)
                                      .arg(number));
            }
            crackRow(table, *slot, fields);
            visit(fields);
            if (moved)
                loadPage(number);
        }
    }
}

void MdbAccessReader::crackRow(const OpenTable& table, const JetRowSlot& slot, std::vector<MdbField>& fields) const
{
    if (mdb_crack_row(table.definition.get(), slot.start, size_t(slot.end - slot.start), fields.data()) < 0)
        file_.damaged(QStringLiteral("a row of table '%1' cannot be read").arg(table.name));
    for (MdbField& field : fields) {
        if (field.is_null)
            continue;
        // Each value must lie inside its row; libmdb takes the offsets as the row gives them.
        if (field.siz < 0 || field.start < slot.start || field.start + field.siz > slot.end)
            file_.damaged(QStringLiteral("a row of table '%1' has a value outside the row").arg(table.name));
    }
}

AccessValue MdbAccessReader::valueOf(const OpenTable& table, const MdbColumn& column, const MdbField& field) const
{
    // A yes/no value is the null bit itself and is never NULL.
    if (column.col_type == MDB_BOOL)
        return !field.is_null;
    if (field.is_null)
        return std::monostate();
    const auto* bytes = static_cast<const unsigned char*>(field.value);
    const int size = fixedSize(column.col_type);
    if (size != 0 && field.siz != size)
        file_.damaged(QStringLiteral("column %1 of table '%2' holds a value of %3 bytes")
                          .arg(QString::fromUtf8(column.name), table.name)
                          .arg(field.siz));
    switch (column.col_type) {
    case MDB_BYTE:
        return qint64(bytes[0]);
    case MDB_INT:
        return qint64(qint16(jetUInt16(bytes)));
    case MDB_LONGINT:
        return qint64(qint32(jetUInt32(bytes)));
    case MDB_FLOAT: {
        float single = 0;
        std::memcpy(&single, bytes, sizeof single);
        return double(single);
    }
    case MDB_DOUBLE: {
        double number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return number;
    }
    default:
        return decodeJetText(bytes, field.siz);
    }
}

QStringList MdbAccessReader::tableNames() const
{
    QStringList names;
    for (const auto& entry : catalog_)
        names.append(entry.first);
    return names;
}

AccessTable MdbAccessReader::table(const QString& name) const
{
    return describe(openByName(name));
}

AccessTable MdbAccessReader::describe(const OpenTable& open) const
{
    AccessTable table{open.name, {}, {}};
    for (unsigned int i = 0; i < open.definition->num_cols; ++i) {
        const MdbColumn* column = columnAt(open.definition.get(), i);
        const QString columnName = QString::fromUtf8(column->name);
        if (const std::optional<AccessColumn::Type> type = columnType(column->col_type))
            table.columns.append({columnName, *type, *type == AccessColumn::Type::Text ? column->col_size / 2 : 0});
        else
            table.unreadColumns.append({columnName, accessTypeName(column->col_type)});
    }
    return table;
}

qint64 MdbAccessReader::recordedRowCount(const QString& name) const
{
    return openByName(name).definition->num_rows;
}

void MdbAccessReader::readRows(const QString& name, const std::function<void(const AccessRow&)>& visit) const
{
    const OpenTable open = openByName(name);
    std::vector<unsigned int> readColumns; // the places in the row of those that describe() lists
    for (unsigned int i = 0; i < open.definition->num_cols; ++i) {
        if (columnType(columnAt(open.definition.get(), i)->col_type))
            readColumns.push_back(i);
    }
    AccessRow row(readColumns.size());
    walkRows(open, [&](const std::vector<MdbField>& fields) {
        for (std::size_t i = 0; i < readColumns.size(); ++i)
            row[i] = valueOf(open, *columnAt(open.definition.get(), readColumns[i]), fields[readColumns[i]]);
        visit(row);
    });
}

} // namespace

QString AccessColumn::typeName() const
{
    switch (type) {
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Float:
        return QStringLiteral("float");
    case Type::Text:
        return QStringLiteral("text(%1)").arg(width);
    }
    return {};
}

std::unique_ptr<AccessReader> openAccessFile(const QString& path)
{
    return std::make_unique<MdbAccessReader>(path);
}
