#pragma once

#include "page.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace korva::report {

// Keeps laid-out pages compactly, so that a viewer pages back and forth
// without the report's data and without laying the report out again: each
// page is serialised and compressed; past a memory bound further pages go to
// a temporary file, removed when the store is cleared or destroyed.
//
//   PageStore store;            // memory bound from KORVA_PREVIEW_MEMORY_KB
//   store.append(page);         // pages in order, numbered 1, 2, ...
//   Page p = store.page(1);     // the page as it was laid out
//
// Throws ReportError when the temporary file cannot be written or read.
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
    explicit PageStore(qint64 memoryLimitBytes);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // Adds the next page; its number must be count() + 1.
    void append(const Page& page);
    // A stored page (1 .. count()); ReportError for another number.
    Page page(int number) const;
    int count() const { return int(entries_.size()); }

    qint64 bytesInMemory() const { return inMemory_; }
    // The temporary file holding the pages past the bound ("" while none).
    QString spillFileName() const;

    // Drops every page and removes the temporary file.
    void clear();

private:
    struct Entry {
        QByteArray data;      // in memory when not spilled
        qint64 offset = -1;   // in the file when >= 0
        qint64 size = 0;
    };

    qint64 limit_;
    qint64 inMemory_ = 0;
    std::vector<Entry> entries_;
    std::unique_ptr<QTemporaryFile> file_;
};

} // namespace korva::report
