// The analytic report at two sizes, its rows held whole (as the report module
// opens them today) against its rows streamed from the query into the engine;
// and the query stage alone against the sqlite3 shell running the same
// statement into /dev/null.
//
//   bench_analitico [--lines 20000,200000] [--backend sqlite|postgresql|both] [--held 20000,200000]
//
// Per backend and size it creates a demo database (`korva-report demo-db
// --lines N --seed 1`, under /tmp for SQLite, a scratch database for
// PostgreSQL - removed afterwards) and runs, each in a process of its own so
// that its peak memory (maximum resident set) is its own:
//   stream  the analytic report to PDF through the report's own run
//           (ExecucaoRelatorio, lines streamed as the pages are made)
//   held    the same with the lines read whole into Q_Analitico first (as
//           the window's preview reads them; only for the sizes given by
//           --held, default the smaller one)
//   query   the analytic lines read row by row, nothing else
// and, on SQLite, the sqlite3 shell on the same statement (parameters and
// the one suite function it calls written in as literals).
// PostgreSQL needs KORVA_BENCH_PG or KORVA_TEST_PG (scripts/pg-test-cluster start).
#include "bench_support.h"

#include <data/suite_database.h>
#include <data/suite_session.h>
#include <platform/report/pdf_renderer.h>
#include <platform/report/query_pipeline.h>
#include <platform/report/report_output.h>
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <reports/materia_prima/execucao_relatorio.h>
#include <reports/materia_prima/legendas_analitico.h>
#include <reports/materia_prima/rb_analitico.h>
#include <reports/materia_prima/instrucoes_sql.h>
#include <reports/materia_prima/relatorio_pdf.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <sys/resource.h>

#include <cstdio>
#include <map>

using namespace korva;
using korva::bench::opcao;

namespace {


long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

materia_prima::ParametrosRelatorio allOf2026()
{
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);
    return p;
}

// Worker: prints "pages rows query_s layout_pdf_s peak_kb".
int worker(const QStringList& args)
{
    const QString url = opcao(args, QStringLiteral("--db"));
    const QString mode = opcao(args, QStringLiteral("--mode"));
    const QString pdf = opcao(args, QStringLiteral("--pdf"));
    const auto p = allOf2026();
    data::SuiteSession session(url);
    sql::Database& db = session.database();
    QElapsedTimer t;
    t.start();
    int pages = 0;
    long long rows = 0;
    double query = 0.0;
    double layout = 0.0;
    // The report's own run: "held" reads Q_Analitico whole before the layout
    // (as the window's preview does), "stream" lays the lines out as they
    // are read (as the PDF does), "query" only reads them.
    materia_prima::ExecucaoRelatorio::Opcoes opcoes;
    opcoes.linhasAnaliticas = mode == QLatin1String("held") ? materia_prima::LinhasAnaliticas::EmMemoria
                                                            : materia_prima::LinhasAnaliticas::Fluxo;
    materia_prima::ExecucaoRelatorio run(db, materia_prima::EstiloRelatorio::Analitico, p, std::move(opcoes));
    run.abrir();
    if (mode == QLatin1String("held") || mode == QLatin1String("stream")) {
        report::Report& r = run.relatorio();
        r.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        report::PdfRenderer out(pdf);
        pages = run.renderizar(out);
        rows = run.linhasAnaliticasLidas();
        query = run.segundosConsulta();
        layout = t.nsecsElapsed() / 1e9 - query;
    } else {
        const auto stream = run.abrirLinhasAnaliticas();
        std::vector<QVariant> row;
        while (stream->next(row))
            ++rows;
        query = t.nsecsElapsed() / 1e9;
    }
    std::printf("%d %lld %.3f %.3f %ld\n", pages, rows, query, layout, peakKb());
    return 0;
}

struct Run {
    bool ok = false;
    QString error;
    int pages = 0;
    long long rows = 0;
    double query = 0, layout = 0, wall = 0;
    long peakKb = 0;
};

Run measure(const QString& url, const QString& mode, const QString& pdf)
{
    Run r;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--worker"), QStringLiteral("--db"), url, QStringLiteral("--mode"), mode, QStringLiteral("--pdf"), pdf});
    p.waitForFinished(-1);
    r.wall = t.nsecsElapsed() / 1e9;
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFile::remove(pdf);
    if (p.exitCode() != 0 || f.size() != 5) {
        r.error = QString::fromUtf8(p.readAllStandardError()).trimmed().right(300);
        return r;
    }
    r.ok = true;
    r.pages = f[0].toInt();
    r.rows = f[1].toLongLong();
    r.query = f[2].toDouble();
    r.layout = f[3].toDouble();
    r.peakKb = f[4].trimmed().toLong();
    return r;
}

