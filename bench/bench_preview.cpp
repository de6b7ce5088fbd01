// The preview of the analytic report as the report window shows it (its run,
// the lines streamed into the pages): how long after the click the first
// page shows, against the time the statement takes to give its first row,
// and the process's peak memory (--grab: with every page made).
//
//   bench_preview [--lines 200000] [--db URL] [--keep DIR] [--grab FILE.png] [--totals report|statement] [--read-rounds R]
//                 [--print FILE.pdf]
//
// --totals statement runs the report as it was before its totals were added up
// by the layout: the full statement (sums and averages on every row) and its
// columns printed in the footers; the first row measured is then that
// statement's. The default, report, is what the window runs.
// Without --db a SQLite demo database of N lines is made first
// (`korva-report demo-db --lines N --seed 1`). The report covers every
// company and the whole of 2026. The preview runs on the offscreen platform;
// once page 1 shows, Esc closes it, which also measures how fast a long
// generation stops. With --grab the window is left to finish generating and
// saved as a PNG first (the picture of a generated report). The click's
// statements are followed as the window follows them (the wait's dialog).
// --read-rounds R first reads every line R times through a RowStream with
// and without a follower on the connection (what following costs per row).
// --print FILE.pdf lets the preview make every page, then prints them to the
// file as Imprime in the preview does (print to a file, the wait dialog
// following the pages), and then writes the same report with
// `korva-report render`'s own function: the CPU of each, their ratio, and the
// longest time the events waited while the preview printed.
#include "bench_support.h"

#include <data/suite_session.h>
#include <forms/espera_consulta.h>
#include <forms/tf_preview.h>
#include <platform/report/page_viewer.h>
#include <platform/sql/row_stream.h>
#include <platform/sql/wait_follower.h>
#include <reports/materia_prima/execucao_relatorio.h>
#include <reports/materia_prima/relatorio_pdf.h>
#include <platform/report/report_output.h>

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <forms/tnumedit.h>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace korva;
using korva::bench::opcao;

