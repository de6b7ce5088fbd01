#include "relatorio_planilha.h"

#include "estilo_relatorio.h"
#include "execucao_relatorio.h"
#include "materia_prima_dados.h"
#include "rb_analitico.h"
#include "rb_relatorio.h"
#include "relatorio_sem_janela.h"

#include <data/suite_session.h>

#include <platform/sql/row_stream.h>
#include <platform/xlsx/workbook.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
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
    // Not printed: the weight the report's cost per arroba and per kg divide by.
    {"Peso Bruto", "PESO_BRUTO", kTresCasas, 14},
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

// How a total row shows a column.
enum class Figura {
    Nenhuma,
    Soma,              // the sum of the rows shown
    MediaDasLinhas,    // that sum over the number of rows shown, an empty cell counting as 0
    CustoPorCabeca,    // (value + freight + commission) / heads, 2 decimals, 0 without heads
    CustoPorArroba,    // the same over the weight in arrobas (kg / 15)
    CustoPorKg,        // the same over the weight in kg
    ArrobasPorCabeca,  // weight / heads / 15 of a section of slaughter lines; 0 for one of purchases
};

struct TotalColuna {
    const char* campo;
    Figura secao;   // in each section's total row
    Figura geral;   // in the grand total row
};

// The totals of a sheet as the printed report has them, written below the
// table as formulas over its rows: SUBTOTAL, so that a row the autofilter
// hides leaves them (and the averages made from them) as the report would
// be without it. The rows of a section follow each other (the report's
// order); the averages per head, arroba and kg weigh the sums of the same
// total row, as the report does, rather than averaging the rows' figures.
struct Totais {
    const char* campoSecao;    // a section per run of equal values; nullptr: the grand total alone
    const char* rotuloGeral;   // caption of the grand total row
    const char* custo[3];      // the parts of the cost the averages divide
    const char* cabecas;
    const char* peso;
    std::span<const TotalColuna> colunas;
    const char* campoTipo = nullptr;   // "A" on a slaughter line (ArrobasPorCabeca)
};

constexpr TotalColuna kTotaisAnaliticoColunas[] = {
    {"QTDE_NOTA", Figura::Soma, Figura::Soma},
    {"PESO_NOTA", Figura::Soma, Figura::Soma},
    {"PRAZO_MEDIO", Figura::MediaDasLinhas, Figura::MediaDasLinhas},
    {"ARROBA_CABECA", Figura::ArrobasPorCabeca, Figura::Nenhuma},
    {"VALOR_COMPRA_BRUTO", Figura::Soma, Figura::Soma},
    {"VALOR_ICMS", Figura::Soma, Figura::Soma},
    {"VALOR_FRETE", Figura::Soma, Figura::Soma},
    {"COMISSAO", Figura::Soma, Figura::Soma},
    {"TOTAL", Figura::Soma, Figura::Soma},
    {"VALOR_CABECA", Figura::CustoPorCabeca, Figura::CustoPorCabeca},
    {"VALOR_ARROBA", Figura::CustoPorArroba, Figura::CustoPorArroba},
    {"VALOR_KG", Figura::CustoPorKg, Figura::CustoPorKg},
};
constexpr Totais kTotaisAnalitico = {"QUEBRA", "Total", {"VALOR_COMPRA_BRUTO", "VALOR_FRETE", "COMISSAO"},
                                     "QTDE_NOTA", "PESO_NOTA", kTotaisAnaliticoColunas, "TIPO"};

constexpr TotalColuna kTotaisAbateColunas[] = {
    {"CABECAS", Figura::Soma, Figura::Soma},
    {"PESO_VIVO", Figura::Soma, Figura::Soma},
    {"PESO_MORTO", Figura::Soma, Figura::Soma},
    {"VALOR_COMPRA_BRUTO", Figura::Soma, Figura::Soma},
    {"VALOR_FRETE", Figura::Soma, Figura::Soma},
    {"COMISSAO", Figura::Soma, Figura::Soma},
    {"VALOR_TOTAL", Figura::Soma, Figura::Soma},
    {"VALOR_CABECA", Figura::Nenhuma, Figura::CustoPorCabeca},
    {"VALOR_ARROBA", Figura::Nenhuma, Figura::CustoPorArroba},
    {"VALOR_PESO", Figura::Nenhuma, Figura::CustoPorKg},
    {"PESO_BRUTO", Figura::Soma, Figura::Soma},
};
constexpr Totais kTotaisAbate = {"TIPO_SEXO", "Bovinos", {"VALOR_COMPRA_BRUTO", "VALOR_FRETE", "COMISSAO"},
                                 "CABECAS", "PESO_BRUTO", kTotaisAbateColunas};

