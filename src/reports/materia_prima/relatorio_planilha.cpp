#include "relatorio_planilha.h"

#include "execucao_relatorio.h"
#include "materia_prima_dados.h"
#include "relatorio_sem_janela.h"

#include <data/suite_session.h>

#include <platform/sql/row_stream.h>
#include <platform/xlsx/workbook.h>

#include <QElapsedTimer>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace korva::materia_prima {

namespace {

// The layout's display formats in the spreadsheet's notation.
const char* const kInteiro = "#,##0;-#,##0";
const char* const kDuasCasas = "#,##0.00;-#,##0.00";
const char* const kTresCasas = "#,##0.000;-#,##0.000";
const char* const kData = "dd/mm/yyyy";

// One column of a sheet: caption, field, and how its cells are typed: a
// number format (numbers), kData (dates), or nullptr (as the field comes:
// numbers as numbers, anything else as text).
struct Coluna {
    const char* titulo;
    const char* campo;
    const char* formato;
    double largura;
};

// The analytic detail band, left to right (RB_Analitico's columns); the
// supplier's name, printed under the supplier's caption, gets its own.
const Coluna kAnalitico[] = {
    {"Seção", "QUEBRA", nullptr, 18},
    {"Data", "DATA", kData, 11},
    {"Fornecedor", "CODIGO_FORNECEDOR", nullptr, 11},
    {"Nome do Fornecedor", "NOME_FORNECEDOR", nullptr, 30},
    {"Município", "CIDADE_FORNECEDOR", nullptr, 20},
    {"UF", "UF_FORNECEDOR", nullptr, 5},
    {"Rastr.", "RASTREADO", nullptr, 7},
    {"Qtde", "QTDE_NOTA", kInteiro, 9},
    {"Peso", "PESO_NOTA", kTresCasas, 14},
    {"Descrição", "DESCRICAO_PRODUTO", nullptr, 22},
    {"Preço", "VALOR_UNITARIO", kDuasCasas, 12},
    {"Prazo", "PRAZO_MEDIO", kInteiro, 8},
    {"@ / Cab", "ARROBA_CABECA", kDuasCasas, 10},
    {"Valor", "VALOR_COMPRA_BRUTO", kDuasCasas, 15},
    {"ICMS", "VALOR_ICMS", kDuasCasas, 13},
    {"Km", "KM_NEGOCIADO", kInteiro, 8},
    {"Vlr Frete", "VALOR_FRETE", kDuasCasas, 12},
    {"Assessor", "ASSESSOR", nullptr, 22},
    {"Comissão", "COMISSAO", kDuasCasas, 12},
    {"Custo Total", "TOTAL", kDuasCasas, 15},
    {"Cabeça", "VALOR_CABECA", kDuasCasas, 12},
    {"@", "VALOR_ARROBA", kDuasCasas, 10},
    {"KG", "VALOR_KG", kDuasCasas, 9},
};

const Coluna kAbate[] = {
    {"Grupo", "DESCRICAO_GRUPO_ESPECIE", nullptr, 14},
    {"Sexo", "TIPO_SEXO", nullptr, 10},
    {"Espécie", "DESCRICAO_GENERO", nullptr, 18},
    {"Cabeças", "CABECAS", kInteiro, 10},
    {"Peso Vivo", "PESO_VIVO", kTresCasas, 14},
    {"Peso Morto", "PESO_MORTO", kTresCasas, 14},
    {"Quebra / Rend.", "QUEBRA_RENDIMENTO", kTresCasas, 14},
    {"Kg / Cabeça", "PESO_CABECA", kTresCasas, 12},
    {"@ / Cabeça", "ARROBA_CABECA", kDuasCasas, 11},
    {"Valor Compra", "VALOR_COMPRA_BRUTO", kDuasCasas, 15},
    {"Frete", "VALOR_FRETE", kDuasCasas, 13},
    {"Comissão", "COMISSAO", kDuasCasas, 13},
    {"Total", "VALOR_TOTAL", kDuasCasas, 15},
    {"Custo / Cab", "VALOR_CABECA", kDuasCasas, 12},
    {"Custo / @", "VALOR_ARROBA", kDuasCasas, 11},
    {"Custo / KG", "VALOR_PESO", kDuasCasas, 11},
};

const Coluna kCompras[] = {
    {"Código", "CODIGO_PRODUTO", nullptr, 9},
    {"Produto", "DESCRICAO_PRODUTO", nullptr, 30},
    {"Quantidade", "QTDE_NOTA", kInteiro, 12},
    {"Peso", "PESO_NOTA", kTresCasas, 14},
    {"Valor Total", "VALOR_NOTA", kDuasCasas, 16},
};

const Coluna kResumo[] = {
    {"Prazo Pagamento", "DESCRICAO", nullptr, 30},
    {"Abate", "VALOR_ABATE", kDuasCasas, 16},
    {"Abate %", "PERCENTUAL_ABATE", kInteiro, 9},
    {"Compra", "VALOR_COMPRA", kDuasCasas, 16},
    {"Compra %", "PERCENTUAL_COMPRA", kInteiro, 10},
    {"Total", "VALOR_RESUMO", kDuasCasas, 16},
    {"Total %", "PERCENTUAL_RESUMO", kInteiro, 9},
};

// The rows of a sheet, one at a time: from a data set in memory or from a
// statement stepped through (sql::RowStream).
class Linhas {
public:
    virtual ~Linhas() = default;
    virtual int indice(const QString& campo) const = 0;   // -1 when absent
    virtual bool proxima(std::vector<QVariant>& linha) = 0;
};

class LinhasDoDataSet : public Linhas {
public:
    explicit LinhasDoDataSet(const sql::DataSet& dados) : dados_(dados) {}
    int indice(const QString& campo) const override { return dados_.fieldIndex(campo); }
    bool proxima(std::vector<QVariant>& linha) override
    {
        if (atual_ >= dados_.rowCount())
            return false;
        linha = dados_.row(atual_++);
        return true;
    }

private:
    const sql::DataSet& dados_;
    int atual_ = 0;
};

class LinhasDoFluxo : public Linhas {
public:
    explicit LinhasDoFluxo(sql::RowStream& fluxo) : fluxo_(fluxo) {}
    int indice(const QString& campo) const override
    {
        const int i = fluxo_.indexOf(campo);
        if (i < 0)
            throw std::logic_error("a consulta não traz o campo " + campo.toStdString());
        return i;
    }
    bool proxima(std::vector<QVariant>& linha) override { return fluxo_.next(linha); }

private:
    sql::RowStream& fluxo_;
};

template <size_t N>
int escreverTabela(xlsx::Worksheet& folha, Linhas& dados, const Coluna (&colunas)[N])
{
    int indices[N];
    for (size_t c = 0; c < N; ++c) {
        indices[c] = dados.indice(QString::fromUtf8(colunas[c].campo));   // a missing field is an error
        folha.setColumnWidth(int(c), colunas[c].largura);
        folha.writeText(0, int(c), QString::fromUtf8(colunas[c].titulo));
    }
    int r = 0;
    std::vector<QVariant> linha;
    while (dados.proxima(linha)) {
        for (size_t c = 0; c < N; ++c) {
            const QVariant& v = linha[size_t(indices[c])];
            if (!v.isValid() || v.isNull())
                continue;   // an empty cell
            const char* formato = colunas[c].formato;
            if (formato == kData) {
                const QDateTime dt = sql::DataSet::toDateTime(v);
                if (dt.isValid())
                    folha.writeDateTime(r + 1, int(c), dt, QString::fromLatin1(kData));
                else
                    folha.writeText(r + 1, int(c), v.toString());
            } else if (formato || v.metaType().id() == QMetaType::Double) {
                folha.writeNumber(r + 1, int(c), sql::DataSet::toNumber(v),
                                  formato ? QString::fromLatin1(formato) : QString());
            } else {
                folha.writeText(r + 1, int(c), sql::DataSet::toText(v));
            }
        }
        ++r;
    }
    folha.freezeRows(1);
    folha.autofilter(0, 0, r, int(N) - 1);
    return r;
}

template <size_t N>
int escreverTabela(xlsx::Worksheet& folha, const sql::DataSet& dados, const Coluna (&colunas)[N])
{
    LinhasDoDataSet linhas(dados);
    return escreverTabela(folha, linhas, colunas);
}

} // namespace

