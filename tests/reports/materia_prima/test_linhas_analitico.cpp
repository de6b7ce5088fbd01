// The analytic lines as both analytic statements give them (the full one for
// the JSON and the workbook, the pages' one for the preview, the printer and
// the PDF): every figure and the order of the rows over a small fixture worked
// out by hand.
#include <reports/materia_prima/materia_prima_dados.h>
#include <support/suite_fixture.h>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::materia_prima;

namespace {

// Orders 10, 11 and 12 of company 1 and one reception, March 2026. Figures per
// line (gross = net kg / 15 x price; ICMS of the settlement's lowest invoice;
// freight = the order's freight / the order's heads x heads, x 2 on live weight;
// total = gross - ICMS + freight + commission):
//
// Order 10, live, FUNRURAL free, agent paid from account entries (P), term 30.
//   Settlement 1101 (property 601): invoices 5101 (ICMS 10 %) and 5102 (5 %), lot 3001 of 10 March:
//     line 1 Vaca 4 head 1,200 kg at 300 -> 24,000; line 2 Vaca 2 head 600 kg -> 12,000
//     (tied with line 1 on date, supplier, product and order: fewer heads first);
//     line 3 Boi 3 head 900 kg at 310 -> 18,600.
//   Settlement 1102 (property 602): invoice 5103 (ICMS 0), lot 3002 of 12 March: line 4 Vaca 1 head
//     300 kg -> 6,000.
//   Settlement 1103 on lot 3001 is cancelled: its lines are not listed again.
//   Freight: receptions 5 (property 601, km 70 + 5, no freight) and 8 (km 40, freight 300): the
//     order's 300 over its 10 heads, 60 per live head -> 240, 120, 180, 60. Km of the first
//     reception of the settlement's property: 75 for settlement 1101, none for 1102.
//   Commission: account entries of every settlement of the order, the cancelled one's too,
//     100 + 20 + 30 = 150, shared by net value over 60,600: 59.41, 29.70, 46.04, 14.85.
// Order 11, live, agent paid per kg (K) with no rates: commission and total empty; no payment
//   form (no term), no reception (freight 0, no km). Settlement 1104, invoice 5105 (ICMS 12 %),
//   lot 3003 of 10 March: line 5 Vaca 5 head 1,500 kg -> 30,000 (ICMS 3,600) and line 6 Vaca
//   5 head 1,200 kg -> 24,000 (ICMS 2,880), tied up to the heads: the lighter first.
// Order 12, dead weight, FUNRURAL 2 % withheld, agent P, a payment form without days (term 0).
//   Settlement 1105, invoice 5106 (ICMS 0): lot 3004 of 31 March, line 7 Boi dead weight 2 head
//   600 kg at 300 -> 12,000 (net 11,760), and its live-weight line 9 (not listed); lot 3005 of
//   1 April, line 8 (3 head, outside the period). Freight 70 over the order's 7 heads (every
//   line, any date) x 2 head = 20; km 10 + 0. Commission: the 45 of account entries shared over
//   the period's lines alone (11,760 / 11,760) -> 45.
// Reception 901 (supplier 201, 10 March, term 15): two lines of Sebo, 100 kg at 2 -> 200 (the
//   purchases' total leaves the freight out), freight 5, tied up to the product's sequence (1 first).
QStringList fixture()
{
    return {
        "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorifico Alfa')",
        "INSERT INTO korva_mat.estado (uf, descricao) VALUES ('SP', 'Sao Paulo')",
        "INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (10, 20, 'Araras', 'SP')",
        "INSERT INTO korva_fin.cep (cep, codigo_cidade) VALUES (1000, 20)",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (101, 'Ana Pecuarista', 1000, 'Araras', 'SP')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (102, 'Bruno Pecuarista', 1000, 'Araras', 'SP')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (201, 'Delta Insumos', 1000, 'Araras', 'SP')",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (601, 101, 'Fazenda A', 1000)",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (602, 101, 'Fazenda A2', 1000)",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (603, 102, 'Fazenda B', 1000)",
        "INSERT INTO korva_pec.genero (id_genero, descricao) VALUES (1, 'Bovino')",
        "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (11, 'Vaca', 'F', 1)",
        "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (12, 'Boi', 'M', 1)",
        "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (21, 11, 'Vaca Gorda')",
        "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (22, 12, 'Boi Gordo')",
        "INSERT INTO korva_pec.tipificacao_gado (id_tipificacao_gado, sigla, descricao) VALUES (31, 'N', 'Normal')",
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo) VALUES (41, 'Conta corrente', 'P')",
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo) VALUES (42, 'Por kg sem valores', 'K')",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (61, 'Agente Conta')",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (62, 'Agente Kilo')",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (61, 41)",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (62, 42)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (71, '30 dias', 30)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (72, 'Sem prazo', NULL)",