constexpr TotalColuna kTotaisComprasColunas[] = {
    {"QTDE_NOTA", Figura::Nenhuma, Figura::Soma},
    {"PESO_NOTA", Figura::Nenhuma, Figura::Soma},
    {"VALOR_NOTA", Figura::Nenhuma, Figura::Soma},
};
constexpr Totais kTotaisCompras = {nullptr, "Total", {}, nullptr, nullptr, kTotaisComprasColunas};

constexpr TotalColuna kTotaisResumoColunas[] = {
    {"VALOR_ABATE", Figura::Nenhuma, Figura::Soma},       {"PERCENTUAL_ABATE", Figura::Nenhuma, Figura::Soma},
    {"VALOR_COMPRA", Figura::Nenhuma, Figura::Soma},      {"PERCENTUAL_COMPRA", Figura::Nenhuma, Figura::Soma},
    {"VALOR_RESUMO", Figura::Nenhuma, Figura::Soma},      {"PERCENTUAL_RESUMO", Figura::Nenhuma, Figura::Soma},
};
constexpr Totais kTotaisResumo = {nullptr, "Total", {}, nullptr, nullptr, kTotaisResumoColunas};

// The rows of one section (or of the whole table) and the sums of the
// numbers written in them, column by column.
struct Trecho {
    QString rotulo;
    int primeira = 0, ultima = 0;   // sheet rows, from 0
    std::vector<double> somas;
    int linhas = 0;
    bool abate = false;   // holds slaughter lines
};

double arredondar2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Writes the total row of `trecho` at `linha`.
template <size_t N>
void escreverTotal(xlsx::Worksheet& folha, int linha, const Trecho& trecho, bool geral, const Totais& totais,
                   const Coluna (&colunas)[N], int colunaRotulo)
{
    const auto coluna = [&](const char* campo) {
        for (size_t c = 0; c < N; ++c)
            if (qstrcmp(colunas[c].campo, campo) == 0)
                return int(c);
        throw std::logic_error(std::string("a planilha não tem a coluna ") + campo);
    };
    const auto intervalo = [&](int c) {
        return xlsx::cellName(trecho.primeira, c) + QLatin1Char(':') + xlsx::cellName(trecho.ultima, c);
    };
    folha.writeText(linha, colunaRotulo, trecho.rotulo, true);
    for (const TotalColuna& t : totais.colunas) {
        const Figura figura = geral ? t.geral : t.secao;
        if (figura == Figura::Nenhuma)
            continue;
        const int c = coluna(t.campo);
        const QString formato = QString::fromLatin1(colunas[c].formato);
        const double soma = trecho.somas[size_t(c)];
        if (figura == Figura::Soma) {
            folha.writeFormula(linha, c, QStringLiteral("SUBTOTAL(109,%1)").arg(intervalo(c)), soma, formato, true);
        } else if (figura == Figura::ArrobasPorCabeca) {
            if (!trecho.abate) {
                folha.writeNumber(linha, c, 0.0, formato, true);   // purchases have no heads to weigh
                continue;
            }
            const int cCabecas = coluna(totais.cabecas), cPeso = coluna(totais.peso);
            const QString cabecas = xlsx::cellName(linha, cCabecas);
            const double somaCabecas = trecho.somas[size_t(cCabecas)];
            folha.writeFormula(linha, c,
                               QStringLiteral("IF(%1=0,0,%2/%1/15)").arg(cabecas, xlsx::cellName(linha, cPeso)),
                               somaCabecas == 0 ? 0.0 : trecho.somas[size_t(cPeso)] / somaCabecas / 15.0, formato, true);
        } else if (figura == Figura::MediaDasLinhas) {
            // SUBTOTAL(101) would leave empty cells out: count the rows by
            // their caption column, which no row leaves empty.
            const QString linhas = QStringLiteral("SUBTOTAL(103,%1)").arg(intervalo(colunaRotulo));
            folha.writeFormula(linha, c,
                               QStringLiteral("IF(%1=0,0,SUBTOTAL(109,%2)/%1)").arg(linhas, intervalo(c)),
                               trecho.linhas == 0 ? 0.0 : soma / trecho.linhas, formato, true);
        } else {
            QStringList partes;
            double custo = 0;
            for (const char* parte : totais.custo) {
                partes << xlsx::cellName(linha, coluna(parte));
                custo += trecho.somas[size_t(coluna(parte))];
            }
            const bool porCabeca = figura == Figura::CustoPorCabeca;
            const int cDivisor = coluna(porCabeca ? totais.cabecas : totais.peso);
            const QString divisor = xlsx::cellName(linha, cDivisor);
            const double valorDivisor = trecho.somas[size_t(cDivisor)];
            const QString emUnidades = figura == Figura::CustoPorArroba ? QStringLiteral("(%1/15)").arg(divisor) : divisor;
            const double unidades = figura == Figura::CustoPorArroba ? valorDivisor / 15.0 : valorDivisor;
            folha.writeFormula(linha, c,
                               QStringLiteral("IF(%1=0,0,ROUND((%2)/%3,2))").arg(divisor, partes.join(QLatin1Char('+')), emUnidades),
                               valorDivisor == 0 ? 0.0 : arredondar2(custo / unidades), formato, true);
        }
    }
}

