#pragma once

#include <QFile>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The pages of a Jet 4 file, read by the import's own code: the checks that keep libmdb away
// from a file or a table whose structure does not fit the file (libmdb loops for ever on a
// page number beyond the end), and bounded reads of the pages that hold a table's rows.
class JetFile {
public:
    static constexpr int pageSize = 4096;
    using Page = std::array<unsigned char, pageSize>;

    // Checks the head and the size: raises AccessFileError for a file that is empty, no Access
    // database, an Access 97 or an Access 2007-or-later file, or not a whole number of pages.
    explicit JetFile(const QString& path);

    const QString& path() const { return path_; }
    quint32 pageCount() const { return pageCount_; }

    // Reads a page that lies inside the file.
    void readPage(quint32 number, unsigned char* into) const;

    // The data pages of the table whose definition starts at `definitionPage`, as its usage
    // map lists them, after checking that the definition's pages and the map lie inside the
    // file. `table` names the table in the error.
    std::vector<quint32> tablePages(quint32 definitionPage, const QString& table) const;

    // Raises AccessFileError saying that the file is damaged, and how.
    [[noreturn]] void damaged(const QString& how) const;

private:
    void checkDefinitionPages(quint32 firstPage, const QString& table) const;
    std::vector<quint32> usageMapPages(const Page& page, int start, int end, const QString& table) const;

    QString path_;
    mutable QFile file_;
    quint32 pageCount_ = 0;
};

// A row's place on a data page.
struct JetRowSlot {
    static constexpr quint16 deletedFlag = 0x8000;  // deleted, or the target of an overflow row
    static constexpr quint16 overflowFlag = 0x4000; // the row holds a pointer to its data elsewhere
    static constexpr quint16 offsetMask = 0x1FFF;

    int start = 0; // the row's bytes are [start, end) of the page
    int end = 0;
    quint16 flags = 0;
};

// The number of rows a data page holds, and where each lies: none when the page's row table
// does not fit the page.
int jetRowCount(const unsigned char* page);
std::optional<JetRowSlot> jetRowSlot(const unsigned char* page, int row);

// The little-endian integers of a page.
inline quint32 jetUInt16(const unsigned char* at)
{
    return quint32(at[0]) | quint32(at[1]) << 8;
}
inline quint32 jetUInt32(const unsigned char* at)
{
    return jetUInt16(at) | jetUInt16(at + 2) << 16;
}