namespace {

// Lets events through as the window's follower does before its dialog shows.
class SegueSemDialogo : public sql::WaitFollower {
public:
    bool waiting(qint64) override
    {
        ++chamadas;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    long chamadas = 0;
};

// The print dialog answered: to a PDF file.
class ImprimeEmArquivo : public report::PrintDialogPresenter {
public:
    explicit ImprimeEmArquivo(QString arquivo) : arquivo_(std::move(arquivo)) {}
    bool exec(QPrinter& printer, int, bool, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(arquivo_);
        return true;
    }

private:
    QString arquivo_;
};

double cpuSegundos()
{
    struct rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_utime.tv_sec + uso.ru_utime.tv_usec / 1e6 + uso.ru_stime.tv_sec + uso.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = bench::argumentosDoPrograma(argc, argv);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTextStream out(stdout);

    const int linhas = opcao(args, QStringLiteral("--lines"), QStringLiteral("200000")).toInt();
    const QString grab = opcao(args, QStringLiteral("--grab"));
    const QString imprimir = opcao(args, QStringLiteral("--print"));
    QString url = opcao(args, QStringLiteral("--db"));
    QTemporaryDir tmp;
    if (url.isEmpty()) {
        QString pasta = opcao(args, QStringLiteral("--keep"));
        if (pasta.isEmpty())
            pasta = tmp.path();
        pasta = QDir(pasta).filePath(QStringLiteral("demo-%1").arg(linhas));
        url = QStringLiteral("sqlite:") + pasta;
        if (!QDir(pasta).exists(QStringLiteral("korva.sqlite")) && !QFileInfo::exists(pasta + QStringLiteral("/.done"))) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(KORVA_REPORT_EXE),
                    {QStringLiteral("demo-db"), QStringLiteral("--db"), url, QStringLiteral("--lines"),
                     QString::number(linhas), QStringLiteral("--seed"), QStringLiteral("1")});
            p.waitForFinished(-1);
            if (p.exitCode() != 0) {
                std::fprintf(stderr, "demo-db failed\n");
                return 1;
            }
            QFile(pasta + QStringLiteral("/.done")).open(QIODevice::WriteOnly);
        }
    }

    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);

    data::SuiteSession sessao(url);
    const bool daInstrucao = opcao(args, QStringLiteral("--totals"), QStringLiteral("report")) == QLatin1String("statement");
    const auto totais = daInstrucao ? materia_prima::TotaisAnaliticos::DaInstrucao : materia_prima::TotaisAnaliticos::DoRelatorio;

    const int rodadas = opcao(args, QStringLiteral("--read-rounds"), QStringLiteral("0")).toInt();
    for (int r = 0; r < rodadas; ++r) {
        for (const bool seguido : {false, true}) {
            SegueSemDialogo segue;
            std::unique_ptr<sql::FollowedWaits> seguidas;
            if (seguido)
                seguidas = std::make_unique<sql::FollowedWaits>(sessao.database(), segue);
            materia_prima::ExecucaoRelatorio so(sessao.database(), materia_prima::EstiloRelatorio::Analitico, p);
            so.abrir();
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuSegundos();
            std::unique_ptr<sql::RowStream> fluxo = so.abrirLinhasAnaliticas();
            const double primeira = t.nsecsElapsed() / 1e9;
            const double cpuPrimeira = cpuSegundos() - cpu0;
            std::vector<QVariant> linha;
            long long n = 0;
            while (fluxo->next(linha))
                ++n;
            out << QStringLiteral("  read %1 %2 rows: first row %3 s (CPU %4), all %5 s (CPU %6), follower calls %7\n")
                       .arg(seguido ? QStringLiteral("followed  ") : QStringLiteral("unfollowed"))
                       .arg(n)
                       .arg(primeira, 0, 'f', 3)
                       .arg(cpuPrimeira, 0, 'f', 3)
                       .arg(t.nsecsElapsed() / 1e9, 0, 'f', 3)
                       .arg(cpuSegundos() - cpu0, 0, 'f', 3)
                       .arg(segue.chamadas);
            out.flush();
        }
    }

    // The statement the preview reads, alone: how long until its first row arrives.
    double primeiraLinha = -1, cpuPrimeiraLinha = -1;
    {
        const double cpu0 = cpuSegundos();
        QElapsedTimer t;
        t.start();
        materia_prima::ExecucaoRelatorio so(sessao.database(), materia_prima::EstiloRelatorio::Analitico, p);
        so.abrir();
        materia_prima::MateriaPrimaDados dados(sessao.database());
        std::unique_ptr<sql::RowStream> linhasDoFluxo;
        if (daInstrucao) {
            linhasDoFluxo = so.abrirLinhasAnaliticas();
        } else {
            linhasDoFluxo = std::make_unique<sql::RowStream>(dados.consultaAnaliticoPaginas(p));
            linhasDoFluxo->open();
        }
        std::vector<QVariant> linha;
        linhasDoFluxo->next(linha);
        primeiraLinha = t.nsecsElapsed() / 1e9;
        cpuPrimeiraLinha = cpuSegundos() - cpu0;
    }

    // The click on "Visualiza", as the report window runs it: the lines
    // stream from their statement into the pages as they are laid out.
    QElapsedTimer clique;
    clique.start();
    const double cpuClique = cpuSegundos();
    double cpuPrimeiraPagina = -1;
    materia_prima::ExecucaoRelatorio::Opcoes opcoes;
    opcoes.totaisAnaliticos = totais;
    forms::TF_Preview w;
    forms::EsperaConsulta espera(&w);
    sql::FollowedWaits seguidas(sessao.database(), espera);
    materia_prima::ExecucaoRelatorio execucao(sessao.database(), materia_prima::EstiloRelatorio::Analitico, p,
                                              std::move(opcoes));
    execucao.abrir();
    const double dadosLidos = clique.nsecsElapsed() / 1e9;   // header captions and logo

    w.resize(1280, 960);
    double primeiraPagina = -1, parada = -1;
    int paginasAoFechar = 0;
    QElapsedTimer desdeEsc;
    QObject::connect(w.ppViewer1, &report::PageViewer::pageChanged, &w, [&](int pagina) {
        if (pagina != 1 || primeiraPagina >= 0)
            return;
        primeiraPagina = clique.nsecsElapsed() / 1e9;
        cpuPrimeiraPagina = cpuSegundos() - cpuClique;
        if (grab.isEmpty() && imprimir.isEmpty()) {
            // Close at once: Esc in the middle of the generation.
            QTimer::singleShot(0, &w, [&] {
                paginasAoFechar = w.ppViewer1->pageCount();
                desdeEsc.start();
                QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
            });
        }
    });
    double cpuImpressao = -1, segundosImpressao = -1, maiorPausa = 0;
    int paginasImpressas = 0;
    if (!imprimir.isEmpty())
        w.ppViewer1->setPrintDialogPresenter(std::make_shared<ImprimeEmArquivo>(imprimir));
    if (!grab.isEmpty() || !imprimir.isEmpty()) {
        auto* espera = new QTimer(&w);
        espera->setInterval(20);
        QObject::connect(espera, &QTimer::timeout, &w, [&] {
            if (!w.Executed)
                return;
            espera->stop();
            QApplication::processEvents();
            if (!grab.isEmpty())
                w.grab().save(grab);
            if (!imprimir.isEmpty()) {
                // How long the events wait while the pages are printed.
                QElapsedTimer pausa;
                pausa.start();
                QTimer tique;
                tique.setInterval(5);
                QObject::connect(&tique, &QTimer::timeout, [&] {
                    maiorPausa = std::max(maiorPausa, pausa.nsecsElapsed() / 1e9);
                    pausa.restart();
                });
                tique.start();
                QElapsedTimer t;
                t.start();
                const double cpu0 = cpuSegundos();
                w.B_Imprime->click();
                cpuImpressao = cpuSegundos() - cpu0;
                segundosImpressao = t.nsecsElapsed() / 1e9;
                paginasImpressas = w.ppViewer1->pageCount();
            }
            paginasAoFechar = w.ppViewer1->pageCount();
            desdeEsc.start();
            w.close();
        });
        espera->start();
    }
    w.setEspera(&espera);
    execucao.relatorio();
    w.Execute([&execucao](report::PageRenderer& destino) { return execucao.renderizar(destino); });
    parada = desdeEsc.isValid() ? desdeEsc.nsecsElapsed() / 1e9 : -1;

    double cpuRender = -1, segundosRender = -1;
    int paginasRender = 0;
    if (!imprimir.isEmpty() && cpuImpressao >= 0) {
        const QString arquivo = imprimir + QStringLiteral(".render.pdf");
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSegundos();
        materia_prima::OpcoesPdf o;
        o.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
        paginasRender = materia_prima::gerarRelatorioPdf(sessao.database(), materia_prima::EstiloRelatorio::Analitico,
                                                          p, arquivo, o)
                            .paginas;
        cpuRender = cpuSegundos() - cpu0;
        segundosRender = t.nsecsElapsed() / 1e9;
    }

    struct rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    double carga[3] = {0, 0, 0};
    getloadavg(carga, 3);
    out << "Preview of the analytic report, " << linhas << " demo lines, "
        << (url.startsWith(QLatin1String("sqlite:")) ? "SQLite" : "PostgreSQL") << ", pages streamed, totals "
        << (daInstrucao ? "from the statement's columns" : "added up by the report") << "\n";
    out << QStringLiteral("  load average                   %1 %2 %3\n").arg(carga[0], 0, 'f', 2).arg(carga[1], 0, 'f', 2).arg(carga[2], 0, 'f', 2);
    out << QStringLiteral("  statement to its first row     %1 s (%2 CPU s)\n").arg(primeiraLinha, 0, 'f', 3).arg(cpuPrimeiraLinha, 0, 'f', 3);
    out << QStringLiteral("  header read after the click    %1 s\n").arg(dadosLidos, 0, 'f', 3);
    out << QStringLiteral("  click to first page shown      %1 s (%2x the first row)\n")
               .arg(primeiraPagina, 0, 'f', 3)
               .arg(primeiraPagina / primeiraLinha, 0, 'f', 2);
    out << QStringLiteral("  CPU from the click to page 1   %1 s (%2x the first row's)\n")
               .arg(cpuPrimeiraPagina, 0, 'f', 3)
               .arg(cpuPrimeiraPagina / cpuPrimeiraLinha, 0, 'f', 2);
    out << QStringLiteral("  pages made when closed         %1\n").arg(paginasAoFechar);
    out << QStringLiteral("  Esc to window gone             %1 s\n").arg(parada, 0, 'f', 3);
    out << QStringLiteral("  peak memory                    %1 MB\n").arg(uso.ru_maxrss / 1024.0, 0, 'f', 1);
    out << QStringLiteral("  CPU                            %1 s user, %2 s system\n")
               .arg(uso.ru_utime.tv_sec + uso.ru_utime.tv_usec / 1e6, 0, 'f', 2)
               .arg(uso.ru_stime.tv_sec + uso.ru_stime.tv_usec / 1e6, 0, 'f', 2);
    if (!grab.isEmpty())
        out << "  screenshot                     " << grab << "\n";
    if (cpuImpressao >= 0) {
        out << QStringLiteral("  print from the preview         %1 pages, %2 s, %3 CPU s; events waited at most %4 s\n")
                   .arg(paginasImpressas)
                   .arg(segundosImpressao, 0, 'f', 2)
                   .arg(cpuImpressao, 0, 'f', 2)
                   .arg(maiorPausa, 0, 'f', 3);
        out << QStringLiteral("  render of the same report      %1 pages, %2 s, %3 CPU s\n")
                   .arg(paginasRender)
                   .arg(segundosRender, 0, 'f', 2)
                   .arg(cpuRender, 0, 'f', 2);
        out << QStringLiteral("  print CPU / render CPU         %1\n").arg(cpuImpressao / cpuRender, 0, 'f', 2);
    }
    return primeiraPagina >= 0 ? 0 : 1;
}
