/*
 * Supplies the seed rows of a small cattle-purchase and raw-material database as ready-made SQL
 * INSERT statements, so report figures can be checked against numbers worked out by hand. The
 * statements are meant to run from first to last: lookup rows come first, then each purchase order
 * with its settlement, invoices, lots, priced lines and receptions, then the raw-material
 * receptions. Ids written as literals tie the rows together, so changing one means changing the
 * rows that repeat it. Cases that must stay out of the figures, such as a cancelled settlement or
 * dates after 31 March, stand beside those that count.
 */
#include "fixture_materia_prima.h"

namespace korva::test {

// Builds the same list anew at each call and touches no database; running the statements is left
// to the caller, here through suiteSeed() of MateriaPrimaSuiteTest. Each element is one whole
// statement. The commission types 42 and 43 are each split over two adjacent literals, which the
// compiler joins into one string, so a comma dropped between two other elements would also compile
// and would silently merge two statements. A column left out of an INSERT takes the table's
// default. A changed weight, price, rate or date changes the hand-worked figures that the tests
// expect.
QStringList fixtureMateriaPrima()
{
    // Prices are per arroba of 15 kg: 4500 / 15 * 300 = 90000 and 960 / 15 * 300 = 19200. Raw
    // material is priced per kg: 1000 * 2.5 = 2500 on the invoice of R1, against 980 * 2.5 = 2450
    // for the weight received. Some rows go in against their id order, and this must stay: in
    // order 1 invoice link 3002 precedes 3001 and reception 2 precedes 1, so a query that takes
    // the first row inserted instead of the lowest id gets ICMS 7 instead of 12, and km 999
    // instead of 100 + 20.
    return {
        // ---- companies, places, people
        "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorifico Alfa')",
        "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (2, 'Frigorifico Beta')",
        "INSERT INTO korva_mat.estado (uf, descricao) VALUES ('SP', 'Sao Paulo')",
        "INSERT INTO korva_mat.estado (uf, descricao) VALUES ('MS', 'Mato Grosso do Sul')",
        "INSERT INTO korva_mat.estado (uf, descricao) VALUES ('go', 'Goias (sigla em minusculas)')",
        // city A has code 20 and id 10, city B code 10 and id 20: the slaughter rows
        // filter the code, the purchase rows the id
        "INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (10, 20, 'Araras', 'SP')",
        "INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (20, 10, 'Bonito', 'MS')",
        "INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (30, 30, 'Goiania', 'go')",
        "INSERT INTO korva_fin.cep (cep, codigo_cidade) VALUES (1000, 20)",
        "INSERT INTO korva_fin.cep (cep, codigo_cidade) VALUES (2000, 10)",
        "INSERT INTO korva_fin.cep (cep, codigo_cidade) VALUES (3000, 30)",
        "INSERT INTO korva_fin.cep (cep, codigo_cidade) VALUES (4000, 999)",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (101, 'Ana Pecuarista', 1000, 'Araras', 'SP')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (102, 'Bruno Pecuarista', 2000, 'Bonito', 'MS')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (103, 'Carla Pecuarista', 3000, 'Goiania', 'go')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (201, 'Delta Insumos', 2000, 'Bonito', 'MS')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (202, 'Eco Couros', 1000, 'Araras', 'SP')",
        "INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) VALUES (203, 'Fora do Mapa', 4000, 'Lugar Nenhum', 'SP')",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (501, 101, 'Fazenda A', 1000)",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (502, 102, 'Fazenda B', 2000)",
        "INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) VALUES (503, 103, 'Fazenda C', 3000)",
        // ---- cattle
        "INSERT INTO korva_pec.genero (id_genero, descricao) VALUES (1, 'Bovino')",
        "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (11, 'Vaca', 'F', 1)",
        "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (12, 'Boi', 'M', 1)",
        "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (13, 'Novilha', 'F', 1)",
        "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (21, 11, 'Vaca Gorda')",
        "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (22, 12, 'Boi Gordo')",
        "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (23, 13, 'Novilha Precoce')",
        "INSERT INTO korva_pec.tipificacao_gado (id_tipificacao_gado, sigla, descricao) VALUES (31, 'N', 'Normal')",
        "INSERT INTO korva_pec.tipificacao_gado (id_tipificacao_gado, sigla, descricao) VALUES (32, 'P', '  Premium ')",
        // ---- purchase agents: P (account entries), K (per kg), V (per head), other (percent of price)
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo) VALUES (41, 'Conta corrente', 'P')",
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo, valor_cabeca_femea_vivo, "
        "valor_cabeca_macho_vivo, valor_cabeca_femea_morto, valor_cabeca_macho_morto) VALUES (42, 'Por kg', 'K', 0.1, 0.2, 0.5, 0.6)",
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo, valor_cabeca_femea_vivo, "
        "valor_cabeca_macho_vivo, valor_cabeca_femea_morto, valor_cabeca_macho_morto) VALUES (43, 'Por cabeca', 'V', 10, 12, 14, 16)",
        "INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo, percentual_preco_pago) VALUES (44, 'Percentual', 'X', 2)",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (61, 'Agente Paulo da Silva Junior')",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (62, 'Agente Kilo')",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (63, 'Agente Cabeca')",
        "INSERT INTO korva_ven.entidade (id_entidade, nome) VALUES (64, 'Agente Outro')",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (61, 41)",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (62, 42)",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (63, 43)",
        "INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) VALUES (64, 44)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (71, '30 dias', 30)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (72, '5 dias', 5)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (73, 'Sem prazo', NULL)",
        "INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) VALUES (74, '28 dias', 28)",

        // ---- order 1: company 1, live weight, FUNRURAL withheld (1.5 %), agent P, term 30,
        // two settlement invoices (ICMS 12 on the lowest, 7 on the other), a cancelled settlement
        // on the same lot, two receptions (the first: km 100 + 20), freight 900 over 30 heads.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (1, 1, 101, '2026-03-01 00:00:00', 0, 0, 61)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1001, 1, 501, '2026-03-11 00:00:00', 0, 1.5)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1002, 1, 501, '2026-03-11 00:00:00', 1, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4001, 1, 101, 11, '2026-03-10 00:00:00', NULL)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4002, 1, 101, 12, '2026-03-10 00:00:00', NULL)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4003, 1, 101, 13, '2026-03-10 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3002, 1001, 4002, 7)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3001, 1001, 4001, 12)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3003, 1002, 4003, 12)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2001, 1, '2026-03-10 00:00:00', 1)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (1, 1001, 2001)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (2, 1002, 2001)",
        // line 1: Vaca, typing N, 10 head, 4500 kg net at 300/@ -> 90000
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (1, 2001, 21, 31, 'V', 10, 4700, 4500, 300)",
        // line 2: Boi, typing "  Premium ", 5 head, 1500 kg net at 330/@ -> 33000
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (2, 2001, 22, 32, 'V', 5, 1700, 1500, 330)",
        // the dead weights of the same animals
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (3, 2001, 21, 31, 'M', 10, 2400, 2400, 0)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (13, 2001, 22, 32, 'M', 5, 800, 800, 0)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (1, 1, 71)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (2, 1, 72)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (2, 1, 501, '2026-03-09 00:00:00', 999, 0, 300)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (1, 1, 501, '2026-03-09 00:00:00', 100, 20, 600)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (1, 61, 1001, '2026-03-11 00:00:00', 150)",
        "INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) VALUES (2, 61, 1002, '2026-03-11 00:00:00', 50)",

        // ---- order 2: company 1, dead weight, FUNRURAL 2 % withheld, agent K, no payment form,
        // no reception, a line without typing; its live weight comes from a 'V' line.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (2, 1, 102, '2026-03-01 00:00:00', 1, 0, 62)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1003, 2, 502, '2026-03-16 00:00:00', 0, 2)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4004, 1, 102, 14, '2026-03-15 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3004, 1003, 4004, 7)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2002, 2, '2026-03-15 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (3, 1003, 2002)",
        // line 4: Vaca, no typing, 4 head, 960 kg net at 300/@ -> 19200
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (4, 2002, 21, NULL, 'M', 4, 1000, 960, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (5, 2002, 21, NULL, 'V', 4, 1800, 1800, 0)",

        // ---- order 3: company 1, live weight, FUNRURAL free, agent V, terms 28 and none -> 28;
        // property in the state written "go"; two sexes in one lot.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (3, 1, 103, '2026-03-01 00:00:00', 0, 1, 63)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1004, 3, 503, '2026-03-21 00:00:00', 0, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4005, 1, 103, 15, '2026-03-20 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3005, 1004, 4005, 12)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2003, 3, '2026-03-20 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (4, 1004, 2003)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (6, 2003, 23, 31, 'V', 2, 900, 900, 300)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (7, 2003, 22, 31, 'V', 3, 1500, 1500, 310)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (8, 2003, 23, 31, 'M', 2, 480, 480, 0)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (9, 2003, 22, 31, 'M', 3, 810, 810, 0)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (3, 3, 74)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (4, 3, 73)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (3, 3, 503, '2026-03-19 00:00:00', NULL, 50, 200)",

        // ---- order 4: company 1, dead weight, FUNRURAL free, agent with another method (2 %),
        // term 5; one lot on the last day, one on the day after.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (4, 1, 101, '2026-03-01 00:00:00', 1, 1, 64)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1005, 4, 501, '2026-04-02 00:00:00', 0, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4006, 1, 101, 16, '2026-03-31 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3006, 1005, 4006, 0)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2004, 4, '2026-03-31 00:00:00', 1)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2005, 4, '2026-04-01 00:00:00', 1)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (5, 1005, 2004)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (6, 1005, 2005)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (10, 2004, 22, 32, 'M', 5, 1500, 1500, 320)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (11, 2005, 22, 32, 'M', 5, 1500, 1500, 320)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (5, 4, 72)",

        // ---- order 5: company 2, live weight, no agent, term 30, a line of 0 head.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (5, 2, 102, '2026-03-01 00:00:00', 0, 0, NULL)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1006, 5, 502, '2026-03-06 00:00:00', 0, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4007, 2, 102, 17, '2026-03-05 00:00:00', NULL)",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3007, 1006, 4007, 12)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2006, 5, '2026-03-05 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (7, 1006, 2006)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (12, 2006, 22, NULL, 'V', 0, 300, 300, 300)",
        "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (6, 5, 71)",
        "INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) VALUES (4, 5, 502, '2026-03-04 00:00:00', 10, NULL, 100)",

        // ---- order 6: company 1, its settlement invoice has a type: never listed.
        "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (6, 1, 101, '2026-03-01 00:00:00', 0, 0, NULL)",
        "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1007, 6, 501, '2026-03-13 00:00:00', 0, 1.5)",
        "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4008, 1, 101, 18, '2026-03-12 00:00:00', 'D')",
        "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3008, 1007, 4008, 12)",
        "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2007, 6, '2026-03-12 00:00:00', 0)",
        "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (8, 1007, 2007)",
        "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (14, 2007, 21, 31, 'V', 1, 450, 450, 300)",

        // ---- raw-material receptions
        // R1: company 1, Delta (city B), 2 March, type R, term 30: Sebo 10 / 1000 kg at 2.5, received 980 kg
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (801, 1, 201, 9001, 555, '2026-03-02 00:00:00', 'R', 30, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (1, 801, 1, 700, 'Sebo', 10, 1000, 2.5, 10, 980, 12, 50)",
        // R2: company 1, Eco (city A), the last day at 18:30, type C, term 5: Couro 20 / 500 kg at 4
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (802, 1, 202, 9002, 556, '2026-03-31 18:30:00', 'C', 5, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (2, 802, 2, 701, 'Couro', 20, 500, 4, 20, 500, 0, 0)",
        // R3: company 1, a return (type D): never counted
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (803, 1, 201, 9003, 557, '2026-03-10 00:00:00', 'D', 10, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (3, 803, 1, 700, 'Sebo', 1, 100, 2.5, 1, 100, 0, 0)",
        // R4: company 1, a supplier whose postal code leads to no city, type M, no term: Sebo 5 / 200 kg at 2.5
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (804, 1, 203, 9004, 558, '2026-03-12 00:00:00', 'M', NULL, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (4, 804, 1, 700, 'Sebo', 5, 200, 2.5, 5, 200, 0, 0)",
        // R5: company 2, Delta, type R, term 30: Osso 0 / 400 kg at 1
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (805, 2, 201, 9005, 559, '2026-03-15 00:00:00', 'R', 30, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (5, 805, 3, 702, 'Osso', 0, 400, 1, 0, 400, 0, 0)",
        // R6: company 1, the day after the period
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (806, 1, 201, 9006, 560, '2026-04-01 00:00:00', 'R', 30, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (6, 806, 1, 700, 'Sebo', 7, 700, 2.5, 7, 700, 0, 0)",
        // R8: company 1, Eco (city A), the last day at midnight, type R, term 28: Couro 4 / 100 kg at 4, ICMS 12, freight 10
        "INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) VALUES (808, 1, 202, 9008, 562, '2026-03-31 00:00:00', 'R', 28, 0)",
        "INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) VALUES (8, 808, 2, 701, 'Couro', 4, 100, 4, 4, 100, 12, 10)",
    };
}

} // namespace korva::test