// Writes the header row, the rows, and (with `totais`, when there are rows)
// a blank row and the total rows below them. Returns the rows written under
// the header row.
template <size_t N>
int escreverTabela(xlsx::Worksheet& folha, Linhas& dados, const Coluna (&colunas)[N], const Totais* totais = nullptr)
{
    int indices[N];
    int colunaSecao = -1;
    for (size_t c = 0; c < N; ++c) {
        indices[c] = dados.indice(QString::fromUtf8(colunas[c].campo));   // a missing field is an error
        folha.setColumnWidth(int(c), colunas[c].largura);
        folha.writeText(0, int(c), QString::fromUtf8(colunas[c].titulo));
        if (totais && totais->campoSecao && qstrcmp(colunas[c].campo, totais->campoSecao) == 0)
            colunaSecao = int(c);
    }
    if (totais && totais->campoSecao && colunaSecao < 0)
        throw std::logic_error(std::string("a planilha não tem a coluna ") + totais->campoSecao);
    const int indiceTipo = totais && totais->campoTipo ? dados.indice(QString::fromLatin1(totais->campoTipo)) : -1;
    Trecho geral{QString::fromUtf8(totais ? totais->rotuloGeral : ""), 1, 0, std::vector<double>(N, 0.0), 0};
    std::vector<Trecho> secoes;
    int r = 0;
    std::vector<QVariant> linha;
    while (dados.proxima(linha)) {
        const int linhaFolha = r + 1;
        if (colunaSecao >= 0) {
            const QString secao = sql::DataSet::toText(linha[size_t(indices[colunaSecao])]);
            if (secoes.empty() || secoes.back().rotulo != secao)
                secoes.push_back({secao, linhaFolha, linhaFolha, std::vector<double>(N, 0.0), 0});
            secoes.back().ultima = linhaFolha;
            ++secoes.back().linhas;
            if (indiceTipo >= 0 && sql::DataSet::toText(linha[size_t(indiceTipo)]) == QLatin1String("A"))
                secoes.back().abate = true;
        }
        for (size_t c = 0; c < N; ++c) {
            const QVariant& v = linha[size_t(indices[c])];
            if (!v.isValid() || v.isNull())
                continue;   // an empty cell
            const char* formato = colunas[c].formato;
            if (formato == kData) {
                const QDateTime dt = sql::DataSet::toDateTime(v);
                if (dt.isValid())
                    folha.writeDateTime(linhaFolha, int(c), dt, QString::fromLatin1(kData));
                else
                    folha.writeText(linhaFolha, int(c), v.toString());
            } else if (formato || v.metaType().id() == QMetaType::Double) {
                const double numero = sql::DataSet::toNumber(v);
                folha.writeNumber(linhaFolha, int(c), numero, formato ? QString::fromLatin1(formato) : QString());
                geral.somas[c] += numero;
                if (!secoes.empty())
                    secoes.back().somas[c] += numero;
            } else {
                folha.writeText(linhaFolha, int(c), sql::DataSet::toText(v));
            }
        }
        ++r;
    }
    folha.freezeRows(1);
    folha.autofilter(0, 0, r, int(N) - 1);
    if (totais && r > 0) {
        geral.ultima = r;
        geral.linhas = r;
        const int colunaRotulo = std::max(colunaSecao, 0);
        int linhaTotal = r + 2;
        for (const Trecho& s : secoes)
            escreverTotal(folha, linhaTotal++, s, false, *totais, colunas, colunaRotulo);
        escreverTotal(folha, linhaTotal, geral, true, *totais, colunas, colunaRotulo);
    }
    return r;
}

