/*
 * Turns pages into compressed blocks and back, and keeps each block either in memory or in a
 * nameless temporary file. append() packs a page, takes its checksum and picks the place by the
 * memory bound; page() fetches the block from there, checks it, unpacks it and compares the page
 * number. Entry n - 1 belongs to page n, which is why pages must arrive in order. The end of the
 * file moves on only after a complete write, so a failed one is simply overwritten by the next.
 */
#include "page_store.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace korva::report {

namespace {

// The sheet of a page never leaves the process: kept as its bytes.
static_assert(std::is_trivially_copyable_v<PageSetup>);

// The tag byte ahead of each primitive, by which deserialise() chooses the fields to read. They
// are typed quint8 so that the stream gets exactly one byte.
constexpr quint8 kText = 0, kLine = 1, kRect = 2, kImage = 3;
constexpr int kCompression = 1;   // pages are made faster than level 6 packs them

void write(QDataStream& s, const ReportFont& f)
{
    s << f.family << f.pointSize << f.bold << f.italic << f.color;
}

void read(QDataStream& s, ReportFont& f)
{
    s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.color;
}

// Layout: page number, bytes of the sheet, number of primitives, then a tag and the fields of each
// one. deserialise() reads the same fields in the same order, so a field added here must be added
// there at the same place.
QByteArray serialise(const Page& page)
{
    QByteArray raw;
    {
        QDataStream s(&raw, QIODevice::WriteOnly);
        // Fixed to the same version on both sides, since the encoding of Qt types depends on it.
        s.setVersion(QDataStream::Qt_6_0);
        s << qint32(page.number);
        s.writeRawData(reinterpret_cast<const char*>(&page.setup), int(sizeof(PageSetup)));
        s << quint32(page.primitives.size());
        for (const Primitive& prim : page.primitives) {
            if (const auto* t = std::get_if<TextPrimitive>(&prim)) {
                s << kText << t->boxMm << t->text;
                write(s, t->font);
                s << quint8(t->align) << t->background << t->itemName << t->displayFormat << t->keepWhole;
            } else if (const auto* l = std::get_if<LinePrimitive>(&prim)) {
                s << kLine << l->lineMm << l->weightPt << l->color;
            } else if (const auto* r = std::get_if<RectPrimitive>(&prim)) {
                s << kRect << r->rectMm << r->fill << r->penColor << r->penWeightPt;
            } else if (const auto* i = std::get_if<ImagePrimitive>(&prim)) {
                s << kImage << i->rectMm << i->image;
            }
        }
    }
    return qCompress(raw, kCompression);
}

// Rebuilds a page or throws ReportError. Data that cannot be unpacked comes out of qUncompress()
// empty and fails at the read of the sheet.
Page deserialise(const QByteArray& packed)
{
    const QByteArray raw = qUncompress(packed);
    QDataStream s(raw);
    s.setVersion(QDataStream::Qt_6_0);
    Page page;
    qint32 number = 0;
    s >> number;
    page.number = number;
    if (s.readRawData(reinterpret_cast<char*>(&page.setup), int(sizeof(PageSetup))) != int(sizeof(PageSetup)))
        throw ReportError(QStringLiteral("Uma página guardada do relatório está incompleta."));
    quint32 n = 0;
    s >> n;
    page.primitives.reserve(n);
    // Reading past the end yields 0, which is kText, so a cut-off page may gain one empty text;
    // the loop then stops on the status and the test after it throws.
    for (quint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
        quint8 kind = 0;
        s >> kind;
        switch (kind) {
        case kText: {
            TextPrimitive t;
            quint8 align = 0;
            s >> t.boxMm >> t.text;
            read(s, t.font);
            s >> align >> t.background >> t.itemName >> t.displayFormat >> t.keepWhole;
            t.align = HAlign(align);
            page.primitives.emplace_back(std::move(t));
            break;
        }
        case kLine: {
            LinePrimitive l;
            s >> l.lineMm >> l.weightPt >> l.color;
            page.primitives.emplace_back(l);
            break;
        }
        case kRect: {
            RectPrimitive r;
            s >> r.rectMm >> r.fill >> r.penColor >> r.penWeightPt;
            page.primitives.emplace_back(r);
            break;
        }
        case kImage: {
            ImagePrimitive i;
            s >> i.rectMm >> i.image;
            page.primitives.emplace_back(std::move(i));
            break;
        }
        default:
            throw ReportError(QStringLiteral("Uma página guardada do relatório está corrompida."));
        }
    }
    if (s.status() != QDataStream::Ok)
        throw ReportError(QStringLiteral("Uma página guardada do relatório está incompleta."));
    return page;
}

} // namespace

// "512" gives 524,288 bytes. A variable that is unset, negative or not a number gives the default;
// 0 sends the pages straight to the file.
qint64 PageStore::defaultMemoryLimit()
{
    bool ok = false;
    const qint64 kb = qEnvironmentVariable("KORVA_PREVIEW_MEMORY_KB").toLongLong(&ok);
    return ok && kb >= 0 ? kb * 1024 : kDefaultMemoryLimit;
}

