// The analytic report at two sizes, its rows held whole (as the report module
// opens them today) against its rows streamed from the query into the engine;
// and the query stage alone against a C program (passo_sqlite) stepping the
// same statement through the SQLite C API and reading its columns.
//
//   bench_analitico [--lines 20000,200000] [--backend sqlite|postgresql|both] [--held 20000,200000]
//                   [--keep DIR] [--modes query,lean,stream,full,held]
//
// Per backend and size it creates a demo database (`korva-report demo-db
// --lines N --seed 1`, under /tmp for SQLite, a scratch database for
// PostgreSQL - removed afterwards; with --keep DIR the SQLite databases are
// made once as DIR/analitico-N and kept) and runs, each in a process of its
// own so that its peak memory (maximum resident set) is its own:
//   stream  the analytic report to PDF through the report's own run
//           (ExecucaoRelatorio, lines streamed as the pages are made, the
//           pages' statement, totals added up by the layout)
//   full    the same with the full statement and its sums on every row
//           printed in the footers (TotaisAnaliticos::DaInstrucao: the
//           report as it was before the layout added its totals up)
//   held    the report with the lines read whole into Q_Analitico first
//           (only for the sizes given by --held, default the smaller one)
//   query   the full analytic statement read row by row, nothing else (what
//           the workbook and the JSON read)
//   lean    the pages' statement (sql/q_analitico_paginas.sql) read the same
//           way: the lines without the sums and averages per section and
//           overall that the full statement repeats on every row
// and, on SQLite, passo_sqlite on both statements (parameters and the one
// suite function they call written in as literals), and the floor of the
// report to PDF: passo_sqlite stepping the pages' statement plus zlib
// deflating the page content bytes of the report's own PDF (the `stream`
// run's file, its content streams inflated back) at the writer's level
// (PdfRenderer::kDefaultCompression, or KORVA_PDF_COMPRESSION), one deflate
// stream per page as the writer makes them; it prints the report's CPU
// seconds over that floor ("stream / floor"). Query figures are CPU
// seconds (user + system) of the reading alone, so that the machine's load
// weighs less; wall seconds follow. The report runs (stream, full, held) give
// the CPU seconds of the whole run. The load average is printed with every run.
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
#include <sys/time.h>
#include <time.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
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

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

materia_prima::ParametrosRelatorio allOf2026()
{
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);
    return p;
}

// Worker: prints "pages rows query_s layout_pdf_s peak_kb query_cpu_s".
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
    double cpu = 0.0;
    // The report's own run: "stream" lays the lines out as they are read
    // (as the preview and the PDF do), "query" only reads them; "held" is the
    // comparison kept here: Q_Analitico read whole, then laid out.
    const double cpuRun = cpuSeconds();
    materia_prima::ExecucaoRelatorio::Opcoes opcoes;
    if (mode == QLatin1String("full"))
        opcoes.totaisAnaliticos = materia_prima::TotaisAnaliticos::DaInstrucao;
    materia_prima::ExecucaoRelatorio run(db, materia_prima::EstiloRelatorio::Analitico, p, std::move(opcoes));
    run.abrir();
    if (mode == QLatin1String("held")) {
        const materia_prima::CabecalhoAnalitico cabecalho = materia_prima::cabecalhoAnaliticoDoBanco(db, p);
        materia_prima::MateriaPrimaDados dados(db);
        dados.abrirAnaliticoPaginas(p);
        query = t.nsecsElapsed() / 1e9;
        materia_prima::RB_Analitico rb(dados.Q_Analitico, cabecalho, materia_prima::TotaisAnaliticos::DoRelatorio);
        rb.report().setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        report::PdfRenderer out(pdf);
        pages = report::renderReport(rb.report(), out);
        rows = dados.Q_Analitico.rowCount();
        layout = t.nsecsElapsed() / 1e9 - query;
        cpu = cpuSeconds() - cpuRun;
    } else if (mode == QLatin1String("stream") || mode == QLatin1String("full")) {
        report::Report& r = run.relatorio();
        r.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        report::PdfRenderer out(pdf);
        pages = run.renderizar(out);
        rows = run.linhasAnaliticasLidas();
        query = run.segundosConsulta();
        layout = t.nsecsElapsed() / 1e9 - query;
        cpu = cpuSeconds() - cpuRun;
    } else if (mode == QLatin1String("lean")) {
        const double cpu0 = cpuSeconds();
        t.restart();
        materia_prima::MateriaPrimaDados dados(db);
        sql::RowStream stream(dados.consultaAnaliticoPaginas(p));   // the report's parameters
        stream.open();
        std::vector<QVariant> row;
        while (stream.next(row))
            ++rows;
        query = t.nsecsElapsed() / 1e9;
        cpu = cpuSeconds() - cpu0;
    } else {
        const double cpu0 = cpuSeconds();
        t.restart();
        const auto stream = run.abrirLinhasAnaliticas();
        std::vector<QVariant> row;
        while (stream->next(row))
            ++rows;
        query = t.nsecsElapsed() / 1e9;
        cpu = cpuSeconds() - cpu0;
    }
    std::printf("%d %lld %.3f %.3f %ld %.3f\n", pages, rows, query, layout, peakKb(), cpu);
    return 0;
}

