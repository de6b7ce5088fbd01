-- Tables, views and indexes of the suite database (SQLite).
-- Each schema is a file of its own, attached under the schema's name; the
-- unqualified tables live in the main file. A view can only read tables of
-- its own file.
-- The routines are registered on each connection by the program.


-- ---------------------------------------------------------------- korva
CREATE TABLE dual (dummy TEXT NOT NULL);

CREATE TABLE suite_versao (
  versao INTEGER NOT NULL,
  criada_em TEXT NOT NULL
);

-- User messages for database error texts: the first pattern (by ORDEM) that the
-- error text matches with LIKE, both upper-cased, gives the message.
CREATE TABLE erro_mensagem (
  id_erro_mensagem INTEGER PRIMARY KEY,
  ordem INTEGER NOT NULL,
  padrao TEXT NOT NULL,
  mensagem TEXT NOT NULL
);

-- Salted hash of the password that enables the application role.
CREATE TABLE papel_senha (
  papel TEXT PRIMARY KEY,
  sal TEXT NOT NULL,
  hash TEXT NOT NULL
);

-- ---------------------------------------------------------------- korva_fis
CREATE TABLE korva_fis.empresa (
  codigo_empresa INTEGER PRIMARY KEY,
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  cnpj TEXT,
  logotipo BLOB
);

-- Accounting postings that failed and wait to be reported to the user.
-- SITUACAO: 'P' pending, 'R' recorded for the listing by grava_inconsistencia.
CREATE TABLE korva_fis.contabilizacao_pendencia (
  id_contabilizacao_pendencia INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  data TEXT NOT NULL,
  chave INTEGER,
  especie TEXT,
  documento TEXT,
  descricao_erro TEXT,
  situacao TEXT NOT NULL DEFAULT 'P'
);
CREATE INDEX korva_fis.ix_contab_pendencia_situacao ON contabilizacao_pendencia (situacao);

CREATE TABLE korva_fis.inconsistencia_contabilizacao (
  codigo_empresa INTEGER NOT NULL,
  data TEXT NOT NULL,
  chave INTEGER,
  especie TEXT,
  documento TEXT,
  descricao_erro TEXT
);
CREATE INDEX korva_fis.ix_inconsistencia_data ON inconsistencia_contabilizacao (data, especie);

-- ---------------------------------------------------------------- korva_fin
CREATE TABLE korva_fin.cidade (
  id_cidade INTEGER PRIMARY KEY,
  codigo INTEGER NOT NULL,
  descricao TEXT NOT NULL,
  uf TEXT NOT NULL
);
CREATE UNIQUE INDEX korva_fin.ix_cidade_codigo ON cidade (codigo);
CREATE INDEX korva_fin.ix_cidade_uf ON cidade (uf);

CREATE TABLE korva_fin.cep (
  cep INTEGER PRIMARY KEY,
  codigo_cidade INTEGER,
  logradouro TEXT
);
CREATE INDEX korva_fin.ix_cep_cidade ON cep (codigo_cidade);

-- ---------------------------------------------------------------- korva_mat
CREATE TABLE korva_mat.estado (
  uf TEXT PRIMARY KEY,
  descricao TEXT NOT NULL
);

CREATE TABLE korva_mat.fornecedor (
  codigo_fornecedor INTEGER PRIMARY KEY,
  razao_social TEXT NOT NULL,
  cpf_cnpj TEXT,
  cep INTEGER,
  cidade TEXT,
  uf TEXT
);
CREATE INDEX korva_mat.ix_fornecedor_cep ON fornecedor (cep);
CREATE INDEX korva_mat.ix_fornecedor_uf ON fornecedor (uf);
CREATE INDEX korva_mat.ix_fornecedor_razao ON fornecedor (razao_social);

CREATE TABLE korva_mat.forma_pagamento (
  codigo_forma_pagamento INTEGER PRIMARY KEY,
  descricao TEXT NOT NULL,
  dias REAL
);