int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, const sql::DataSet& Q_Analitico)
{
    return escreverTabela(planilha.addWorksheet(kPlanilhaRelatorio()), Q_Analitico, kAnalitico);
}

int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, sql::RowStream& Q_Analitico)
{
    LinhasDoFluxo linhas(Q_Analitico);
    return escreverTabela(planilha.addWorksheet(kPlanilhaRelatorio()), linhas, kAnalitico);
}

int escreverPlanilhaSintetica(xlsx::Workbook& planilha, const sql::DataSet& Q_Abate, const sql::DataSet& Q_Compras,
                              const sql::DataSet& Q_ResumoPorPrazoPagamento)
{
    int linhas = escreverTabela(planilha.addWorksheet(kPlanilhaAbate()), Q_Abate, kAbate);
    linhas += escreverTabela(planilha.addWorksheet(kPlanilhaCompras()), Q_Compras, kCompras);
    xlsx::Worksheet& resumo = planilha.addWorksheet(kPlanilhaResumo());
    const int faixas = escreverTabela(resumo, Q_ResumoPorPrazoPagamento, kResumo);
    linhas += faixas;
    if (faixas > 0) {
        xlsx::ColumnChart grafico;
        grafico.title = QStringLiteral("Distribuição por Prazo de Pagamento");
        grafico.xAxisTitle = QStringLiteral("Prazo de pagamento");
        grafico.yAxisTitle = QStringLiteral("Valor");
        grafico.valueFormat = QString::fromLatin1(kDuasCasas);
        grafico.series = {
            xlsx::ChartSeries{QStringLiteral("Abate"), kPlanilhaResumo(), 1, faixas, 0, 1},
            xlsx::ChartSeries{QStringLiteral("Compra"), kPlanilhaResumo(), 1, faixas, 0, 3},
        };
        planilha.insertColumnChart(resumo, faixas + 3, 0, grafico);
    }
    return linhas;
}

