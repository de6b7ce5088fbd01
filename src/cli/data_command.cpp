// korva-report data: the raw-material report's data sets as JSON.
#include "command.h"
#include "report_options.h"

#include <reports/materia_prima/relatorio_sem_janela.h>

#include <QJsonDocument>

namespace korva::cli {
namespace {

int runData(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args, ReportOptions::valued(), {QStringLiteral("json")});
    const materia_prima::PedidoRelatorio pedido = ReportOptions::read(a);
    if (!a.has(QStringLiteral("json")))
        throw UsageError(QStringLiteral("falta a opção --json (o único formato de saída)"));
    const QJsonObject saida = materia_prima::dadosRelatorioJson(pedido);
    out << QString::fromUtf8(QJsonDocument(saida).toJson(QJsonDocument::Indented));
    return 0;
}

const bool registered = registerCommand({QStringLiteral("data"), QStringLiteral("data ") + ReportOptions::usage() + QStringLiteral(" --json"),
                                         QStringLiteral("os conjuntos de dados do relatório Matéria-Prima em JSON"),
                                         runData});

} // namespace
} // namespace korva::cli
