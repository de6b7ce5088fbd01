// Renders both reports of a demo database to PDF and prints, per backend and
// style: seconds, pages, peak memory, and the share of the time spent in the
// queries versus the layout and the PDF.
//
//   bench_render [--lines 200000] [--backend sqlite|postgresql|both] [--keep DIR]
//
// The demo database comes from `korva-report demo-db --lines N --seed 1`; the
// reports cover every company and the whole of 2026 (the demo data's months).
// Each report runs in a process of its own (the worker mode below), so that
// its peak memory (getrusage, maximum resident set) is its own.
// PostgreSQL needs a server: the conninfo in KORVA_BENCH_PG or KORVA_TEST_PG
// (scripts/pg-test-cluster start).
#include "bench_support.h"

#include <data/suite_database.h>
#include <data/suite_session.h>
#include <platform/sql/database.h>
#include <reports/materia_prima/relatorio_pdf.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <sys/resource.h>

#include <cstdio>

using namespace korva;
using korva::bench::opcao;

namespace {


long picoMemoriaKb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;  // kB on Linux
}

// Worker: one report to one PDF; prints "pages query_s layout_pdf_s peak_kb".
int trabalhador(const QStringList& args)
{
    const QString url = opcao(args, QStringLiteral("--db"));
    const bool sintetico = opcao(args, QStringLiteral("--style")) == QLatin1String("summary");
    const QString pdf = opcao(args, QStringLiteral("--pdf"));
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);
    materia_prima::OpcoesPdf opcoes;
    opcoes.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    materia_prima::ResultadoPdf r;
    {
        data::SuiteSession sessao(url);
        r = materia_prima::gerarRelatorioPdf(sessao.database(), sintetico ? materia_prima::EstiloRelatorio::Sintetico
                                                                          : materia_prima::EstiloRelatorio::Analitico,
                                             p, pdf, opcoes);
    }
    std::printf("%d %.3f %.3f %ld\n", r.paginas, r.segundosConsulta, r.segundosLayoutPdf, picoMemoriaKb());
    return 0;
}

struct Medida {
    bool ok = false;
    QString erro;
    double segundos = 0, consulta = 0, layoutPdf = 0;
    int paginas = 0;
    long picoKb = 0;
    qint64 bytes = 0;
};