template <size_t N>
int escreverTabela(xlsx::Worksheet& folha, const sql::DataSet& dados, const Coluna (&colunas)[N],
                   const Totais* totais = nullptr)
{
    LinhasDoDataSet linhas(dados);
    return escreverTabela(folha, linhas, colunas, totais);
}

} // namespace

void escreverCabecalhoPlanilha(xlsx::Workbook& planilha, const CabecalhoPlanilha& cabecalho)
{
    xlsx::Worksheet& folha = planilha.addWorksheet(kPlanilhaCabecalho());
    folha.setColumnWidth(0, 14);
    folha.setColumnWidth(1, 60);
    folha.writeText(0, 0, cabecalho.titulo, true);
    folha.writeText(1, 0, estilo::kCodigoRelatorio());
    QStringList linhas;
    int r = 3;
    for (const auto& [legenda, valor] : cabecalho.textos) {
        folha.writeText(r, 0, legenda, true);
        folha.writeText(r, 1, valor);
        linhas << legenda + QLatin1Char(' ') + valor;
        ++r;
    }
    xlsx::DocumentProperties propriedades;
    propriedades.title = cabecalho.titulo;
    propriedades.subject = linhas.join(QStringLiteral("; "));
    propriedades.keywords = estilo::kCodigoRelatorio();
    propriedades.comments = linhas.join(QLatin1Char('\n'));
    planilha.setProperties(propriedades);
}

int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, const sql::DataSet& Q_Analitico)
{
    return escreverTabela(planilha.addWorksheet(kPlanilhaRelatorio()), Q_Analitico, kAnalitico, &kTotaisAnalitico);
}

int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, sql::RowStream& Q_Analitico)
{
    LinhasDoFluxo linhas(Q_Analitico);
    return escreverTabela(planilha.addWorksheet(kPlanilhaRelatorio()), linhas, kAnalitico, &kTotaisAnalitico);
}

int escreverPlanilhaSintetica(xlsx::Workbook& planilha, const sql::DataSet& Q_Abate, const sql::DataSet& Q_Compras,
                              const sql::DataSet& Q_ResumoPorPrazoPagamento)
{
    int linhas = escreverTabela(planilha.addWorksheet(kPlanilhaAbate()), Q_Abate, kAbate, &kTotaisAbate);
    linhas += escreverTabela(planilha.addWorksheet(kPlanilhaCompras()), Q_Compras, kCompras, &kTotaisCompras);
    xlsx::Worksheet& resumo = planilha.addWorksheet(kPlanilhaResumo());
    const int faixas = escreverTabela(resumo, Q_ResumoPorPrazoPagamento, kResumo, &kTotaisResumo);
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
        planilha.insertColumnChart(resumo, faixas + 4, 0, grafico);   // below the total row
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
    if (linhasAnaliticas)
        escreverCabecalhoPlanilha(planilha, {RB_Analitico::titulo(), RB_Analitico::textosCabecalho(execucao.cabecalho().legendas)});
    else
        escreverCabecalhoPlanilha(planilha, {RB_Relatorio::titulo(), RB_Relatorio::textosCabecalho(dados.Q_Relatorio)});
    r.linhas = linhasAnaliticas
        ? escreverPlanilhaAnalitica(planilha, *linhasAnaliticas)
        : escreverPlanilhaSintetica(planilha, dados.Q_Abate, dados.Q_Compras, dados.Q_ResumoPorPrazoPagamento);
    planilha.save();
    r.segundosPlanilha = relogio.nsecsElapsed() / 1e9;
    return r;
}

} // namespace korva::materia_prima
