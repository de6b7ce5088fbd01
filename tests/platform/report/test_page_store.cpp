// The compact keeping of laid-out pages: what comes back is what went in,
// in memory or past the bound in a temporary file that goes with the store.
#include <platform/report/page_store.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva::report;

namespace {

// A page with one primitive of each kind, the texts telling the page apart.
Page pagina(int n)
{
    Page p;
    p.number = n;
    p.setup.setOrientation(n % 2 ? Orientation::Landscape : Orientation::Portrait);
    p.setup.setMargins(QMarginsF(5, 6, 7, 8 + n));
    TextPrimitive t;
    t.boxMm = QRectF(10.25, 20.5 + n, 30, 4);
    t.text = QStringLiteral("Página %1 - \"aspas\" e acentuação ÇÃ").arg(n);
    t.font = ReportFont{QStringLiteral("DejaVu Sans"), 7.5, true, n % 2 == 0, QColor(10, 20, 30)};
    t.align = HAlign::Right;
    t.background = QColor(200, 200, 0);
    t.itemName = QStringLiteral("ppTotal");
    t.displayFormat = QStringLiteral("#,0.00");
    t.keepWhole = true;
    p.primitives.emplace_back(t);
    p.primitives.emplace_back(LinePrimitive{QLineF(1, 2, 3, 4 + n), 1.5, Qt::red});
    p.primitives.emplace_back(RectPrimitive{QRectF(0, 0, 5, 5), Qt::blue, Qt::green, 0.25});
    QImage logo(3, 2, QImage::Format_RGB32);
    logo.fill(QColor(n, 2 * n, 3 * n));
    p.primitives.emplace_back(ImagePrimitive{QRectF(1, 1, 9, 6), logo});
    return p;
}

void mesmaPagina(const Page& a, const Page& b)
{
    ASSERT_EQ(a.number, b.number);
    EXPECT_EQ(a.setup.pageSizeMm(), b.setup.pageSizeMm());
    EXPECT_EQ(a.setup.margins(), b.setup.margins());
    ASSERT_EQ(a.primitives.size(), b.primitives.size());
    const auto& ta = std::get<TextPrimitive>(a.primitives[0]);
    const auto& tb = std::get<TextPrimitive>(b.primitives[0]);
    EXPECT_EQ(ta.boxMm, tb.boxMm);
    EXPECT_EQ(ta.text, tb.text);
    EXPECT_TRUE(ta.font == tb.font);
    EXPECT_EQ(ta.align, tb.align);
    EXPECT_EQ(ta.background, tb.background);
    EXPECT_EQ(ta.itemName, tb.itemName);
    EXPECT_EQ(ta.displayFormat, tb.displayFormat);
    EXPECT_EQ(ta.keepWhole, tb.keepWhole);
    const auto& la = std::get<LinePrimitive>(a.primitives[1]);
    const auto& lb = std::get<LinePrimitive>(b.primitives[1]);
    EXPECT_EQ(la.lineMm, lb.lineMm);
    EXPECT_EQ(la.weightPt, lb.weightPt);
    EXPECT_EQ(la.color, lb.color);
    const auto& ra = std::get<RectPrimitive>(a.primitives[2]);
    const auto& rb = std::get<RectPrimitive>(b.primitives[2]);
    EXPECT_EQ(ra.rectMm, rb.rectMm);
    EXPECT_EQ(ra.fill, rb.fill);
    EXPECT_EQ(ra.penColor, rb.penColor);
    EXPECT_EQ(ra.penWeightPt, rb.penWeightPt);
    const auto& ia = std::get<ImagePrimitive>(a.primitives[3]);
    const auto& ib = std::get<ImagePrimitive>(b.primitives[3]);
    EXPECT_EQ(ia.rectMm, ib.rectMm);
    EXPECT_EQ(ia.image.convertToFormat(QImage::Format_RGB32), ib.image.convertToFormat(QImage::Format_RGB32));
}

QStringList arquivosDaStore(const QString& pasta)
{
    return QDir(pasta).entryList({QStringLiteral("korva-paginas-*")}, QDir::Files);
}

} // namespace

// Bounds: all in memory; the bound touched exactly by the first page (it
// stays, the second goes to the file); nothing in memory.
TEST(PageStore, GivesBackEveryPageAsLaidOutInMemoryOrInItsFile)
{
    const qint64 umaPagina = [] {
        PageStore s(1LL << 30);
        s.append(pagina(1));
        return s.bytesInMemory();
    }();
    ASSERT_GT(umaPagina, 0);
    struct Caso {
        const char* nome;
        qint64 limite;
        bool arquivo;
    };
    const Caso casos[] = {
        {"all in memory", 1LL << 30, false},
        {"bound equal to the first page", umaPagina, true},
        {"nothing in memory", 0, true},
    };
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", pasta.path().toLocal8Bit());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString arquivo;
        {
            PageStore s(c.limite);
            for (int n = 1; n <= 5; ++n)
                s.append(pagina(n));
            EXPECT_EQ(s.count(), 5);
            EXPECT_LE(s.bytesInMemory(), c.limite);
            arquivo = s.spillFileName();
            EXPECT_EQ(!arquivo.isEmpty(), c.arquivo);
            if (c.arquivo) {
                EXPECT_TRUE(QFile::exists(arquivo));
                EXPECT_TRUE(arquivo.startsWith(pasta.path())) << arquivo.toStdString();
            }
            // Read back out of order, twice.
            for (int n : {5, 1, 3, 2, 4, 1})
                mesmaPagina(s.page(n), pagina(n));
        }
        EXPECT_TRUE(arquivosDaStore(pasta.path()).isEmpty()) << "the file goes with the store";
    }
    qputenv("TMPDIR", tmpAnterior);
}

TEST(PageStore, RefusesPagesOutOfOrderAndPagesItDoesNotHoldClearRemovesTheFile)
{
    PageStore s(0);
    EXPECT_THROW(s.append(pagina(2)), ReportError);
    s.append(pagina(1));
    EXPECT_THROW(s.append(pagina(1)), ReportError);
    EXPECT_THROW(s.page(0), ReportError);
    EXPECT_THROW(s.page(2), ReportError);
    const QString arquivo = s.spillFileName();
    ASSERT_FALSE(arquivo.isEmpty());
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_THROW(s.page(1), ReportError);
    s.append(pagina(1));   // numbered from 1 again
    mesmaPagina(s.page(1), pagina(1));
}
