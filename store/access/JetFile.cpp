/*
 * Guards the reading of a Jet 4 file by checking its layout before anything trusts it. The
 * constructor checks the file's head and its size and fixes pageCount_, and every later page
 * number is tested against that count. tablePages first walks a table's definition chain and its
 * two map pointers, then decodes the usage map into the list of data pages. jetRowSlot bounds each
 * row entry of a page. Every refusal raises AccessFileError, most of them through damaged().
 */
#include "JetFile.h"

#include "AccessReader.h"

#include <QByteArray>

#include <set>

namespace {

// Where the page layout keeps what the checks read (Jet 4).
constexpr int versionOffset = 0x14;
constexpr int engineNameOffset = 4;
constexpr unsigned char definitionPageType = 0x02;
constexpr unsigned char usageMapPageType = 0x05;
constexpr int nextPageOffset = 4;
constexpr int usageMapPointerOffset = 55;
constexpr int freeSpaceMapPointerOffset = 59;
constexpr int rowCountOffset = 12;
constexpr int firstRowSlotOffset = 14;
constexpr int mapPageBitmapOffset = 4;
// (4096 - 4) * 8 = 32736: entry e of a type-1 usage map covers the pages from e * 32736 onwards.
constexpr quint32 pagesPerMapPage = (JetFile::pageSize - mapPageBitmapOffset) * 8;

enum JetVersion { jet3 = 0, jet4 = 1 };

} // namespace

// The text is the quoted path followed by the reason, e.g. "'a.mdb' is empty (0 bytes): ...".
AccessFileError::AccessFileError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("'%1' %2").arg(path, reason).toStdString())
{
}

JetFile::JetFile(const QString& path)
    : path_(path)
    , file_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        throw AccessFileError(path_, QStringLiteral("cannot be read: %1").arg(file_.errorString()));
    const qint64 size = file_.size();
    if (size == 0)
        throw AccessFileError(path_, QStringLiteral("is empty (0 bytes): it holds no Access database"));
    // A file shorter than a page gives a shorter head, so the version byte is read only after
    // head.size() has been checked.
    const QByteArray head = file_.read(pageSize);
    const QByteArray engine = head.mid(engineNameOffset, 15);
    // This runs before the general check so that these files get the advice to save as .mdb rather
    // than "not an Access database".
    if (engine == QByteArrayLiteral("Standard ACE DB") ||
        (engine == QByteArrayLiteral("Standard Jet DB") && head.size() > versionOffset &&
         quint8(head.at(versionOffset)) > jet4))
        throw AccessFileError(path_, QStringLiteral("is an Access 2007 or later database (.accdb); save it in Access "
                                                    "as an Access 2000 database (.mdb) and import that"));
    // A head that ends at or before versionOffset has no version byte to judge, so it is refused
    // here too.
    if (engine != QByteArrayLiteral("Standard Jet DB") || head.size() <= versionOffset)
        throw AccessFileError(path_, QStringLiteral("is not an Access database"));
    if (quint8(head.at(versionOffset)) == jet3)
        throw AccessFileError(path_, QStringLiteral("is an Access 97 database; save it in Access as an Access 2000 "
                                                    "database (.mdb) and import that"));
    // Example: 12289 bytes leaves 12289 % 4096 = 1 and is refused; 8192 bytes is whole but only 2
    // pages, fewer than the 3 required.
    if (size % pageSize != 0 || size < 3 * pageSize)
        throw AccessFileError(path_, QStringLiteral("is cut short: its %1 bytes are not a whole number of the "
                                                    "%2-byte pages of an Access database")
                                         .arg(size)
                                         .arg(pageSize));
    // Every readPage and map check is bounded by this count.
    pageCount_ = quint32(size / pageSize);
}

void JetFile::damaged(const QString& how) const
{
    throw AccessFileError(path_, QStringLiteral("is damaged or cut short: %1").arg(how));
}

void JetFile::readPage(quint32 number, unsigned char* into) const
{
    // The range check comes before the seek, so a page past the end reports damage rather than a
    // short read.
    if (number >= pageCount_)
        damaged(QStringLiteral("page %1 lies beyond its %2 pages").arg(number).arg(pageCount_));
    if (!file_.seek(qint64(number) * pageSize) || file_.read(reinterpret_cast<char*>(into), pageSize) != pageSize)
        throw AccessFileError(path_,
                              QStringLiteral("cannot be read at page %1: %2").arg(number).arg(file_.errorString()));
}

// A definition may go on over further pages, each naming the next; every one must be a
// definition page inside the file, and the chain must end.
void JetFile::checkDefinitionPages(quint32 firstPage, const QString& table) const
{
    Page page;
    std::set<quint32> seen;
    // Each page names the next at nextPageOffset, and 0 ends the chain; `seen` turns a chain that
    // revisits a page into an error instead of an endless loop.
    for (quint32 number = firstPage; number != 0; number = jetUInt32(page.data() + nextPageOffset)) {
        if (number >= pageCount_)
            damaged(QStringLiteral("the definition of table '%1' goes on at page %2, beyond its %3 pages")
                        .arg(table)
                        .arg(number)
                        .arg(pageCount_));
        if (!seen.insert(number).second)
            damaged(QStringLiteral("the definition of table '%1' loops back to page %2").arg(table).arg(number));
        readPage(number, page.data());
        if (page[0] != definitionPageType)
            damaged(
                QStringLiteral("page %1 should hold the definition of table '%2' and does not").arg(number).arg(table));
    }
    // libmdb reads the pages of both maps with the definition.
    readPage(firstPage, page.data());
    // Each map pointer holds a page in its upper 24 bits and a row in its low byte, e.g.
    // 0x00000A03 is page 10, row 3; only the page is bounded here.
    for (const int pointerOffset : {usageMapPointerOffset, freeSpaceMapPointerOffset}) {
        const quint32 mapPage = jetUInt32(page.data() + pointerOffset) >> 8;
        if (mapPage >= pageCount_)
            damaged(QStringLiteral("a page map of table '%1' lies at page %2, beyond its %3 pages")
                        .arg(table)
                        .arg(mapPage)
                        .arg(pageCount_));
    }
}

