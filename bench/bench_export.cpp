// The analytic report as a workbook: the module's writer against a bare
// libxlsxwriter loop writing the same cells (the floor), at two sizes.
//
//   bench_export [--lines 20000,200000] [--keep DIR] [--runs 2]
//
// The two alternate within one run of the bench, so both see the same load;
// the machine's load average (/proc/loadavg) is printed before and after
// each size.
// Each run is a process of its own (worker mode below): it reads Q_Analitico
// (all companies, 2026) from a SQLite demo database, then writes the sheet.
// Printed per run: rows, query seconds, writing seconds, and the memory the
// writing added on top of what the process held before it (peak resident set
// during the writing, from /proc/self/status after resetting the peak with
// /proc/self/clear_refs, minus the resident set before).
#include "bench_support.h"

#include <data/suite_session.h>
#include <platform/xlsx/workbook.h>
#include <reports/materia_prima/materia_prima_dados.h>
#include <reports/materia_prima/relatorio_planilha.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

using namespace korva;
using korva::bench::opcao;

namespace {


// Returns the number that follows a label in /proc/self/status, in kB, or -1 when the file can't
// be opened or no line begins with the label. The label is passed with its colon: for "VmRSS:" the
// line "VmRSS:   51200 kB" loses its first 6 characters, is trimmed to "51200 kB" and gives 51200.
long statusKb(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(int(qstrlen(campo))).trimmed().split(' ').front().toLong();
    return -1;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident set. When the
// file can't be opened nothing happens, and the peak still covers the reading of the query.
void reiniciarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The same cells as escreverPlanilhaAnalitica, straight into libxlsxwriter.
void piso(const sql::DataSet& ds, const QString& arquivo)
{
    // One sheet column: its heading, the dataset field it prints and how the value is written. A
    // null formato means that no format is created, so the cells get a null one.
    struct Col {
        const char* titulo;
        const char* campo;
        int tipo;   // 0 as it comes, 1 number with format, 2 date
        const char* formato;
    };
    // The order here is the order of the columns in the sheet. Each campo must be a field of ds,
    // since the row loop uses the index it finds without checking it.
    const Col cols[] = {
        {"Seção", "QUEBRA", 0, nullptr}, {"Data", "DATA", 2, "dd/mm/yyyy"}, {"Fornecedor", "CODIGO_FORNECEDOR", 0, nullptr},
        {"Nome do Fornecedor", "NOME_FORNECEDOR", 0, nullptr}, {"Município", "CIDADE_FORNECEDOR", 0, nullptr},
        {"UF", "UF_FORNECEDOR", 0, nullptr}, {"Rastr.", "RASTREADO", 0, nullptr}, {"Qtde", "QTDE_NOTA", 1, "#,##0;-#,##0"},
        {"Peso", "PESO_NOTA", 1, "#,##0.000;-#,##0.000"}, {"Descrição", "DESCRICAO_PRODUTO", 0, nullptr},
        {"Preço", "VALOR_UNITARIO", 1, "#,##0.00;-#,##0.00"}, {"Prazo", "PRAZO_MEDIO", 1, "#,##0;-#,##0"},
        {"@ / Cab", "ARROBA_CABECA", 1, "#,##0.00;-#,##0.00"}, {"Valor", "VALOR_COMPRA_BRUTO", 1, "#,##0.00;-#,##0.00"},
        {"ICMS", "VALOR_ICMS", 1, "#,##0.00;-#,##0.00"}, {"Km", "KM_NEGOCIADO", 1, "#,##0;-#,##0"},
        {"Vlr Frete", "VALOR_FRETE", 1, "#,##0.00;-#,##0.00"}, {"Assessor", "ASSESSOR", 0, nullptr},
        {"Comissão", "COMISSAO", 1, "#,##0.00;-#,##0.00"}, {"Custo Total", "TOTAL", 1, "#,##0.00;-#,##0.00"},
        {"Cabeça", "VALOR_CABECA", 1, "#,##0.00;-#,##0.00"}, {"@", "VALOR_ARROBA", 1, "#,##0.00;-#,##0.00"},
        {"KG", "VALOR_KG", 1, "#,##0.00;-#,##0.00"},
    };
    const int n = int(std::size(cols));
    lxw_workbook_options o{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one begins, so rows must be written in ascending order: titles first, then the data from top
    // to bottom.
    o.constant_memory = LXW_TRUE;
    const QByteArray nome = QFile::encodeName(arquivo);
    lxw_workbook* wb = workbook_new_opt(nome.constData(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    std::vector<int> idx(static_cast<size_t>(n), 0);
    std::vector<lxw_format*> fmt(size_t(n), nullptr);
    // Field indexes and formats are settled once per column, which spares the row loop a lookup by
    // name for every cell.
    for (int c = 0; c < n; ++c) {
        idx[size_t(c)] = ds.fieldIndex(QString::fromLatin1(cols[c].campo));
        if (cols[c].formato) {
            fmt[size_t(c)] = workbook_add_format(wb);
            format_set_num_format(fmt[size_t(c)], cols[c].formato);
        }
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].titulo, nullptr);
    }
    for (int r = 0; r < ds.rowCount(); ++r) {
        const auto& linha = ds.row(r);
        for (int c = 0; c < n; ++c) {
            const QVariant& v = linha[size_t(idx[size_t(c)])];
            // A null leaves the cell empty; a zero is still written.
            if (v.isNull())
                continue;
            // Dates become Excel serial numbers, shown as dates by their format. In a column of
            // tipo 0 the value decides: a double is written as a number without format, anything
            // else, integers included, as its text.
            if (cols[c].tipo == 2)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                       xlsx::excelSerial(sql::DataSet::toDateTime(v)), fmt[size_t(c)]);
            else if (cols[c].tipo == 1 || v.metaType().id() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), fmt[size_t(c)]);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    worksheet_freeze_panes(ws, 1, 0);
    // Data row r sits in sheet row r + 1, so rowCount() is also the last row of the filter: 20000
    // records fill rows 1 to 20000 under the titles in row 0.
    worksheet_autofilter(ws, 0, 0, lxw_row_t(ds.rowCount()), lxw_col_t(n - 1));
    // Closing assembles the file on disk and frees the workbook with its sheet and formats, so it
    // belongs to the time measured.
    workbook_close(wb);
}

// The first three fields of /proc/loadavg: "0.52 0.40 0.31 1/234 5678" gives "0.52 0.40 0.31".
// Without the file it gives "?".
QString cargaDaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> campos = f.readAll().split(' ');
    return QString::fromLatin1(campos.mid(0, 3).join(' '));
}

int trabalhador(const QStringList& args)
{
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);
    data::SuiteSession sessao(opcao(args, QStringLiteral("--db")));
    materia_prima::MateriaPrimaDados dados(sessao.database());
    QElapsedTimer t;
    t.start();
    // Read before the memory baseline is taken, so the rows held count as memory the process
    // already had and not as the writer's.
    dados.abrirAnalitico(p);
    const double consulta = t.nsecsElapsed() / 1e9;
    const QString arquivo = opcao(args, QStringLiteral("--xlsx"));
    // The order matters: baseline, peak reset, writing, then the peak. With 150000 kB before and a
    // peak of 190000 kB the writing added 40000 kB.
    const long antes = statusKb("VmRSS:");
    reiniciarPico();
    t.restart();
    if (opcao(args, QStringLiteral("--mode")) == QLatin1String("floor")) {
        piso(dados.Q_Analitico, arquivo);
    } else {
        xlsx::Workbook planilha(arquivo);
        materia_prima::escreverPlanilhaAnalitica(planilha, dados.Q_Analitico);
        // save() stays inside the timed span, as workbook_close does in piso.
        planilha.save();
    }
    const double escrita = t.nsecsElapsed() / 1e9;
    const long pico = statusKb("VmHWM:");
    // The parent splits this line at its spaces and expects exactly four fields, so a change here
    // must be matched in main.
    std::printf("%d %.3f %.3f %ld\n", dados.Q_Analitico.rowCount(), consulta, escrita, pico - antes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--worker")))
        return trabalhador(args);

    // Removed with its databases and workbooks when main returns; with --keep the files go to the
    // given folder and stay.
    QTemporaryDir tmp;
    QString pasta = opcao(args, QStringLiteral("--keep"));
    if (pasta.isEmpty())
        pasta = tmp.path();
    QTextStream out(stdout);
    // Text that is not a number converts to 0, which still gives one run.
    const int execucoes = std::max(1, opcao(args, QStringLiteral("--runs"), QStringLiteral("2")).toInt());
    out << "Analytic workbook: module writer vs bare libxlsxwriter loop (SQLite demo data, best of " << execucoes
        << ")\n";
    out << "lines      rows   query s   writer s   floor s   ratio   writer +MB   floor +MB\n";
    QMap<int, long> extra;
    for (const QString& n : opcao(args, QStringLiteral("--lines"), QStringLiteral("20000,200000")).split(QLatin1Char(','))) {
        const QString base = QDir(pasta).filePath(QStringLiteral("demo-%1").arg(n));
        const QString url = QStringLiteral("sqlite:") + base;
        // The marker is created only after the generator has exited with 0, so a database left
        // half made is not taken for a finished one.
        if (!QFile::exists(base + QStringLiteral("/.done"))) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(KORVA_REPORT_EXE), {QStringLiteral("demo-db"), QStringLiteral("--db"), url,
                                                       QStringLiteral("--lines"), n, QStringLiteral("--seed"),
                                                       QStringLiteral("1")});
            p.waitForFinished(-1);
            if (p.exitCode() != 0)
                return 1;
            QFile(base + QStringLiteral("/.done")).open(QIODevice::WriteOnly);
        }
        // best[0] is the module's writer, best[1] the floor. Times start at 1e9 so that the first
        // run replaces them, and the smallest is kept; for memory the largest is kept. Runs of
        // 1.32 s with 40000 kB and 1.27 s with 41000 kB leave 1.27 s and 41000 kB.
        struct R {
            int rows = 0;
            double q = 1e9, w = 1e9;
            long kb = 0;
        } best[2];
        const QString cargaAntes = cargaDaMaquina();
        for (int rep = 0; rep < execucoes; ++rep) {
            for (int m = 0; m < 2; ++m) {
                QProcess p;
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--worker"), QStringLiteral("--db"), url, QStringLiteral("--mode"),
                         m == 0 ? QStringLiteral("korva") : QStringLiteral("floor"), QStringLiteral("--xlsx"),
                         QDir(pasta).filePath(QStringLiteral("out-%1.xlsx").arg(m))});
                p.waitForFinished(-1);
                const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
                // A worker that fails before printing leaves empty output, which splits into one
                // field and ends the bench with 1.
                if (f.size() != 4)
                    return 1;
                R& b = best[m];
                b.rows = f[0].toInt();
                b.q = std::min(b.q, f[1].toDouble());
                b.w = std::min(b.w, f[2].toDouble());
                b.kb = std::max(b.kb, f[3].trimmed().toLong());
            }
        }
        extra[n.toInt()] = best[0].kb;
        // The ratio is writer time over floor time: 3.0 s against 2.0 s prints 1.50.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(n, 6)
                   .arg(best[0].rows, 9)
                   .arg(best[0].q, 9, 'f', 2)
                   .arg(best[0].w, 10, 'f', 2)
                   .arg(best[1].w, 9, 'f', 2)
                   .arg(best[0].w / best[1].w, 7, 'f', 2)
                   .arg(best[0].kb / 1024.0, 12, 'f', 1)
                   .arg(best[1].kb / 1024.0, 11, 'f', 1);
        out << QStringLiteral("       load average (1, 5, 15 min): %1 before, %2 after\n").arg(cargaAntes, cargaDaMaquina());
        out.flush();
    }
    out.flush();
    return 0;
}