struct Run {
    bool ok = false;
    QString error;
    int pages = 0;
    long long rows = 0;
    double query = 0, layout = 0, wall = 0, cpu = 0;
    long peakKb = 0;
};

Run measure(const QString& url, const QString& mode, const QString& pdf, bool removePdf)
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
    if (removePdf)
        QFile::remove(pdf);
    if (p.exitCode() != 0 || f.size() != 6) {
        r.error = QString::fromUtf8(p.readAllStandardError()).trimmed().right(300);
        return r;
    }
    r.ok = true;
    r.pages = f[0].toInt();
    r.rows = f[1].toLongLong();
    r.query = f[2].toDouble();
    r.layout = f[3].toDouble();
    r.peakKb = f[4].toLong();
    r.cpu = f[5].trimmed().toDouble();
    return r;
}

struct Floor {
    long long rows = 0;
    double cpu = -1, wall = 0;
};

// passo_sqlite on the analytic statement (or its lean form): the schema files
// attached as the suite does, the parameters and usuario_banco() written in as
// literals.
Floor passoSqlite(const QString& dir, bool lean, QString* error)
{
    QString sql = materia_prima::instrucaoSql(lean ? QStringLiteral("q_analitico_paginas") : QStringLiteral("q_analitico"));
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
    QProcess passo;
    passo.start(QStringLiteral(KORVA_PASSO_SQLITE_EXE), {QDir(dir).filePath(QString::fromLatin1(data::kSqliteMainFile))});
    passo.write(script.toUtf8());
    passo.closeWriteChannel();
    passo.waitForFinished(-1);
    const QStringList f = QString::fromUtf8(passo.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Floor r;
    if (passo.exitCode() != 0 || f.size() != 4) {
        *error = QString::fromUtf8(passo.readAllStandardError()).trimmed().left(300);
        return r;
    }
    r.rows = f[0].toLongLong();
    r.cpu = f[1].toDouble() + f[2].toDouble();
    r.wall = f[3].trimmed().toDouble();
    return r;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The page content streams of a PDF written by PdfRenderer, inflated: the
// bytes its writer deflated. A page object names its stream ("/Contents N 0
// R"); the stream follows "N 0 obj" and "stream" and is one zlib stream, so
// inflating it needs no /Length.
std::vector<std::string> contentStreams(const QByteArray& pdf, QString* error)
{
    std::vector<std::string> streams;
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
    auto it = contents.globalMatch(QString::fromLatin1(pdf));
    std::string out(1 << 20, '\0');
    while (it.hasNext()) {
        const QByteArray object = "\n" + it.next().captured(1).toLatin1() + " 0 obj\n";
        const qsizetype at = pdf.indexOf(object);
        const qsizetype data = at < 0 ? -1 : pdf.indexOf(">>\nstream\n", at);
        if (data < 0) {
            *error = QStringLiteral("content stream %1 not found").arg(QString::fromLatin1(object.trimmed()));
            return {};
        }
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.constData() + data + 10));
        z.avail_in = uInt(pdf.size() - (data + 10));
        std::string page;
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            page.append(out.data(), out.size() - z.avail_out);
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            *error = QStringLiteral("content stream %1 does not inflate (zlib %2)").arg(QString::fromLatin1(object.trimmed())).arg(rc);
            return {};
        }
        streams.push_back(std::move(page));
    }
    if (streams.empty())
        *error = QStringLiteral("no page content in the PDF");
    return streams;
}

struct Deflated {
    double cpu = -1;   // best of the rounds
    long long in = 0, out = 0;
};

// Deflates the streams as the writer does: one deflate state, reset before
// each page, Z_FINISH into a buffer of deflateBound's size.
Deflated deflateLikeTheWriter(const std::vector<std::string>& streams, int level, int rounds)
{
    Deflated d;
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        return d;
    std::string packed;
    for (int r = 0; r < rounds; ++r) {
        long long in = 0, out = 0;
        const double t0 = processCpuSeconds();
        for (const std::string& s : streams) {
            deflateReset(&z);
            const uLong bound = deflateBound(&z, uLong(s.size()));
            if (packed.size() < bound)
                packed.resize(bound);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
            z.avail_in = uInt(s.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(packed.size());
            if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
                deflateEnd(&z);
                return Deflated{};
            }
            in += (long long)s.size();
            out += (long long)z.total_out;
        }
        const double cpu = processCpuSeconds() - t0;
        if (d.cpu < 0 || cpu < d.cpu)
            d.cpu = cpu;
        d.in = in;
        d.out = out;
    }
    deflateEnd(&z);
    return d;
}