PageStore::PageStore() : PageStore(defaultMemoryLimit()) {}

PageStore::PageStore(qint64 memoryLimitBytes, QString folder)
    : limit_(memoryLimitBytes), folder_(folder.isEmpty() ? QDir::tempPath() : std::move(folder))
{
}

PageStore::~PageStore()
{
    // The file has no name, so closing its descriptor is also what frees its space.
    if (fd_ >= 0)
        ::close(fd_);
}

QString PageStore::writeErrorMessage(int error, const QString& folder)
{
    const QString pasta = QDir::toNativeSeparators(folder);
    // A full disk, a used-up quota and a file size limit share one message; other errors carry the
    // system's own text.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return QStringLiteral("Sem espaço para guardar as páginas da visualização em %1.").arg(pasta);
    return QStringLiteral("As páginas da visualização não puderam ser guardadas em %1: %2")
        .arg(pasta, QString::fromLocal8Bit(std::strerror(error)));
}

// Sets fd_ only on success, so after a failure the next page that needs the file tries to create
// it again.
void PageStore::openSpillFile()
{
    const QByteArray dir = QFile::encodeName(folder_);
    // Unnamed from the start; the file systems that refuse O_TMPFILE get a
    // named file that loses its name before anything is written to it.
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // EISDIR comes from kernels that do not know the flag and see a directory opened for writing.
    // Other errors, such as a missing folder, are reported without a second attempt.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // mkostemp() writes the chosen name over the X's, so the buffer must be writable, and
        // unlink() then uses the filled-in name.
        QByteArray name = dir + "/korva-paginas-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0)
        throw ReportError(writeErrorMessage(errno, folder_));
    fd_ = fd;
}

void PageStore::writeAll(const QByteArray& data, qint64 offset)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, p, size_t(left), off_t(offset));
        // Interrupted before a byte was written: the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ReportError(writeErrorMessage(errno, folder_));
        // No progress and no error would repeat without end, so it is reported as a full disk.
        if (n == 0)
            throw ReportError(writeErrorMessage(ENOSPC, folder_));
        // After 600 of 1,000 bytes, the next round writes the other 400 at a place 600 further on.
        p += n;
        left -= n;
        offset += n;
    }
}

void PageStore::append(const Page& page)
{
    if (page.number != count() + 1)
        throw ReportError(QStringLiteral("A página %1 do relatório chegou fora de ordem.").arg(page.number));
    Entry e;
    e.data = serialise(page);
    e.size = e.data.size();
    e.crc = quint32(::crc32(0L, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
    // With a bound of 4,194,304 and 4,190,000 bytes held, a page of 5,000 goes to the file, and a
    // later one of 3,000 still fits in memory. Pages of both kinds can therefore alternate; the
    // entry's offset tells where each one lies.
    if (inMemory_ + e.size > limit_) {
        if (fd_ < 0)
            openSpillFile();
        // Written where it goes; a failure leaves the end of the pages where
        // it was, so no page is ever read from another page's place.
        writeAll(e.data, fileEnd_);
        e.offset = fileEnd_;
        fileEnd_ += e.size;
        e.data = QByteArray();
    } else {
        inMemory_ += e.size;
    }
    entries_.push_back(std::move(e));
}

Page PageStore::page(int number) const
{
    if (number < 1 || number > count())
        throw ReportError(QStringLiteral("O relatório não tem a página %1 guardada.").arg(number));
    const Entry& e = entries_[size_t(number - 1)];
    QByteArray data;
    if (e.offset < 0) {
        data = e.data;
    } else {
        data.resize(e.size);
        qint64 got = 0;
        while (got < e.size) {
            const ssize_t n = ::pread(fd_, data.data() + got, size_t(e.size - got), off_t(e.offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes means that the file ends before the page does; errno says nothing
            // then, so EIO stands in for it.
            if (n <= 0)
                throw ReportError(QStringLiteral("A página %1 do relatório não pôde ser lida em %2: %3")
                                      .arg(number)
                                      .arg(QDir::toNativeSeparators(folder_),
                                           QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO))));
            got += n;
        }
    }
    // Taken over the packed bytes, so damage shows before anything is unpacked, for pages from
    // memory and file alike.
    const quint32 crc = quint32(::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    if (crc != e.crc)
        throw ReportError(QStringLiteral("A página %1 guardada do relatório está corrompida.").arg(number));
    Page p = deserialise(data);
    // The checksum proves only that the block is intact; the number inside it proves that it is
    // the page asked for.
    if (p.number != number)
        throw ReportError(QStringLiteral("A página %1 guardada do relatório voltou como a página %2.")
                              .arg(number)
                              .arg(p.number));
    return p;
}

// Also resets the numbering: the next page appended must be number 1, and a new file is made when
// one is needed.
void PageStore::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    inMemory_ = 0;
    fileEnd_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace korva::report