        // order 10
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (10, 1, 101, '2026-03-01 00:00:00', 0, 1, 61)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (1, 10, 71)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1101, 10, 601, '2026-03-13 00:00:00', 0, 1.5)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1102, 10, 602, '2026-03-13 00:00:00', 0, 1.5)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1103, 10, 601, '2026-03-13 00:00:00', 1, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7101, 1, 101, 1, '2026-03-12 00:00:00', NULL)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7102, 1, 101, 2, '2026-03-12 00:00:00', NULL)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7103, 1, 101, 3, '2026-03-12 00:00:00', NULL)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7104, 1, 101, 4, '2026-03-12 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5102, 1101, 7102, 5)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5101, 1101, 7101, 10)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5103, 1102, 7103, 0)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5104, 1103, 7104, 10)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (3001, 10, '2026-03-10 00:00:00', 1)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (3002, 10, '2026-03-12 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (1, 1101, 3001)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (2, 1102, 3002)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (3, 1103, 3001)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (1, 3001, 21, 31, 'V', 4, 1250, 1200, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (2, 3001, 21, 31, 'V', 2, 620, 600, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (3, 3001, 22, 31, 'V', 3, 950, 900, 310)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (4, 3002, 21, 31, 'V', 1, 310, 300, 300)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (8, 10, 601, '2026-03-09 00:00:00', 40, NULL, 300)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (5, 10, 601, '2026-03-09 00:00:00', 70, 5, NULL)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (1, 61, 1101, '2026-03-13 00:00:00', 100)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (2, 61, 1103, '2026-03-13 00:00:00', 20)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (3, 61, 1102, '2026-03-13 00:00:00', 30)",

        // order 11
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (11, 1, 102, '2026-03-01 00:00:00', 0, 0, 62)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1104, 11, 603, '2026-03-13 00:00:00', 0, 2)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7105, 1, 102, 5, '2026-03-12 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5105, 1104, 7105, 12)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (3003, 11, '2026-03-10 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (4, 1104, 3003)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (5, 3003, 21, 31, 'V', 5, 1550, 1500, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (6, 3003, 21, 31, 'V', 5, 1250, 1200, 300)",

        // order 12
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (12, 1, 101, '2026-03-01 00:00:00', 1, 0, 61)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (2, 12, 72)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1105, 12, 601, '2026-04-02 00:00:00', 0, 2)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (7106, 1, 101, 6, '2026-03-31 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (5106, 1105, 7106, 0)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (3004, 12, '2026-03-31 00:00:00', 1)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (3005, 12, '2026-04-01 00:00:00', 1)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (5, 1105, 3004)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (6, 1105, 3005)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (7, 3004, 22, 31, 'M', 2, 600, 600, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (8, 3005, 22, 31, 'M', 3, 900, 900, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (9, 3004, 22, 31, 'V', 2, 1000, 1000, 0)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (9, 12, 601, '2026-03-30 00:00:00', 10, 0, 70)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (4, 61, 1105, '2026-04-02 00:00:00', 45)",

        // reception 901
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (901, 1, 201, 9101, 801, '2026-03-10 00:00:00', 'R', 15, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (1, 901, 2, 700, 'Sebo', 1, 100, 2, 1, 100, 0, 5)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (2, 901, 1, 700, 'Sebo', 1, 100, 2, 1, 100, 0, 5)",
    };
}

class LinhasAnaliticoTest : public test::SuiteTest {
protected:
    QStringList suiteSeed() const override { return fixture(); }

    static ParametrosRelatorio marco()
    {
        ParametrosRelatorio p;
        p.codigoEmpresa = 1;
        p.dataInicial = QDate(2026, 3, 1);
        p.dataFinal = QDate(2026, 3, 31);
        return p;
    }
};

QString figura(const sql::DataSet& ds, int linha, const char* campo)
{
    const QVariant v = ds.value(linha, QString::fromLatin1(campo));
    return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2);
}

// One text per row: section, order or document, product, heads, kg, gross, ICMS,
// freight, km, commission, total, term.
QStringList linhas(const sql::DataSet& ds)
{
    QStringList r;
    for (int i = 0; i < ds.rowCount(); ++i) {
        QStringList c{ds.text(i, "QUEBRA"), ds.text(i, "DESCRICAO_PRODUTO")};
        for (const char* campo : {"QTDE_NOTA", "PESO_NOTA", "VALOR_COMPRA_BRUTO", "VALOR_ICMS", "VALOR_FRETE", "KM_NEGOCIADO",
                                  "COMISSAO", "TOTAL", "PRAZO_MEDIO"})
            c << figura(ds, i, campo);
        r << c.join(QLatin1Char('|'));
    }
    return r;
}