CREATE TABLE korva_mat.nota_entrada (
  sequencial_nota_entrada INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  codigo_fornecedor INTEGER NOT NULL,
  numero_nota INTEGER NOT NULL,
  serie TEXT,
  data_emissao TEXT NOT NULL,
  tipo TEXT
);
CREATE INDEX korva_mat.ix_nota_entrada_fornecedor ON nota_entrada (codigo_fornecedor);
CREATE INDEX korva_mat.ix_nota_entrada_tipo ON nota_entrada (tipo);

-- ---------------------------------------------------------------- korva_ven
CREATE TABLE korva_ven.entidade (
  id_entidade INTEGER PRIMARY KEY,
  nome TEXT NOT NULL
);

CREATE TABLE korva_ven.conta_corrente_entidade (
  id_conta_corrente_entidade INTEGER PRIMARY KEY,
  id_entidade INTEGER NOT NULL,
  id_acerto INTEGER,
  data TEXT NOT NULL,
  historico TEXT,
  valor REAL NOT NULL
);
CREATE INDEX korva_ven.ix_cc_entidade_acerto ON conta_corrente_entidade (id_acerto);
CREATE INDEX korva_ven.ix_cc_entidade_entidade ON conta_corrente_entidade (id_entidade);

CREATE TABLE korva_ven.produto (
  codigo_produto INTEGER PRIMARY KEY,
  sequencial_produto INTEGER NOT NULL,
  descricao TEXT NOT NULL,
  unidade TEXT
);
CREATE INDEX korva_ven.ix_produto_descricao ON produto (descricao);

-- ---------------------------------------------------------------- korva_pec
CREATE TABLE korva_pec.genero (
  id_genero INTEGER PRIMARY KEY,
  descricao TEXT NOT NULL
);

CREATE TABLE korva_pec.especie_gado (
  id_especie_gado INTEGER PRIMARY KEY,
  descricao TEXT NOT NULL,
  sexo TEXT,
  id_genero INTEGER
);
CREATE INDEX korva_pec.ix_especie_gado_genero ON especie_gado (id_genero);

CREATE TABLE korva_pec.classificacao_pesagem (
  id_classificacao_pesagem INTEGER PRIMARY KEY,
  id_especie_gado INTEGER NOT NULL,
  descricao TEXT NOT NULL
);
CREATE INDEX korva_pec.ix_classif_pesagem_especie ON classificacao_pesagem (id_especie_gado);

CREATE TABLE korva_pec.tipificacao_gado (
  id_tipificacao_gado INTEGER PRIMARY KEY,
  sigla TEXT NOT NULL,
  descricao TEXT NOT NULL
);

CREATE TABLE korva_pec.tipo_comissao (
  id_tipo_comissao INTEGER PRIMARY KEY,
  descricao TEXT NOT NULL,
  metodo_calculo TEXT,
  valor_cabeca_femea_vivo REAL,
  valor_cabeca_macho_vivo REAL,
  valor_cabeca_femea_morto REAL,
  valor_cabeca_macho_morto REAL,
  percentual_preco_pago REAL
);

CREATE TABLE korva_pec.assessor_pecuario (
  id_entidade INTEGER PRIMARY KEY,
  id_tipo_comissao INTEGER
);
CREATE INDEX korva_pec.ix_assessor_tipo_comissao ON assessor_pecuario (id_tipo_comissao);

CREATE TABLE korva_pec.propriedade_rural (
  id_propriedade_rural INTEGER PRIMARY KEY,
  codigo_fornecedor INTEGER NOT NULL,
  descricao TEXT NOT NULL,
  cep INTEGER
);
CREATE INDEX korva_pec.ix_propriedade_cep ON propriedade_rural (cep);
CREATE INDEX korva_pec.ix_propriedade_fornecedor ON propriedade_rural (codigo_fornecedor);

CREATE TABLE korva_pec.ordem_compra_gado (
  id_ordem_compra_gado INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  codigo_fornecedor INTEGER NOT NULL,
  data_ordem TEXT NOT NULL,
  peso_morto INTEGER NOT NULL DEFAULT 0,
  funrural_livre INTEGER NOT NULL DEFAULT 0,
  id_entidade_acessor INTEGER
);
CREATE INDEX korva_pec.ix_ordem_compra_empresa ON ordem_compra_gado (codigo_empresa);
CREATE INDEX korva_pec.ix_ordem_compra_assessor ON ordem_compra_gado (id_entidade_acessor);
CREATE INDEX korva_pec.ix_ordem_compra_fornecedor ON ordem_compra_gado (codigo_fornecedor);

