// korva-report data: the raw-material report's data sets as JSON.
#include "command.h"
#include "report_options.h"

#include <reports/materia_prima/relatorio_sem_janela.h>

#include <platform/error/error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva::cli {
namespace {

int runData(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args, ReportOptions::valued(), {QStringLiteral("json")});
    const materia_prima::PedidoRelatorio pedido = ReportOptions::read(a);
    if (!a.has(QStringLiteral("json")))
        throw UsageError(QStringLiteral("falta a opção --json (o único formato de saída)"));
    // The rows go out as they are read (the analytic style streams them).
    materia_prima::escreverDadosRelatorioJson(pedido, [&out](const QByteArray& parte) { out << QString::fromUtf8(parte); });
    // Every byte written, the last buffer included; else truncated JSON would pass for a result.
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw FileError(QStringLiteral("não foi possível escrever o JSON na saída: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
    return 0;
}

const bool registered = registerCommand({QStringLiteral("data"), QStringLiteral("data ") + ReportOptions::usage() + QStringLiteral(" --json"),
                                         QStringLiteral("os conjuntos de dados do relatório Matéria-Prima em JSON"),
                                         runData});

} // namespace
} // namespace korva::cli