const QStringList kLinhasDeMarco = {
    "FÊMEAS ABATIDAS|Vaca Gorda|2.00|600.00|12000.00|1200.00|120.00|75.00|29.70|10949.70|30.00",
    "FÊMEAS ABATIDAS|Vaca Gorda|4.00|1200.00|24000.00|2400.00|240.00|75.00|59.41|21899.41|30.00",
    "FÊMEAS ABATIDAS|Vaca Gorda|5.00|1200.00|24000.00|2880.00|0.00|-|-|-|-",
    "FÊMEAS ABATIDAS|Vaca Gorda|5.00|1500.00|30000.00|3600.00|0.00|-|-|-|-",
    "FÊMEAS ABATIDAS|Vaca Gorda|1.00|300.00|6000.00|0.00|60.00|-|14.85|6074.85|30.00",
    "MACHOS ABATIDOS|Boi Gordo|3.00|900.00|18600.00|1860.00|180.00|75.00|46.04|16966.04|30.00",
    "MACHOS ABATIDOS|Boi Gordo|2.00|600.00|12000.00|0.00|20.00|10.00|45.00|12065.00|0.00",
    "COMPRAS|Sebo|1.00|100.00|200.00|0.00|5.00|0.00|0.00|200.00|15.00",
    "COMPRAS|Sebo|1.00|100.00|200.00|0.00|5.00|0.00|0.00|200.00|15.00",
};
// Who each row is: the order (slaughter) or the reception's invoice, and the
// supplier; the sequence of the reception's product.
const QStringList kQuemDeMarco = {"10 Ana Pecuarista 0",  "10 Ana Pecuarista 0", "11 Bruno Pecuarista 0",
                                  "11 Bruno Pecuarista 0", "10 Ana Pecuarista 0", "10 Ana Pecuarista 0",
                                  "12 Ana Pecuarista 0",  "9101 Delta Insumos 1", "9101 Delta Insumos 2"};

TEST_P(LinhasAnaliticoTest, BothStatementsGiveTheHandWorkedLinesInTheReportsOrder)
{
    MateriaPrimaDados dados(suite().database());
    struct Caso {
        const char* nome;
        void (MateriaPrimaDados::*abrir)(const ParametrosRelatorio&);
    };
    for (const Caso& c : {Caso{"full statement", &MateriaPrimaDados::abrirAnalitico},
                          Caso{"pages' statement", &MateriaPrimaDados::abrirAnaliticoPaginas}}) {
        SCOPED_TRACE(c.nome);
        (dados.*c.abrir)(marco());
        const sql::DataSet& ds = dados.Q_Analitico;
        EXPECT_EQ(linhas(ds), kLinhasDeMarco);
        if (ds.fieldNames().contains(QStringLiteral("NOTA"))) {
            QStringList quem;
            for (int i = 0; i < ds.rowCount(); ++i)
                quem << ds.text(i, "NOTA") + " " + ds.text(i, "NOME_FORNECEDOR") + " " + ds.text(i, "SEQUENCIAL_PRODUTO");
            EXPECT_EQ(quem, kQuemDeMarco);
        } else {
            QStringList quem;
            for (int i = 0; i < ds.rowCount(); ++i)
                quem << ds.text(i, "NOME_FORNECEDOR") + " " + ds.date(i, "DATA").toString(Qt::ISODate);
            EXPECT_EQ(quem, (QStringList{"Ana Pecuarista 2026-03-10", "Ana Pecuarista 2026-03-10",
                                         "Bruno Pecuarista 2026-03-10", "Bruno Pecuarista 2026-03-10",
                                         "Ana Pecuarista 2026-03-12", "Ana Pecuarista 2026-03-10",
                                         "Ana Pecuarista 2026-03-31", "Delta Insumos 2026-03-10",
                                         "Delta Insumos 2026-03-10"}));
        }
    }
    // The full statement's sums: the females' commission and cost skip the empty ones of order 11.
    ASSERT_EQ(dados.Q_Analitico.rowCount(), 9);
    dados.abrirAnalitico(marco());
    EXPECT_EQ(figura(dados.Q_Analitico, 0, "COMISSAO_TOTAL_SEXO"), QStringLiteral("103.96"));
    EXPECT_EQ(figura(dados.Q_Analitico, 0, "TOTAL_TOTAL_SEXO"), QStringLiteral("38923.96"));
    EXPECT_EQ(figura(dados.Q_Analitico, 0, "VALOR_FRETE_TOTAL_SEXO"), QStringLiteral("420.00"));
    EXPECT_EQ(figura(dados.Q_Analitico, 5, "QUANTIDADE_TOTAL_SEXO"), QStringLiteral("5.00"));
}

TEST_P(LinhasAnaliticoTest, OneDayOrOneSupplierKeepsTheFiguresOfTheWholeOrder)
{
    // The order's freight and account entries stay the order's whatever the
    // filter; its share of the commission is over the period's lines.
    MateriaPrimaDados dados(suite().database());
    ParametrosRelatorio p = marco();
    p.dataInicial = p.dataFinal = QDate(2026, 3, 12);
    dados.abrirAnaliticoPaginas(p);
    // Order 10's line 4 alone in the period: the whole 150 of commission.
    EXPECT_EQ(linhas(dados.Q_Analitico),
              (QStringList{"FÊMEAS ABATIDAS|Vaca Gorda|1.00|300.00|6000.00|0.00|60.00|-|150.00|6210.00|30.00"}));
    p = marco();
    p.codigoFornecedor = 102;
    dados.abrirAnaliticoPaginas(p);
    EXPECT_EQ(linhas(dados.Q_Analitico), kLinhasDeMarco.mid(2, 2));
}

INSTANTIATE_TEST_SUITE_P(B, LinhasAnaliticoTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
