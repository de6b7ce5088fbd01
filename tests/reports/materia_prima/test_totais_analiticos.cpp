// The analytic report's section and grand totals added up by the layout over
// the pages' statement (TotaisAnaliticos::DoRelatorio, sql/q_analitico_paginas.sql)
// against the same report printing the full statement's sums on every row
// (TotaisAnaliticos::DaInstrucao, sql/q_analitico.sql): the pages must be the
// same, text by text, on each backend.
#include <support/fixture_materia_prima.h>

#include <platform/report/recording_renderer.h>
#include <platform/report/report.h>
#include <reports/materia_prima/execucao_relatorio.h>
#include <support/suite_fixture.h>

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

using namespace korva;
using namespace korva::materia_prima;

namespace {

QStringList textosDe(const std::vector<report::RecordingRenderer::FoundText>& v)
{
    QStringList l;
    for (const auto& x : v)
        l << x.text.text;
    return l;
}

// A text as printed: "p2 73.05,75.35 *1.234" (page, position, bold, text), the
// item that printed it and the text alone.
struct Impresso {
    QString linha;
    QString item;
    QString texto;
};

// The lines that differ between two lists of texts, as "-obtained +expected",
// leaving out those `aceita` accepts.
template<typename Aceita>
std::string diferencas(const std::vector<Impresso>& obtido, const std::vector<Impresso>& esperado, Aceita aceita)
{
    std::string d;
    for (std::size_t i = 0; i < std::max(obtido.size(), esperado.size()); ++i) {
        const Impresso a = i < obtido.size() ? obtido[i] : Impresso();
        const Impresso b = i < esperado.size() ? esperado[i] : Impresso();
        if (a.linha != b.linha && !aceita(a, b))
            d += "-" + a.linha.toStdString() + "\n+" + b.linha.toStdString() + "\n";
    }
    return d;
}

// Besides the March fixture, in May 2026:
// - company 3: raw-material receptions only (rows without sex), one product
//   per awkward case (CODIGO_PRODUTO picks it);
// - company 4: one slaughter order whose agent is paid per kg with no value
//   for it and whose invoice has no ICMS rate (commission, cost and ICMS empty
//   on every line of its section), and one reception.
QStringList sementeTotais()
{
    QStringList s = test::fixtureMateriaPrima();
    const QString recepcao = QStringLiteral(
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, "
        "sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) "
        "VALUES (%1, %2, 201, %3, %4, '2026-05-%5 00:00:00', 'R', %6, 0)");
    const QString item = QStringLiteral(
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, "
        "sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, "
        "peso_recepcao, aliquota_icms, valor_frete) VALUES (%1, %2, %3, %4, '%5', %6, %7, %8, %6, %7, %9, %10)");
    s << QStringLiteral("INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'Frigorifico Gama')")
      << QStringLiteral("INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (4, 'Frigorifico Delta')");
    s << recepcao.arg(901).arg(3).arg(9101).arg(901).arg(QStringLiteral("04")).arg(QStringLiteral("10"))
      << recepcao.arg(902).arg(3).arg(9102).arg(902).arg(QStringLiteral("05")).arg(QStringLiteral("NULL"))
      << recepcao.arg(903).arg(4).arg(9103).arg(903).arg(QStringLiteral("06")).arg(QStringLiteral("20"));
    int id = 900;
    auto linha = [&](int rec, int produto, const char* nome, const char* qtde, const char* peso, const char* preco,
                     const char* icms, const char* frete, int sequencial = 0) {
        ++id;
        s << item.arg(id).arg(rec).arg(sequencial ? sequencial : id).arg(produto).arg(QString::fromLatin1(nome), QString::fromLatin1(qtde),
                                                             QString::fromLatin1(peso), QString::fromLatin1(preco),
                                                             QString::fromLatin1(icms), QString::fromLatin1(frete));
    };
    // 801: the averages land on x.xx5: 2.01 over 2 head / 2 kg / 2/15 @ = 1.005, 15.075
    // (in binary both a hair below: 1.005 x 100 = 100.49999999999999).
    linha(901, 801, "Meio", "2", "2", "1.005", "12", "NULL");
    // 802: 41 lines of freight 0.005 (0.205 in all) and of 0.1 head, 0.3 kg at 0.1.
    for (int i = 0; i < 41; ++i)
        linha(i % 2 ? 901 : 902, 802, "Fracao", "0.1", "0.3", "0.1", "7", "0.005");
    // 803: no weight at all: the averages per arroba and per kg have a divisor of 0.
    linha(902, 803, "Sem peso", "3", "0", "7.77", "0", "1.5");
    linha(901, 803, "Sem peso", "0", "0", "1", "NULL", "0");
    // 804: half a head and weights ending in 5 on the fourth decimal (2.5 head, 1.0005 kg).
    linha(901, 804, "Quarta casa", "0.5", "0.0005", "0", "0", "0");
    linha(902, 804, "Quarta casa", "2", "1", "0", "0", "0");
    // 806: three lines of one reception, date and product, which the statement's
    // first keys leave tied; their line numbers (2, 3, 1) out of the order written.
    linha(901, 806, "Empate", "3", "30", "1", "0", "0", 2002);
    linha(901, 806, "Empate", "1", "10", "1", "0", "0", 2003);
    linha(901, 806, "Empate", "2", "20", "1", "0", "0", 2001);
    // Company 4's reception.
    linha(903, 805, "Delta", "4", "12.345", "1.1", "18", "0.015");
    // Company 4's slaughter order: agent 65 paid per kg with no value, invoice without an ICMS rate.
    s << QStringLiteral("INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo) VALUES (45, 'Por kg sem valor', 'K')")
      << QStringLiteral("INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (65, 'Agente Sem Valor')")
      << QStringLiteral("INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (65, 45)")
      << QStringLiteral("INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (9, 4, 102, '2026-05-01 00:00:00', 0, 1, 65)")
      << QStringLiteral("INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1009, 9, 502, '2026-05-08 00:00:00', 0, 1.5)")
      << QStringLiteral("INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4009, 4, 102, 19, '2026-05-07 00:00:00', NULL)")
      << QStringLiteral("INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3009, 1009, 4009, NULL)")
      << QStringLiteral("INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2009, 9, '2026-05-07 00:00:00', 1)")
      << QStringLiteral("INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (9, 1009, 2009)")
      << QStringLiteral("INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (91, 2009, 22, 31, 'V', 3, 1234.5, 1234.5, 301.23)")
      << QStringLiteral("INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (92, 2009, 22, 32, 'V', 1, 433.3, 433.3, 299.99)");
    return s;
}

class TotaisAnaliticosTest : public test::SuiteTest {
protected:
    QStringList suiteSeed() const override { return sementeTotais(); }

