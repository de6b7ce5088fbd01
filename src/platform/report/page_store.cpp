#include "page_store.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>

#include <cstring>
#include <type_traits>

namespace korva::report {

namespace {

// The sheet of a page never leaves the process: kept as its bytes.
static_assert(std::is_trivially_copyable_v<PageSetup>);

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

QByteArray serialise(const Page& page)
{
    QByteArray raw;
    {
        QDataStream s(&raw, QIODevice::WriteOnly);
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

qint64 PageStore::defaultMemoryLimit()
{
    bool ok = false;
    const qint64 kb = qEnvironmentVariable("KORVA_PREVIEW_MEMORY_KB").toLongLong(&ok);
    return ok && kb >= 0 ? kb * 1024 : kDefaultMemoryLimit;
}

PageStore::PageStore() : PageStore(defaultMemoryLimit()) {}

PageStore::PageStore(qint64 memoryLimitBytes) : limit_(memoryLimitBytes) {}

PageStore::~PageStore() = default;

void PageStore::append(const Page& page)
{
    if (page.number != count() + 1)
        throw ReportError(QStringLiteral("A página %1 do relatório chegou fora de ordem.").arg(page.number));
    Entry e;
    e.data = serialise(page);
    e.size = e.data.size();
    if (inMemory_ + e.size > limit_) {
        if (!file_) {
            file_ = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("korva-paginas-XXXXXX")));
            if (!file_->open()) {
                const QString why = file_->errorString();
                file_.reset();
                throw ReportError(QStringLiteral("As páginas do relatório não puderam ser guardadas num arquivo temporário: %1")
                                      .arg(why));
            }
        }
        e.offset = file_->size();
        if (!file_->seek(e.offset) || file_->write(e.data) != e.size)
            throw ReportError(QStringLiteral("As páginas do relatório não puderam ser guardadas em %1: %2")
                                  .arg(QDir::toNativeSeparators(file_->fileName()), file_->errorString()));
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
    if (e.offset < 0)
        return deserialise(e.data);
    QByteArray data;
    if (file_->seek(e.offset))
        data = file_->read(e.size);
    if (data.size() != e.size)
        throw ReportError(QStringLiteral("A página %1 do relatório não pôde ser lida de %2: %3")
                              .arg(number)
                              .arg(QDir::toNativeSeparators(file_->fileName()), file_->errorString()));
    return deserialise(data);
}

QString PageStore::spillFileName() const
{
    return file_ ? file_->fileName() : QString();
}

void PageStore::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    inMemory_ = 0;
    file_.reset();   // removes the file
}

} // namespace korva::report