int writerLevel()
{
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("KORVA_PDF_COMPRESSION", &ok);
    return ok ? std::clamp(level, 0, 9) : report::PdfRenderer::kDefaultCompression;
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
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
               .arg(QStringLiteral("backend"), -11).arg(QStringLiteral("lines"), 7).arg(QStringLiteral("run"), -7)
               .arg(QStringLiteral("rows"), 7).arg(QStringLiteral("pages"), 6).arg(QStringLiteral("peak MB"), 8)
               .arg(QStringLiteral("query s"), 8).arg(QStringLiteral("layout+PDF s"), 13).arg(QStringLiteral("ms/page"), 8)
               .arg(QStringLiteral("query cpu s"), 8);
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
        std::map<int, Run> leanRuns;
        std::map<int, Run> fullRuns;
        for (int n : sizes) {
            QTemporaryDir dir(QStringLiteral("/tmp/korva-bench-analitico-XXXXXX"));
            QString url, pgName;
            bool kept = false;
            if (b == QLatin1String("SQLite")) {
                const QString keep = opcao(args, QStringLiteral("--keep"));
                const QString folder = keep.isEmpty() ? dir.filePath(QStringLiteral("demo"))
                                                      : QDir(keep).filePath(QStringLiteral("analitico-%1").arg(n));
                kept = !keep.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/.done"));
                url = QStringLiteral("sqlite:") + folder;
            } else {
                url = bench::novaBasePostgres(conninfo, QStringLiteral("korva_bench_analitico_"), &pgName);
                if (url.isEmpty()) {
                    out << "PostgreSQL: the server refused the connection\n";
                    break;
                }
            }
            QProcess demo;
            if (!kept) {
                demo.start(QStringLiteral(KORVA_REPORT_EXE), {QStringLiteral("demo-db"), QStringLiteral("--db"), url,
                                                              QStringLiteral("--lines"), QString::number(n),
                                                              QStringLiteral("--seed"), QStringLiteral("1")});
                demo.waitForFinished(-1);
            }
            if (!kept && demo.exitCode() != 0) {
                out << b << " demo-db failed: " << QString::fromUtf8(demo.readAllStandardError()).trimmed() << "\n";
                if (!pgName.isEmpty())
                    bench::removerBasePostgres(pgName);
                continue;
            }
            if (!kept && !opcao(args, QStringLiteral("--keep")).isEmpty() && b == QLatin1String("SQLite"))
                QFile(url.mid(7) + QStringLiteral("/.done")).open(QIODevice::WriteOnly);
            const QString pdfDir = opcao(args, QStringLiteral("--keep-pdf"));
            QString streamPdf;
            QStringList modes = opcao(args, QStringLiteral("--modes"), QStringLiteral("query,lean,stream,full"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (held.contains(n) && !modes.contains(QStringLiteral("held")))
                modes << QStringLiteral("held");
            for (const QString& mode : modes) {
                // --keep-pdf DIR keeps each report as DIR/<backend>-<lines>-<run>.pdf (to compare their texts).
                const QString pdf = pdfDir.isEmpty() ? dir.filePath(QStringLiteral("r.pdf"))
                                                     : QDir(pdfDir).filePath(QStringLiteral("%1-%2-%3.pdf").arg(b).arg(n).arg(mode));
                // The stream run's file stays until the floor has read its page content.
                const QString kept = pdfDir.isEmpty() && mode == QLatin1String("stream")
                                         ? dir.filePath(QStringLiteral("stream.pdf")) : pdf;
                const Run r = measure(url, mode, kept, pdfDir.isEmpty() && mode != QLatin1String("stream"));
                if (mode == QLatin1String("stream"))
                    streamPdf = kept;
                if (!r.ok) {
                    out << b << " " << n << " " << mode << " failed: " << r.error << "\n";
                    continue;
                }
                (mode == QLatin1String("stream") ? streamed
                 : mode == QLatin1String("held") ? heldRuns
                 : mode == QLatin1String("full") ? fullRuns
                 : mode == QLatin1String("lean") ? leanRuns
                                                 : queries)[n] = r;
                double load[3] = {0, 0, 0};
                getloadavg(load, 3);
                out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10  load %11\n")
                           .arg(b, -11).arg(n, 7).arg(mode, -7).arg(r.rows, 7).arg(r.pages, 6)
                           .arg(r.peakKb / 1024.0, 8, 'f', 0).arg(r.query, 8, 'f', 2)
                           .arg(r.layout, 13, 'f', 2)
                           .arg(r.pages > 0 ? 1000 * r.layout / r.pages : 0.0, 8, 'f', 1)
                           .arg(r.cpu, 8, 'f', 2).arg(load[0], 0, 'f', 2);
                out.flush();
            }
            if (b == QLatin1String("SQLite")) {
                for (const bool lean : {false, true}) {
                    QString err;
                    const Floor f = passoSqlite(url.mid(7), lean, &err);
                    if (lean && f.cpu >= 0 && streamed.count(n) && !streamPdf.isEmpty()) {
                        // The floor of the report to PDF: the pages' statement stepped through
                        // the C API plus its page content deflated at the writer's level.
                        QFile file(streamPdf);
                        QString why;
                        std::vector<std::string> pages;
                        if (file.open(QIODevice::ReadOnly))
                            pages = contentStreams(file.readAll(), &why);
                        else
                            why = file.errorString();
                        const Deflated z = pages.empty() ? Deflated{} : deflateLikeTheWriter(pages, writerLevel(), 2);
                        if (z.cpu < 0) {
                            out << "deflate floor failed: " << why << "\n";
                        } else {
                            const double floor = f.cpu + z.cpu;
                            out << QStringLiteral("%1 %2 floor   statement (C API) %3 cpu s + deflate %4 cpu s (%5 pages, %6 MB -> %7 MB, level %8) = %9 cpu s; stream / floor = %10\n")
                                       .arg(b, -11).arg(n, 7).arg(f.cpu, 0, 'f', 2).arg(z.cpu, 0, 'f', 2).arg(pages.size())
                                       .arg(z.in / 1e6, 0, 'f', 1).arg(z.out / 1e6, 0, 'f', 1).arg(writerLevel())
                                       .arg(floor, 0, 'f', 2).arg(streamed[n].cpu / floor, 0, 'f', 2);
                            summary << QStringLiteral("%1 %2 lines: report to PDF %3 cpu s, statement-and-deflate floor %4 cpu s (C API %5 + deflate %6): x%7")
                                           .arg(b).arg(n).arg(streamed[n].cpu, 0, 'f', 2).arg(floor, 0, 'f', 2)
                                           .arg(f.cpu, 0, 'f', 2).arg(z.cpu, 0, 'f', 2).arg(streamed[n].cpu / floor, 0, 'f', 2);
                        }
                    }
                    const QString name = lean ? QStringLiteral("C lean") : QStringLiteral("C");
                    auto& mine = lean ? leanRuns : queries;
                    if (f.cpu < 0) {
                        out << "passo_sqlite failed: " << err << "\n";
                    } else if (mine.count(n)) {
                        out << QStringLiteral("%1 %2 %3 %4 rows, %5 cpu s, %6 wall s; query stage / C = %7 cpu, %8 wall\n")
                                   .arg(b, -11).arg(n, 7).arg(name, -7).arg(f.rows).arg(f.cpu, 0, 'f', 2)
                                   .arg(f.wall, 0, 'f', 2).arg(mine[n].cpu / f.cpu, 0, 'f', 2)
                                   .arg(mine[n].query / f.wall, 0, 'f', 2);
                        summary << QStringLiteral("%1 %2 lines%3: query stage %4 cpu s, C API %5 cpu s: x%6")
                                       .arg(b).arg(n).arg(lean ? QStringLiteral(" (lean)") : QString())
                                       .arg(mine[n].cpu, 0, 'f', 2).arg(f.cpu, 0, 'f', 2)
                                       .arg(mine[n].cpu / f.cpu, 0, 'f', 2);
                    }
                }
            }
            if (queries.count(n) && leanRuns.count(n))
                summary << QStringLiteral("%1 %2 lines: statement with sums per row %3 cpu s, without %4 cpu s: x%5")
                               .arg(b).arg(n).arg(queries[n].cpu, 0, 'f', 2).arg(leanRuns[n].cpu, 0, 'f', 2)
                               .arg(leanRuns[n].cpu / queries[n].cpu, 0, 'f', 2);
            if (streamed.count(n) && fullRuns.count(n))
                summary << QStringLiteral("%1 %2 lines: report to PDF with the full statement %3 cpu s, with the pages' statement %4 cpu s: x%5")
                               .arg(b).arg(n).arg(fullRuns[n].cpu, 0, 'f', 2).arg(streamed[n].cpu, 0, 'f', 2)
                               .arg(streamed[n].cpu / fullRuns[n].cpu, 0, 'f', 2);
            if (pdfDir.isEmpty() && !streamPdf.isEmpty())
                QFile::remove(streamPdf);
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
    out << "\nquery: the full statement read row by row and dropped (lean: the pages' statement, without the sums per row); stream: the report "
           "to PDF with its rows streamed from the pages' statement (query s = time spent reading rows); full: the same from the full "
           "statement with its columns printed as totals; held: Q_Analitico opened whole first; cpu s of the report runs: the whole run.\n";
    return 0;
}