std::vector<quint32> JetFile::tablePages(quint32 definitionPage, const QString& table) const
{
    checkDefinitionPages(definitionPage, table);
    Page page;
    // Re-read because checkDefinitionPages may leave a different page in its buffer;
    // checkDefinitionPages must run first so that libmdb never meets an unchecked chain.
    readPage(definitionPage, page.data());
    const quint32 mapPointer = jetUInt32(page.data() + usageMapPointerOffset);
    const int mapRow = int(mapPointer & 0xFF);
    readPage(mapPointer >> 8, page.data());
    const std::optional<JetRowSlot> slot = jetRowSlot(page.data(), mapRow);
    // The map needs at least its kind byte plus four bytes, a first page for type 0 or one entry
    // for type 1.
    if (!slot || slot->end - slot->start < 5)
        damaged(QStringLiteral("the page map of table '%1' is not where its definition says").arg(table));
    return usageMapPages(page, slot->start, slot->end, table);
}

// A usage map either holds its bitmap itself (type 0: a first page and one bit a page from
// there) or lists the map pages that hold it (type 1: each covers the pages of its own range).
std::vector<quint32> JetFile::usageMapPages(const Page& page, int start, int end, const QString& table) const
{
    std::vector<quint32> pages;
    // Bit b of byte k marks page first + 8k + b, e.g. first 100, byte 1, bit 2 gives page 110; the
    // sum is taken in 64 bits so that it cannot wrap before the range check.
    const auto addMarked = [&](quint32 first, const unsigned char* bitmap, int bytes) {
        for (int byte = 0; byte < bytes; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(bitmap[byte] & (1 << bit)))
                    continue;
                const quint64 number = quint64(first) + quint64(byte) * 8 + bit;
                if (number >= pageCount_)
                    damaged(QStringLiteral("table '%1' has rows on page %2, beyond its %3 pages")
                                .arg(table)
                                .arg(number)
                                .arg(pageCount_));
                pages.push_back(quint32(number));
            }
        }
    };
    const unsigned char* map = page.data() + start;
    const int mapSize = end - start;
    if (map[0] == 0) {
        // Type 0 keeps the first page in bytes 1 to 4 and the bitmap from byte 5 to the end of the
        // slot.
        addMarked(jetUInt32(map + 1), map + 5, mapSize - 5);
    } else if (map[0] == 1) {
        Page mapPage;
        // After the kind byte come whole 4-byte entries, so a map of 9 bytes has entries 0 and 1;
        // an entry of 0 names no map page and is skipped.
        for (int entry = 0; 1 + 4 * (entry + 1) <= mapSize; ++entry) {
            const quint32 number = jetUInt32(map + 1 + 4 * entry);
            if (number == 0)
                continue;
            if (number >= pageCount_)
                damaged(QStringLiteral("the page map of table '%1' goes on at page %2, beyond its %3 pages")
                            .arg(table)
                            .arg(number)
                            .arg(pageCount_));
            readPage(number, mapPage.data());
            if (mapPage[0] != usageMapPageType)
                damaged(QStringLiteral("page %1 should hold part of the page map of table '%2' and does not")
                            .arg(number)
                            .arg(table));
            addMarked(quint32(entry) * pagesPerMapPage, mapPage.data() + mapPageBitmapOffset,
                      pageSize - mapPageBitmapOffset);
        }
    } else {
        damaged(QStringLiteral("the page map of table '%1' is of an unknown kind (%2)").arg(table).arg(map[0]));
    }
    return pages;
}

int jetRowCount(const unsigned char* page)
{
    // The count is read as stored; jetRowSlot checks whether the row table it implies fits the
    // page.
    return int(jetUInt16(page + rowCountOffset));
}

std::optional<JetRowSlot> jetRowSlot(const unsigned char* page, int row)
{
    const int rows = jetRowCount(page);
    // The row table holds 2-byte entries from firstRowSlotOffset, so 3 rows end it at 14 + 6 = 20.
    const int rowTableEnd = firstRowSlotOffset + 2 * rows;
    if (row < 0 || row >= rows || rowTableEnd > JetFile::pageSize)
        return std::nullopt;
    const quint32 entry = jetUInt16(page + firstRowSlotOffset + 2 * row);
    JetRowSlot slot;
    // The low 13 bits give the offset, and the bits above them carry the deleted and overflow
    // flags.
    slot.flags = quint16(entry & ~JetRowSlot::offsetMask);
    slot.start = int(entry & JetRowSlot::offsetMask);
    // Rows are stored from the page's end downwards: a row ends where the one before it starts.
    slot.end = row == 0 ? JetFile::pageSize
                        : int(jetUInt16(page + firstRowSlotOffset + 2 * (row - 1)) & JetRowSlot::offsetMask);
    // This rejects a row that starts inside the row table or has a negative length, which would
    // otherwise give reads outside the row's bytes.
    if (slot.start < rowTableEnd || slot.start > slot.end || slot.end > JetFile::pageSize)
        return std::nullopt;
    return slot;
}
