#pragma once

#include "materia_prima_dados.h"
#include "relatorio_pdf.h"

#include <platform/error/error.h>

#include <QByteArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <QString>
#include <optional>

namespace korva::data { class SuiteSession; }

namespace korva::materia_prima {

// One run of the report without a window, as the headless commands ask for it.
struct PedidoRelatorio {
    QString url;                                      // the suite database (sqlite:DIR, URI or conninfo)
    EstiloRelatorio estilo = EstiloRelatorio::Sintetico;
    ParametrosRelatorio parametros;
    // The session's current company, whose logo the analytic header shows;
    // when not given, the report's company (none for "all companies").
    std::optional<double> empresaSessao;

    double empresaDaSessao() const { return empresaSessao.value_or(parametros.codigoEmpresa); }
};

// A company code that names no company.
class EmpresaInexistente : public korva::OptionError {
public:
    explicit EmpresaInexistente(double codigo);
};

// The session of a headless run: opens the suite at pedido.url
// (data::SuiteSession), refuses a company code other than 0 that names no
// company (EmpresaInexistente) and makes empresaDaSessao() the session's
// current company when it is above 0. Raises sql::SqlError.
std::unique_ptr<data::SuiteSession> abrirSessao(const PedidoRelatorio& pedido);

// The report to a PDF file on the session of abrirSessao, written by
// gerarRelatorioPdf(db, ...). Raises what those raise.
ResultadoPdf gerarRelatorioPdf(const PedidoRelatorio& pedido, const QString& arquivo, const OpcoesPdf& opcoes = {});

// The report's data sets as JSON, one key per data set: Q_Analitico for the
// analytic style; Q_Relatorio, Q_Abate, Q_Compras and
// Q_ResumoPorPrazoPagamento for the summary (the payment-term summary only
// when the period has data, on the ranges as the window shows them). Rows are
// objects keyed by the column names in capitals (paraJson). Raises
// sql::SqlError.
QJsonObject dadosRelatorioJson(const PedidoRelatorio& pedido);

// The same JSON, indented as QJsonDocument writes it, handed to `saida` piece
// by piece: the analytic rows are read from the query one at a time and
// written as they come, so memory does not grow with the number of rows (the
// summary's few rows are written whole).
void escreverDadosRelatorioJson(const PedidoRelatorio& pedido, const std::function<void(const QByteArray&)>& saida);

} // namespace korva::materia_prima