CREATE TABLE korva_pec.forma_pagamento_ordem_compra (
  id_forma_pagamento_ordem_compra INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  codigo_forma_pagamento INTEGER,
  percentual REAL
);
CREATE INDEX korva_pec.ix_fp_ordem_compra_ordem ON forma_pagamento_ordem_compra (id_ordem_compra_gado);
CREATE INDEX korva_pec.ix_fp_ordem_compra_forma ON forma_pagamento_ordem_compra (codigo_forma_pagamento);

CREATE TABLE korva_pec.recebimento_gado (
  id_recebimento_gado INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  id_propriedade_rural INTEGER,
  data_recebimento TEXT NOT NULL,
  quantidade REAL,
  km_negociado REAL,
  km_negociado_terra REAL,
  valor_frete REAL
);
CREATE INDEX korva_pec.ix_recebimento_gado_ordem ON recebimento_gado (id_ordem_compra_gado, id_propriedade_rural);

CREATE TABLE korva_pec.acerto (
  id_acerto INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  id_propriedade_rural INTEGER NOT NULL,
  data_acerto TEXT NOT NULL,
  cancelado INTEGER NOT NULL DEFAULT 0,
  aliquota_funrural REAL
);
CREATE INDEX korva_pec.ix_acerto_ordem ON acerto (id_ordem_compra_gado);
CREATE INDEX korva_pec.ix_acerto_propriedade ON acerto (id_propriedade_rural);

CREATE TABLE korva_pec.acerto_nota_fiscal (
  id_acerto_nota_fiscal INTEGER PRIMARY KEY,
  id_acerto INTEGER NOT NULL,
  sequencial_nota_entrada INTEGER NOT NULL,
  aliquota_icms REAL
);
CREATE INDEX korva_pec.ix_acerto_nf_acerto ON acerto_nota_fiscal (id_acerto, id_acerto_nota_fiscal);
CREATE INDEX korva_pec.ix_acerto_nf_nota ON acerto_nota_fiscal (sequencial_nota_entrada);

