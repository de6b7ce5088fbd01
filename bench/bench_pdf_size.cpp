// One report of a demo database written to PDF by our writer or by cairo's PDF
// surface (the reference), the same pages either way; prints "pages cpu_s bytes"
// (processor time of the whole run, user + system).
//
//   bench_pdf_size --db URL --style analytic|summary --renderer ours|cairo --pdf FILE
//
// The database comes from `korva-report demo-db --lines N --seed 1`; the report
// covers every company and the whole of 2026, as `bench_render` does. Run it
// once per renderer and compare the sizes (bench/README.md, "PDF size").
// KORVA_PDF_COMPRESSION=L sets our writer's zlib level.
#include "bench_support.h"

#include <data/suite_session.h>
#include <platform/report/pdf_renderer.h>
#include <reports/materia_prima/execucao_relatorio.h>

#include <support/cairo_pdf_renderer.h>

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace korva;
using korva::bench::opcao;

int main(int argc, char** argv)
{
    const QStringList args = bench::argumentosDoPrograma(argc, argv);
    QGuiApplication app(argc, argv);
    const QString url = opcao(args, QStringLiteral("--db"));
    const QString pdf = opcao(args, QStringLiteral("--pdf"));
    const bool cairo = opcao(args, QStringLiteral("--renderer"), QStringLiteral("ours")) == QLatin1String("cairo");
    const bool sintetico = opcao(args, QStringLiteral("--style")) == QLatin1String("summary");
    if (url.isEmpty() || pdf.isEmpty()) {
        std::fprintf(stderr, "usage: bench_pdf_size --db URL --style analytic|summary --renderer ours|cairo --pdf FILE\n");
        return 2;
    }
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = 0;
    p.dataInicial = QDate(2026, 1, 1);
    p.dataFinal = QDate(2026, 12, 31);
    int paginas = 0;
    {
        data::SuiteSession sessao(url);
        materia_prima::ExecucaoRelatorio execucao(
            sessao.database(), sintetico ? materia_prima::EstiloRelatorio::Sintetico : materia_prima::EstiloRelatorio::Analitico, p);
        execucao.abrirExigindoDados();
        std::unique_ptr<report::PageRenderer> destino;
        if (cairo)
            destino = std::make_unique<report::CairoPdfRenderer>(pdf);
        else {
            auto nosso = std::make_unique<report::PdfRenderer>(pdf);
            if (qEnvironmentVariableIsSet("KORVA_PDF_COMPRESSION"))
                nosso->setCompression(qEnvironmentVariableIntValue("KORVA_PDF_COMPRESSION"));
            destino = std::move(nosso);
        }
        paginas = execucao.renderizar(*destino);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double cpu = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    std::printf("%d %.3f %lld\n", paginas, cpu, (long long)QFileInfo(pdf).size());
    return 0;
}
