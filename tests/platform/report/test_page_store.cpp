// The compact keeping of laid-out pages: what comes back is what went in,
// in memory or past the bound in a temporary file that goes with the store.
#include <platform/report/page_store.h>

#include <QDir>
#include <QFile>
#include <QProcess>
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

// Everything the folder holds, hidden entries included.
QStringList conteudo(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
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
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PageStore s(c.limite, pasta.path());
        for (int n = 1; n <= 5; ++n)
            s.append(pagina(n));
        EXPECT_EQ(s.count(), 5);
        EXPECT_LE(s.bytesInMemory(), c.limite);
        EXPECT_EQ(s.bytesInFile() > 0, c.arquivo);
        // The spill file has no name in the folder, even while it is used.
        EXPECT_TRUE(conteudo(pasta.path()).isEmpty()) << conteudo(pasta.path()).join(' ').toStdString();
        // Read back out of order, twice.
        for (int n : {5, 1, 3, 2, 4, 1})
            mesmaPagina(s.page(n), pagina(n));
    }
}

TEST(PageStore, RefusesPagesOutOfOrderAndPagesItDoesNotHoldClearRemovesTheFile)
{
    PageStore s(0);
    EXPECT_THROW(s.append(pagina(2)), ReportError);
    s.append(pagina(1));
    EXPECT_THROW(s.append(pagina(1)), ReportError);
    EXPECT_THROW(s.page(0), ReportError);
    EXPECT_THROW(s.page(2), ReportError);
    ASSERT_GT(s.bytesInFile(), 0);
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.bytesInFile(), 0);
    EXPECT_THROW(s.page(1), ReportError);
    s.append(pagina(1));   // numbered from 1 again
    mesmaPagina(s.page(1), pagina(1));
}

namespace {

// A page whose text does not compress: a few kilobytes in the file each.
Page paginaGrande(int n)
{
    Page p = pagina(n);
    QString ruido;
    quint32 x = 2463534242u + quint32(n);
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ruido += QChar(0x21 + x % 90);
    }
    std::get<TextPrimitive>(p.primitives[0]).text += ruido;
    return p;
}

// The spill file of a store: the one unnamed file this process holds open
// in `pasta` ("/pasta/#1234 (deleted)" or "/pasta/korva-paginas-... (deleted)").
QString arquivoAberto(const QString& pasta)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString alvo = QFile::symLinkTarget(fds.filePath(fd));
        if (alvo.startsWith(pasta + QLatin1Char('/')) && alvo.endsWith(QStringLiteral("(deleted)")))
            return fds.filePath(fd);
    }
    return {};
}