ResultadoPlanilha gerarRelatorioPlanilha(const PedidoRelatorio& pedido, const QString& arquivo)
{
    const auto sessao = abrirSessao(pedido);
    return gerarRelatorioPlanilha(sessao->database(), pedido.estilo, pedido.parametros, arquivo);
}

ResultadoPlanilha gerarRelatorioPlanilha(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                                         const QString& arquivo)
{
    ResultadoPlanilha r;
    QElapsedTimer relogio;
    relogio.start();
    ExecucaoRelatorio execucao(db, estilo, p);
    execucao.abrirExigindoDados();
    // The analytic lines go from the statement to the sheet one at a time.
    std::unique_ptr<sql::RowStream> linhasAnaliticas;
    if (estilo == EstiloRelatorio::Analitico)
        linhasAnaliticas = execucao.abrirLinhasAnaliticas();
    r.segundosConsulta = relogio.nsecsElapsed() / 1e9;
    relogio.restart();
    xlsx::Workbook planilha(arquivo);
    const MateriaPrimaDados& dados = execucao.dados();
    r.linhas = linhasAnaliticas
        ? escreverPlanilhaAnalitica(planilha, *linhasAnaliticas)
        : escreverPlanilhaSintetica(planilha, dados.Q_Abate, dados.Q_Compras, dados.Q_ResumoPorPrazoPagamento);
    planilha.save();
    r.segundosPlanilha = relogio.nsecsElapsed() / 1e9;
    return r;
}

} // namespace korva::materia_prima