    struct Impressao {
        report::RecordingRenderer paginas;
        QString erro;
    };

    Impressao imprimir(const ParametrosRelatorio& p, TotaisAnaliticos totais)
    {
        Impressao r;
        ExecucaoRelatorio::Opcoes o;
        o.totaisAnaliticos = totais;
        ExecucaoRelatorio execucao(suite().database(), EstiloRelatorio::Analitico, p, std::move(o));
        execucao.abrir();
        report::Report& rel = execucao.relatorio();
        rel.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        rel.setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)); });
        execucao.renderizar(r.paginas);
        return r;
    }
};

struct CasoTotais {
    const char* nome;
    double empresa;
    int mes;
    double produto;
    // What some of the layout's own figures print, section after section (an
    // empty text: the item printed nothing), to be sure each case reaches the
    // edge it is meant to.
    std::vector<std::pair<const char*, QStringList>> figuras;
};

// Every text of every page, in the order laid out.
std::vector<Impresso> textosDasPaginas(const report::RecordingRenderer& rec)
{
    std::vector<Impresso> t;
    for (const auto& x : rec.texts()) {
        if (x.text.text.isEmpty())
            continue;
        t.push_back({QStringLiteral("p%1 %2,%3 %4%5")
                         .arg(x.page)
                         .arg(x.text.boxMm.left(), 0, 'f', 2)
                         .arg(x.text.boxMm.top(), 0, 'f', 2)
                         .arg(x.text.font.bold ? QStringLiteral("*") : QString())
                         .arg(x.text.text),
                     x.text.itemName, x.text.text});
    }
    return t;
}