// A tmpfs of `kb` kilobytes mounted for the test (root only); unmounted at the end.
class PastaPequena {
public:
    explicit PastaPequena(int kb)
    {
        if (!dir_.isValid())
            return;
        QProcess m;
        m.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1k").arg(kb), QStringLiteral("tmpfs"), dir_.path()});
        montada_ = m.waitForFinished(10000) && m.exitStatus() == QProcess::NormalExit && m.exitCode() == 0;
    }
    ~PastaPequena()
    {
        if (montada_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    bool montada() const { return montada_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool montada_ = false;
};

} // namespace

// A folder that fills up: the page that does not fit is refused at once with
// a message naming the folder, the store keeps the pages before it, each comes
// back as itself (never the next page under its number), and the folder
// holds nothing, then or after.
TEST(PageStore, AFullFolderRefusesThePageWithItsMessageAndNoPageComesBackAsAnother)
{
    PastaPequena pasta(64);
    if (!pasta.montada())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    int guardadas = 0;
    QString mensagem;
    {
        PageStore s(0, pasta.path());
        for (int n = 1; n <= 200 && mensagem.isEmpty(); ++n) {
            try {
                s.append(paginaGrande(n));
                guardadas = n;
            } catch (const ReportError& e) {
                mensagem = e.message();
            }
        }
        ASSERT_FALSE(mensagem.isEmpty()) << "64 KB hold no 200 pages of a few KB";
        EXPECT_EQ(mensagem, QStringLiteral("Sem espaço para guardar as páginas da visualização em %1.")
                                .arg(QDir::toNativeSeparators(pasta.path())));
        EXPECT_GT(guardadas, 3);
        EXPECT_EQ(s.count(), guardadas) << "the refused page is not counted";
        for (int n = guardadas; n >= 1; --n) {
            const Page p = s.page(n);
            EXPECT_EQ(p.number, n);
            EXPECT_EQ(std::get<TextPrimitive>(p.primitives[0]).text,
                      std::get<TextPrimitive>(paginaGrande(n).primitives[0]).text);
        }
        EXPECT_THROW(s.page(guardadas + 1), ReportError);
        // The next page still finds no room; nothing is written half.
        EXPECT_THROW(s.append(paginaGrande(guardadas + 1)), ReportError);
        EXPECT_EQ(s.count(), guardadas);
        EXPECT_TRUE(conteudo(pasta.path()).isEmpty());
    }
    EXPECT_TRUE(conteudo(pasta.path()).isEmpty());
}

// Bytes changed in the file under a page: that page is refused with a
// message, the others still come back.
TEST(PageStore, APageWhoseBytesChangedInTheFileIsRefusedNotShown)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    PageStore s(0, pasta.path());
    for (int n = 1; n <= 3; ++n)
        s.append(paginaGrande(n));
    const QString fd = arquivoAberto(pasta.path());
    ASSERT_FALSE(fd.isEmpty()) << "the store's file is open, unnamed";
    QFile f(fd);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 tamanho = f.size();
    ASSERT_EQ(tamanho, s.bytesInFile());
    // A byte in the middle of the file: page 2's (pages are about a third each).
    ASSERT_TRUE(f.seek(tamanho / 2));
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    ASSERT_TRUE(f.seek(tamanho / 2));
    ASSERT_TRUE(f.putChar(char(c ^ 0x5a)));
    f.close();
    try {
        s.page(2);
        ADD_FAILURE() << "page 2 came back";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A página 2 guardada do relatório está corrompida."));
    }
    EXPECT_EQ(s.page(1).number, 1);
    EXPECT_EQ(s.page(3).number, 3);
}

namespace korva::report {
namespace {

// KORVA_PREVIEW_MEMORY_KB bounds a new store: 0 sends every page to the
// file at once; a value that is not a whole number of kilobytes, 0 or more,
// leaves the default bound (a few small pages stay in memory).
TEST(PageStore, ThePreviewMemorySettingBoundsANewStore)
{
    const QByteArray antes = qgetenv("KORVA_PREVIEW_MEMORY_KB");
    const bool havia = qEnvironmentVariableIsSet("KORVA_PREVIEW_MEMORY_KB");
    const struct {
        const char* valor;
        qint64 limite;
    } casos[] = {
        {"0", 0}, {"1", 1024}, {"64", 64 * 1024}, {"-1", PageStore::kDefaultMemoryLimit},
        {"abc", PageStore::kDefaultMemoryLimit}, {"", PageStore::kDefaultMemoryLimit},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        qputenv("KORVA_PREVIEW_MEMORY_KB", c.valor);
        EXPECT_EQ(PageStore::defaultMemoryLimit(), c.limite);
        PageStore s;
        for (int n = 1; n <= 3; ++n)
            s.append(pagina(n));
        if (c.limite == 0)
            EXPECT_EQ(s.bytesInMemory(), 0) << "every page in the file";
        else if (c.limite == PageStore::kDefaultMemoryLimit)
            EXPECT_GT(s.bytesInMemory(), 0) << "small pages stay in memory";
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(s.page(n).number, n);
    }
    if (havia)
        qputenv("KORVA_PREVIEW_MEMORY_KB", antes);
    else
        qunsetenv("KORVA_PREVIEW_MEMORY_KB");
}

} // namespace
} // namespace korva::report