// The sqlite3 shell on the analytic statement: the schema files attached as
// the suite does, the parameters and usuario_banco() written in as literals.
double sqliteShellSeconds(const QString& dir, QString* error)
{
    QString sql = materia_prima::instrucaoSql(QStringLiteral("q_analitico"));
    const auto p = allOf2026();
    const QHash<QString, QString> literals{
        {QStringLiteral("CODIGO_EMPRESA"), QString::number(p.codigoEmpresa)},
        {QStringLiteral("DATA_INICIAL"), QStringLiteral("'2026-01-01 00:00:00'")},
        {QStringLiteral("DATA_FINAL"), QStringLiteral("'2026-12-31 00:00:00'")},
        {QStringLiteral("CODIGO_FORNECEDOR"), QString::number(p.codigoFornecedor)},
        {QStringLiteral("ID_ESPECIE_GADO"), QString::number(p.idEspecieGado)},
        {QStringLiteral("CIDADE"), QString::number(p.cidade)},
        {QStringLiteral("UF"), QStringLiteral("'%1'").arg(p.uf)},
        {QStringLiteral("CODIGO_PRODUTO"), QString::number(p.codigoProduto)},
    };
    QStringList names;
    QString positional = sql::Query::toPositional(sql, &names);
    QString text;
    int k = 0;
    for (QChar c : positional) {
        if (c == QLatin1Char('?') && k < names.size())
            text += literals.value(names[k++].toUpper(), QStringLiteral("NULL"));
        else
            text += c;
    }
    text.replace(QStringLiteral("usuario_banco()"), QStringLiteral("'bench'"), Qt::CaseInsensitive);
    QString script;
    for (const QString& schema : {QStringLiteral("korva_pec"), QStringLiteral("korva_mat"), QStringLiteral("korva_fin"),
                                  QStringLiteral("korva_ven"), QStringLiteral("korva_fis")}) {
        const QString file = QDir(dir).filePath(schema + QStringLiteral(".sqlite"));
        if (QFileInfo::exists(file))
            script += QStringLiteral("ATTACH DATABASE '%1' AS %2;\n").arg(file, schema);
    }
    script += text + QStringLiteral(";\n");
    QProcess shell;
    shell.setStandardOutputFile(QStringLiteral("/dev/null"));
    // The script (statement text) goes in through stdin; the rows to /dev/null.
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QDir(dir).filePath(QString::fromLatin1(data::kSqliteMainFile))});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (shell.exitCode() != 0) {
        *error = QString::fromUtf8(shell.readAllStandardError()).trimmed().left(300);
        return -1;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = bench::argumentosDoPrograma(argc, argv);
    QGuiApplication app(argc, argv);
    if (args.contains(QStringLiteral("--worker")))
        return worker(args);

    QList<int> sizes;
    for (const QString& s : opcao(args, QStringLiteral("--lines"), QStringLiteral("20000,200000")).split(QLatin1Char(',')))
        sizes << s.toInt();
    QList<int> held;
    for (const QString& s : opcao(args, QStringLiteral("--held"), QString::number(sizes.first())).split(QLatin1Char(','), Qt::SkipEmptyParts))
        held << s.toInt();
    const QString backend = opcao(args, QStringLiteral("--backend"), QStringLiteral("both"));
    QTextStream out(stdout);
    out << "Analytic report, all companies, 2026, demo databases (seed 1), pt_BR\n\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(QStringLiteral("backend"), -11).arg(QStringLiteral("lines"), 7).arg(QStringLiteral("run"), -7)
               .arg(QStringLiteral("rows"), 7).arg(QStringLiteral("pages"), 6).arg(QStringLiteral("peak MB"), 8)
               .arg(QStringLiteral("query s"), 8).arg(QStringLiteral("layout+PDF s"), 13).arg(QStringLiteral("ms/page"), 8);
    out.flush();

    QStringList backends;
    if (backend != QLatin1String("postgresql"))
        backends << QStringLiteral("SQLite");
    QString conninfo = qEnvironmentVariable("KORVA_BENCH_PG");
    if (conninfo.isEmpty())
        conninfo = qEnvironmentVariable("KORVA_TEST_PG");
    if (backend != QLatin1String("sqlite")) {
        if (conninfo.isEmpty())
            out << "PostgreSQL skipped: set KORVA_BENCH_PG or KORVA_TEST_PG\n";
        else
            backends << QStringLiteral("PostgreSQL");
    }

    QStringList summary;
    for (const QString& b : backends) {
        std::map<int, Run> streamed;
        std::map<int, Run> heldRuns;
        std::map<int, Run> queries;
        for (int n : sizes) {
            QTemporaryDir dir(QStringLiteral("/tmp/korva-bench-analitico-XXXXXX"));
            QString url, pgName;
            if (b == QLatin1String("SQLite")) {
                url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo"));
            } else {
                url = bench::novaBasePostgres(conninfo, QStringLiteral("korva_bench_analitico_"), &pgName);
                if (url.isEmpty()) {
                    out << "PostgreSQL: the server refused the connection\n";
                    break;
                }
            }
            QProcess demo;
            demo.start(QStringLiteral(KORVA_REPORT_EXE), {QStringLiteral("demo-db"), QStringLiteral("--db"), url,
                                                          QStringLiteral("--lines"), QString::number(n),
                                                          QStringLiteral("--seed"), QStringLiteral("1")});
            demo.waitForFinished(-1);
            if (demo.exitCode() != 0) {
                out << b << " demo-db failed: " << QString::fromUtf8(demo.readAllStandardError()).trimmed() << "\n";
                if (!pgName.isEmpty())
                    bench::removerBasePostgres(pgName);
                continue;
            }
            const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
            QStringList modes{QStringLiteral("query"), QStringLiteral("stream")};
            if (held.contains(n))
                modes << QStringLiteral("held");
            for (const QString& mode : modes) {
                const Run r = measure(url, mode, pdf);
                if (!r.ok) {
                    out << b << " " << n << " " << mode << " failed: " << r.error << "\n";
                    continue;
                }
                (mode == QLatin1String("stream") ? streamed : mode == QLatin1String("held") ? heldRuns : queries)[n] = r;
                out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                           .arg(b, -11).arg(n, 7).arg(mode, -7).arg(r.rows, 7).arg(r.pages, 6)
                           .arg(r.peakKb / 1024.0, 8, 'f', 0).arg(r.query, 8, 'f', 2)
                           .arg(r.layout, 13, 'f', 2)
                           .arg(r.pages > 0 ? 1000 * r.layout / r.pages : 0.0, 8, 'f', 1);
                out.flush();
            }
            if (b == QLatin1String("SQLite")) {
                QString err;
                const double shell = sqliteShellSeconds(url.mid(7), &err);
                if (shell < 0) {
                    out << "sqlite3 shell failed: " << err << "\n";
                } else if (queries.count(n)) {
                    out << QStringLiteral("%1 %2 %3 %4 s; query stage / shell = %5\n")
                               .arg(b, -11).arg(n, 7).arg(QStringLiteral("sqlite3"), -7).arg(shell, 0, 'f', 2)
                               .arg(queries[n].query / shell, 0, 'f', 2);
                    summary << QStringLiteral("%1 %2 lines: query stage %3 s, sqlite3 shell %4 s: x%5")
                                   .arg(b).arg(n).arg(queries[n].query, 0, 'f', 2).arg(shell, 0, 'f', 2)
                                   .arg(queries[n].query / shell, 0, 'f', 2);
                }
            }
            if (!pgName.isEmpty())
                bench::removerBasePostgres(pgName);
        }
        if (sizes.size() >= 2 && streamed.count(sizes.first()) && streamed.count(sizes.last())) {
            const Run& a = streamed[sizes.first()];
            const Run& z = streamed[sizes.last()];
            summary << QStringLiteral("%1: peak memory streamed %2 / %3 lines: x%4 (rows x%5)")
                           .arg(b).arg(sizes.last()).arg(sizes.first())
                           .arg(double(z.peakKb) / a.peakKb, 0, 'f', 2).arg(double(z.rows) / a.rows, 0, 'f', 1);
        }
        for (const auto& [n, h] : heldRuns) {
            if (streamed.count(n) && h.pages > 0 && streamed[n].pages > 0)
                summary << QStringLiteral("%1 %2 lines: layout+PDF per page streamed / held: x%3; peak memory streamed / held: x%4")
                               .arg(b).arg(n)
                               .arg((streamed[n].layout / streamed[n].pages) / (h.layout / h.pages), 0, 'f', 2)
                               .arg(double(streamed[n].peakKb) / h.peakKb, 0, 'f', 2);
        }
    }
    out << "\n" << summary.join(QLatin1Char('\n')) << "\n";
    out << "\nquery: the statement read row by row and dropped; stream: the report to PDF with its rows streamed "
           "(query s = time spent reading rows); held: Q_Analitico opened whole first (the window's preview path).\n";
    return 0;
}
