#pragma once

#include "page.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace korva::report {

// Keeps laid-out pages compactly, so that a viewer pages back and forth
// without the report's data and without laying the report out again: each
// page is serialised and compressed; past a memory bound further pages go to
// a spill file in the temporary folder, which has no name at any time (made
// with O_TMPFILE; where the file system refuses that, created and unlinked
// at once), so that nothing is left behind even when the process is killed.
//
//   PageStore store;            // memory bound from KORVA_PREVIEW_MEMORY_KB
//   store.append(page);         // pages in order, numbered 1, 2, ...
//   Page p = store.page(1);     // the page as it was laid out
//
// Every write to the spill file is checked where it happens (written
// unbuffered, short writes retried, ENOSPC, EIO, EFBIG raised at once): a
// page that could not be kept makes append() throw and leaves the store as it
// was. Each page is kept with its number and a CRC-32 of its bytes; page(n)
// gives back page n or throws, never another page. Throws ReportError.
class PageStore {
public:
    // Bytes of compressed pages kept in memory before they go to the file
    // (bench_preview: with it the preview of 200,000 lines peaks at 1.3x the
    // memory of 20,000 lines; 32 MB gave 2.2x).
    static constexpr qint64 kDefaultMemoryLimit = 4LL * 1024 * 1024;
    // The bound of a new store: KORVA_PREVIEW_MEMORY_KB (kilobytes, 0 and
    // up) when set to a whole number, else kDefaultMemoryLimit.
    static qint64 defaultMemoryLimit();

    PageStore();
    // `folder`: where the spill file goes (empty: QDir::tempPath()).
    explicit PageStore(qint64 memoryLimitBytes, QString folder = {});
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // Adds the next page; its number must be count() + 1.
    void append(const Page& page);
    // A stored page (1 .. count()); ReportError for another number.
    Page page(int number) const;
    int count() const { return int(entries_.size()); }

    qint64 bytesInMemory() const { return inMemory_; }
    // Bytes of pages in the spill file (0 while none went there).
    qint64 bytesInFile() const { return fileEnd_; }
    // The folder of the spill file.
    QString folder() const { return folder_; }

    // Drops every page and closes the spill file.
    void clear();

    // The message of a page that could not be kept (errno of the failed
    // write or of the file's creation).
    static QString writeErrorMessage(int error, const QString& folder);

private:
    struct Entry {
        QByteArray data;      // in memory when not spilled
        qint64 offset = -1;   // in the file when >= 0
        qint64 size = 0;
        quint32 crc = 0;      // of the packed bytes
    };

    void openSpillFile();
    void writeAll(const QByteArray& data, qint64 offset);

    qint64 limit_;
    QString folder_;
    qint64 inMemory_ = 0;
    qint64 fileEnd_ = 0;
    std::vector<Entry> entries_;
    int fd_ = -1;
};

} // namespace korva::report