CREATE TABLE korva_pec.lote_abate (
  id_lote_abate INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  data TEXT NOT NULL,
  rastreado INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX korva_pec.ix_lote_abate_data ON lote_abate (data);
CREATE INDEX korva_pec.ix_lote_abate_ordem ON lote_abate (id_ordem_compra_gado, data);

CREATE TABLE korva_pec.acerto_lote (
  id_acerto_lote INTEGER PRIMARY KEY,
  id_acerto INTEGER NOT NULL,
  id_lote_abate INTEGER NOT NULL
);
CREATE INDEX korva_pec.ix_acerto_lote_acerto ON acerto_lote (id_acerto);
CREATE INDEX korva_pec.ix_acerto_lote_lote ON acerto_lote (id_lote_abate);

-- Priced lines of a slaughter lot. TIPO_PESO 'V' live weight, 'M' dead weight.
CREATE TABLE korva_pec.lote_abate_preco (
  id_lote_abate_preco INTEGER PRIMARY KEY,
  id_lote_abate INTEGER NOT NULL,
  id_classificacao_pesagem INTEGER NOT NULL,
  id_tipificacao_gado INTEGER,
  tipo_peso TEXT NOT NULL,
  quantidade REAL NOT NULL,
  peso REAL NOT NULL,
  peso_liquido REAL NOT NULL,
  valor_unitario REAL NOT NULL
);
CREATE INDEX korva_pec.ix_lote_abate_preco_lote ON lote_abate_preco (id_lote_abate, tipo_peso);
CREATE INDEX korva_pec.ix_lote_abate_preco_classif ON lote_abate_preco (id_classificacao_pesagem);
CREATE INDEX korva_pec.ix_lote_abate_preco_tipif ON lote_abate_preco (id_tipificacao_gado);

-- Payment-term ranges of the raw-material report; no key of its own.
CREATE TABLE korva_pec.param_reporting_materiaprima (
  descricao TEXT,
  valor_inicial REAL,
  valor_final REAL
);

-- Raw-material receptions (other than cattle): one header per received invoice,
-- one line per product. TIPO_RECEPCAO: 'R' regular, 'C' complementary,
-- 'M' mixed lot, 'D' returned, 'T' transfer between plants.
CREATE TABLE korva_pec.recepcao_materia_prima (
  id_recepcao_materia_prima INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  codigo_fornecedor INTEGER NOT NULL,
  sequencial_nota_entrada INTEGER NOT NULL,
  numero_nota_entrada INTEGER NOT NULL,
  data_recepcao TEXT NOT NULL,
  tipo_recepcao TEXT NOT NULL,
  prazo_medio REAL,
  cancelado INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX korva_pec.ix_recepcao_mp_data ON recepcao_materia_prima (data_recepcao, codigo_empresa);
CREATE INDEX korva_pec.ix_recepcao_mp_fornecedor ON recepcao_materia_prima (codigo_fornecedor);
CREATE INDEX korva_pec.ix_recepcao_mp_empresa ON recepcao_materia_prima (codigo_empresa);

CREATE TABLE korva_pec.recepcao_materia_prima_item (
  id_recepcao_materia_prima_item INTEGER PRIMARY KEY,
  id_recepcao_materia_prima INTEGER NOT NULL,
  sequencial_produto INTEGER NOT NULL,
  codigo_produto INTEGER NOT NULL,
  descricao_produto TEXT NOT NULL,
  qtde_nota REAL NOT NULL,
  peso_nota REAL NOT NULL,
  valor_unitario REAL NOT NULL,
  qtde_recepcao REAL NOT NULL,
  peso_recepcao REAL NOT NULL,
  aliquota_icms REAL,
  valor_frete REAL
);
CREATE INDEX korva_pec.ix_recepcao_mp_item_recepcao ON recepcao_materia_prima_item (id_recepcao_materia_prima);
CREATE INDEX korva_pec.ix_recepcao_mp_item_produto ON recepcao_materia_prima_item (codigo_produto);

-- One row per received product line of a reception that is not cancelled.
CREATE VIEW korva_pec.v_relacao_materiaprima AS
SELECT r.codigo_empresa,
       r.data_recepcao,
       r.tipo_recepcao,
       i.sequencial_produto,
       i.codigo_produto,
       i.descricao_produto,
       i.qtde_nota,
       i.peso_nota,
       i.valor_unitario,
       i.qtde_recepcao,
       i.peso_recepcao,
       r.prazo_medio
  FROM recepcao_materia_prima r
  JOIN recepcao_materia_prima_item i
    ON i.id_recepcao_materia_prima = r.id_recepcao_materia_prima
 WHERE r.cancelado = 0;

-- The same lines with the supplier, the invoice and the line's values.
CREATE VIEW korva_pec.v_relacao_matprima_analitico AS
SELECT r.codigo_empresa,
       r.data_recepcao,
       r.tipo_recepcao,
       r.codigo_fornecedor,
       r.sequencial_nota_entrada,
       r.numero_nota_entrada,
       i.sequencial_produto,
       i.codigo_produto,
       i.descricao_produto,
       i.qtde_nota,
       i.peso_nota,
       i.valor_unitario,
       i.qtde_recepcao,
       i.peso_recepcao,
       ROUND(i.valor_unitario * i.peso_nota, 2) AS valor_total,
       ROUND(ROUND(i.valor_unitario * i.peso_nota, 2) * COALESCE(i.aliquota_icms, 0) / 100, 2) AS valor_icms,
       COALESCE(i.valor_frete, 0) AS frete,
       r.prazo_medio
  FROM recepcao_materia_prima r
  JOIN recepcao_materia_prima_item i
    ON i.id_recepcao_materia_prima = r.id_recepcao_materia_prima
 WHERE r.cancelado = 0;