TEST_P(TotaisAnaliticosTest, FootersAddedUpByTheLayoutPrintWhatTheStatementsSumsPrint)
{
    const std::vector<CasoTotais> casos = {
        // F, M and purchases; a term left empty; sums over many lines.
        {"marco_todas", 0, 3, 0, {}},
        // One section (M) whose heads add up to 0: the averages per head are 0.
        {"marco_empresa_2", 2, 3, 0,
         {{"soma_QTDE_NOTASecao", {"0", "0"}}, {"mediaValorCabecaSecao", {"0,00", "0,00"}},
          {"arrobaCabecaSecao", {"0,00", "0,00"}}, {"mediaValorCabecaGeral", {"0,00"}}}},
        // Every awkward purchase together; no slaughter section.
        // 2 + 12.3 + 0 + 1.0005 + 60 kg = 75.3005 -> 75,301 (SQLite's own sum: 75,300).
        {"maio_empresa_3", 3, 5, 0,
         {{"arrobaCabecaSecao", {"0,00"}}, {"soma_QTDE_NOTAGeral", {"18"}}, {"soma_PESO_NOTASecao", {"75,301"}},
          {"soma_PESO_NOTAGeral", {"75,301"}}}},
        // 2.01 / 2 = 1.005 -> 1,01; per arroba 2.01 / (2 / 15) = 15.075 -> 15,08.
        {"meio_centavo", 3, 5, 801,
         {{"mediaValorCabecaSecao", {"1,01"}}, {"mediaValorArrobaSecao", {"15,08"}}, {"mediaValorKgSecao", {"1,01"}},
          {"mediaValorCabecaGeral", {"1,01"}}}},
        // 41 x 0.005 of freight = 0.205 -> 0,21; 41 x 0.1 head -> 4; 41 x 0.3 kg;
        // (1.23 + 0.205) / 4.1 = 0.35.
        {"fracoes", 3, 5, 802,
         {{"soma_VALOR_FRETESecao", {"0,21"}}, {"soma_QTDE_NOTASecao", {"4"}}, {"soma_PESO_NOTASecao", {"12,300"}},
          {"mediaValorCabecaSecao", {"0,35"}}, {"mediaValorArrobaSecao", {"1,75"}}}},
        // No weight: the averages per arroba and per kg are 0; 1.5 of freight over 3 head.
        {"sem_peso", 3, 5, 803,
         {{"soma_PESO_NOTASecao", {"0,000"}}, {"mediaValorArrobaSecao", {"0,00"}}, {"mediaValorKgSecao", {"0,00"}},
          {"mediaValorCabecaSecao", {"0,50"}}}},
        // 2.5 head -> 3; 1.0005 kg -> 1,001.
        {"quarta_casa", 3, 5, 804, {{"soma_QTDE_NOTASecao", {"3"}}, {"soma_PESO_NOTASecao", {"1,001"}}}},
        // Tied lines come in one order from both statements (the document's line number first).
        {"empate", 3, 5, 806, {{"soma_QTDE_NOTASecao", {"6"}}}},
        // Section M: commission, cost and ICMS empty on every line, so those sums
        // and the averages print nothing; the purchases' section and the grand
        // total print theirs ((13.58 + 0.015) / 4 = 3.39875 -> 3,40).
        {"sem_comissao", 4, 5, 0,
         {{"soma_COMISSAOSecao", {"", "0,00"}}, {"soma_TOTALSecao", {"", "13,58"}},
          {"soma_VALOR_ICMSSecao", {"", "2,44"}}, {"mediaValorCabecaSecao", {"", "3,40"}},
          {"mediaValorKgSecao", {"", "1,10"}}, {"soma_COMISSAOGeral", {"0,00"}}, {"soma_TOTALGeral", {"13,58"}},
          {"arrobaCabecaSecao", {"27,80", "0,00"}}}},
    };
    for (const CasoTotais& c : casos) {
        SCOPED_TRACE(c.nome);
        ParametrosRelatorio p;
        p.codigoEmpresa = c.empresa;
        p.dataInicial = QDate(2026, c.mes, 1);
        p.dataFinal = QDate(2026, c.mes, 31);
        p.codigoProduto = c.produto;
        const Impressao daInstrucao = imprimir(p, TotaisAnaliticos::DaInstrucao);
        const Impressao doRelatorio = imprimir(p, TotaisAnaliticos::DoRelatorio);
        const std::vector<Impresso> esperado = textosDasPaginas(daInstrucao.paginas);
        const std::vector<Impresso> obtido = textosDasPaginas(doRelatorio.paginas);
        ASSERT_FALSE(esperado.empty());
        // SQLite adds the statement's sums up in binary floating point, one row
        // after the other in an order of its own: a sum whose exact figure ends
        // in a half unit of its last printed place (75.3005 kg) may come out a
        // hair below it and print one unit less. The layout's sums are
        // compensated and print the exact figure, as PostgreSQL's exact sums do;
        // there, and only for a figure the case works out by hand, the two may
        // differ on SQLite.
        const bool sqlite = GetParam() == test::TestBackend::SQLite;
        auto somaExata = [&](const Impresso& meu, const Impresso& daInstrucao) {
            if (!sqlite || meu.linha.section(QLatin1Char(' '), 0, 1) != daInstrucao.linha.section(QLatin1Char(' '), 0, 1))
                return false;
            for (const auto& [item, textos] : c.figuras)
                if (meu.item == QLatin1String(item) && textos.contains(meu.texto))
                    return true;
            return false;
        };
        EXPECT_EQ(diferencas(obtido, esperado, somaExata), std::string()) << "layout's totals (-) against the statement's (+)";
        // The sections' footers: one per section, in order, each item printing
        // its text or nothing.
        const int secoes = int(doRelatorio.paginas.byItem(QStringLiteral("mediaPrazoSecao")).size());
        if (c.produto == 806) {
            QStringList quantidades;
            for (const auto& x : doRelatorio.paginas.texts())
                if (std::abs(x.text.boxMm.left() - (74.0 + 6.35)) < 0.01 && !x.text.font.bold)
                    quantidades << x.text.text;
            EXPECT_EQ(quantidades.join(QLatin1Char(' ')).toStdString(), "2 3 1");
        }
        for (const auto& [item, textos] : c.figuras) {
            const QString nome = QString::fromLatin1(item);
            const bool geral = nome.endsWith(QLatin1String("Geral"));
            ASSERT_EQ(geral ? 1 : secoes, textos.size()) << item;
            QStringList impressos = textosDe(doRelatorio.paginas.byItem(nome));
            // An item that printed nothing has no text: line the others up with
            // the sections by the texts expected empty.
            QStringList semVazios = textos;
            semVazios.removeAll(QString());
            EXPECT_EQ(impressos.join(QLatin1Char('|')).toStdString(), semVazios.join(QLatin1Char('|')).toStdString()) << item;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(B, TotaisAnaliticosTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