Medida medir(const QString& url, const QString& estilo, const QString& pdf)
{
    Medida m;
    QProcess p;
    QElapsedTimer relogio;
    relogio.start();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--worker"), QStringLiteral("--db"), url, QStringLiteral("--style"), estilo,
             QStringLiteral("--pdf"), pdf});
    p.waitForFinished(-1);
    m.segundos = relogio.nsecsElapsed() / 1e9;
    const QStringList campos = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (p.exitCode() != 0 || campos.size() != 4) {
        m.erro = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return m;
    }
    m.ok = true;
    m.paginas = campos[0].toInt();
    m.consulta = campos[1].toDouble();
    m.layoutPdf = campos[2].toDouble();
    m.picoKb = campos[3].trimmed().toLong();
    m.bytes = QFileInfo(pdf).size();
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = bench::argumentosDoPrograma(argc, argv);
    QGuiApplication app(argc, argv);
    if (args.contains(QStringLiteral("--worker")))
        return trabalhador(args);

    const int linhas = opcao(args, QStringLiteral("--lines"), QStringLiteral("200000")).toInt();
    const QString backend = opcao(args, QStringLiteral("--backend"), QStringLiteral("both"));
    QTemporaryDir tmp;
    QString pasta = opcao(args, QStringLiteral("--keep"));
    if (pasta.isEmpty())
        pasta = tmp.path();
    QDir().mkpath(pasta);
    QTextStream out(stdout);

    out << "Both reports of a demo database (" << linhas << " slaughter lines, seed 1), all companies, "
        << "01/01/2026 to 31/12/2026, to PDF\n\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg(QStringLiteral("backend"), -11).arg(QStringLiteral("style"), -9).arg(QStringLiteral("seconds"), 8)
               .arg(QStringLiteral("pages"), 6).arg(QStringLiteral("peak MB"), 8).arg(QStringLiteral("PDF MB"), 7)
               .arg(QStringLiteral("queries"), 8).arg(QStringLiteral("layout+PDF"), 11);
    out.flush();

    struct Alvo {
        QString nome, url, pgNome;
    };
    std::vector<Alvo> alvos;
    if (backend == QLatin1String("sqlite") || backend == QLatin1String("both"))
        alvos.push_back({QStringLiteral("SQLite"), QStringLiteral("sqlite:") + QDir(pasta).filePath(QStringLiteral("demo")), {}});
    if (backend == QLatin1String("postgresql") || backend == QLatin1String("both")) {
        QString conninfo = qEnvironmentVariable("KORVA_BENCH_PG");
        if (conninfo.isEmpty())
            conninfo = qEnvironmentVariable("KORVA_TEST_PG");
        if (conninfo.isEmpty()) {
            out << "PostgreSQL     skipped: set KORVA_BENCH_PG or KORVA_TEST_PG\n";
        } else {
            Alvo a{QStringLiteral("PostgreSQL"), {}, {}};
            a.url = bench::novaBasePostgres(conninfo, QStringLiteral("korva_bench_render_"), &a.pgNome);
            if (a.url.isEmpty())
                out << "PostgreSQL     skipped: the server refused the connection\n";
            else
                alvos.push_back(a);
        }
    }

    for (const Alvo& a : alvos) {
        // A kept SQLite demo database of an earlier run is used again.
        const bool reaproveitar = a.pgNome.isEmpty()
            && QFileInfo::exists(QDir(a.url.mid(7)).filePath(QString::fromLatin1(data::kSqliteMainFile)));
        QProcess demo;
        if (reaproveitar)
            out << a.nome << ": using the demo database already in " << a.url.mid(7) << "\n";
        else
        demo.start(QStringLiteral(KORVA_REPORT_EXE),
                   {QStringLiteral("demo-db"), QStringLiteral("--db"), a.url, QStringLiteral("--lines"),
                    QString::number(linhas), QStringLiteral("--seed"), QStringLiteral("1")});
        demo.waitForFinished(-1);
        if (!reaproveitar && demo.exitCode() != 0) {
            out << a.nome << " demo-db failed: " << QString::fromUtf8(demo.readAllStandardError()).trimmed() << "\n";
            continue;
        }
        for (const QString& estilo : {QStringLiteral("summary"), QStringLiteral("analytic")}) {
            const QString pdf = QDir(pasta).filePath(a.nome + QLatin1Char('-') + estilo + QStringLiteral(".pdf"));
            const Medida m = medir(a.url, estilo, pdf);
            if (!m.ok) {
                out << a.nome << " " << estilo << " failed: " << m.erro << "\n";
                continue;
            }
            const double total = m.consulta + m.layoutPdf;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                       .arg(a.nome, -11).arg(estilo, -9).arg(m.segundos, 8, 'f', 1).arg(m.paginas, 6)
                       .arg(m.picoKb / 1024.0, 8, 'f', 0).arg(m.bytes / 1048576.0, 7, 'f', 1)
                       .arg(QStringLiteral("%1 %").arg(total > 0 ? 100 * m.consulta / total : 0, 0, 'f', 0), 8)
                       .arg(QStringLiteral("%1 %").arg(total > 0 ? 100 * m.layoutPdf / total : 0, 0, 'f', 0), 11);
            out.flush();
        }
        if (!a.pgNome.isEmpty())
            bench::removerBasePostgres(a.pgNome);
    }
    out << "\nseconds: the whole process (start, queries, layout, PDF); queries: opening the data sets, the "
           "ranges and the captions; layout+PDF: laying out the pages and writing the file.\n";
    return 0;
}
