-- Tables, views and indexes of the suite database (PostgreSQL).
-- Runs inside one transaction on an empty database; see suite_roles.sql and
-- suite_routines.sql for the role and the routines.

CREATE SCHEMA korva;
CREATE SCHEMA korva_pec;
CREATE SCHEMA korva_mat;
CREATE SCHEMA korva_fin;
CREATE SCHEMA korva_ven;
CREATE SCHEMA korva_fis;
-- Private tables behind the routines; no grant to the application role.
CREATE SCHEMA korva_priv;

-- ---------------------------------------------------------------- korva
CREATE TABLE korva.dual (dummy VARCHAR(1) NOT NULL);

CREATE TABLE korva.suite_versao (
  versao INTEGER NOT NULL,
  criada_em TIMESTAMP NOT NULL
);

-- User messages for database error texts: the first pattern (by ORDEM) that the
-- error text matches with LIKE, both upper-cased, gives the message.
CREATE TABLE korva.erro_mensagem (
  id_erro_mensagem INTEGER PRIMARY KEY,
  ordem INTEGER NOT NULL,
  padrao VARCHAR(400) NOT NULL,
  mensagem VARCHAR(2000) NOT NULL
);

-- Salted hash of the password that enables the application role.
CREATE TABLE korva_priv.papel_senha (
  papel VARCHAR(60) PRIMARY KEY,
  sal VARCHAR(64) NOT NULL,
  hash VARCHAR(64) NOT NULL
);

-- ---------------------------------------------------------------- korva_fis
CREATE TABLE korva_fis.empresa (
  codigo_empresa INTEGER PRIMARY KEY,
  razao_social VARCHAR(120) NOT NULL,
  nome_fantasia VARCHAR(60),
  cnpj VARCHAR(18),
  logotipo BYTEA
);

-- Accounting postings that failed and wait to be reported to the user.
-- SITUACAO: 'P' pending, 'R' recorded for the listing by grava_inconsistencia.
CREATE TABLE korva_fis.contabilizacao_pendencia (
  id_contabilizacao_pendencia INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  data TIMESTAMP NOT NULL,
  chave INTEGER,
  especie VARCHAR(60),
  documento VARCHAR(60),
  descricao_erro VARCHAR(4000),
  situacao VARCHAR(1) NOT NULL DEFAULT 'P'
);
CREATE INDEX ix_contab_pendencia_situacao ON korva_fis.contabilizacao_pendencia (situacao);

CREATE TABLE korva_fis.inconsistencia_contabilizacao (
  codigo_empresa INTEGER NOT NULL,
  data TIMESTAMP NOT NULL,
  chave INTEGER,
  especie VARCHAR(60),
  documento VARCHAR(60),
  descricao_erro VARCHAR(4000)
);
CREATE INDEX ix_inconsistencia_data ON korva_fis.inconsistencia_contabilizacao (data, especie);

-- ---------------------------------------------------------------- korva_fin
CREATE TABLE korva_fin.cidade (
  id_cidade INTEGER PRIMARY KEY,
  codigo INTEGER NOT NULL,
  descricao VARCHAR(80) NOT NULL,
  uf VARCHAR(2) NOT NULL
);
CREATE UNIQUE INDEX ix_cidade_codigo ON korva_fin.cidade (codigo);
CREATE INDEX ix_cidade_uf ON korva_fin.cidade (uf);

CREATE TABLE korva_fin.cep (
  cep INTEGER PRIMARY KEY,
  codigo_cidade INTEGER,
  logradouro VARCHAR(120)
);
CREATE INDEX ix_cep_cidade ON korva_fin.cep (codigo_cidade);

-- ---------------------------------------------------------------- korva_mat
CREATE TABLE korva_mat.estado (
  uf VARCHAR(2) PRIMARY KEY,
  descricao VARCHAR(60) NOT NULL
);

CREATE TABLE korva_mat.fornecedor (
  codigo_fornecedor INTEGER PRIMARY KEY,
  razao_social VARCHAR(120) NOT NULL,
  cpf_cnpj VARCHAR(18),
  cep INTEGER,
  cidade VARCHAR(80),
  uf VARCHAR(2)
);
CREATE INDEX ix_fornecedor_cep ON korva_mat.fornecedor (cep);
CREATE INDEX ix_fornecedor_uf ON korva_mat.fornecedor (uf);
CREATE INDEX ix_fornecedor_razao ON korva_mat.fornecedor (razao_social);

CREATE TABLE korva_mat.forma_pagamento (
  codigo_forma_pagamento INTEGER PRIMARY KEY,
  descricao VARCHAR(60) NOT NULL,
  dias NUMERIC(18,6)
);

CREATE TABLE korva_mat.nota_entrada (
  sequencial_nota_entrada INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  codigo_fornecedor INTEGER NOT NULL,
  numero_nota INTEGER NOT NULL,
  serie VARCHAR(3),
  data_emissao TIMESTAMP NOT NULL,
  tipo VARCHAR(1)
);
CREATE INDEX ix_nota_entrada_fornecedor ON korva_mat.nota_entrada (codigo_fornecedor);
CREATE INDEX ix_nota_entrada_tipo ON korva_mat.nota_entrada (tipo);

-- ---------------------------------------------------------------- korva_ven
CREATE TABLE korva_ven.entidade (
  id_entidade INTEGER PRIMARY KEY,
  nome VARCHAR(120) NOT NULL
);

CREATE TABLE korva_ven.conta_corrente_entidade (
  id_conta_corrente_entidade INTEGER PRIMARY KEY,
  id_entidade INTEGER NOT NULL,
  id_acerto INTEGER,
  data TIMESTAMP NOT NULL,
  historico VARCHAR(200),
  valor NUMERIC(18,6) NOT NULL
);
CREATE INDEX ix_cc_entidade_acerto ON korva_ven.conta_corrente_entidade (id_acerto);
CREATE INDEX ix_cc_entidade_entidade ON korva_ven.conta_corrente_entidade (id_entidade);

CREATE TABLE korva_ven.produto (
  codigo_produto INTEGER PRIMARY KEY,
  sequencial_produto INTEGER NOT NULL,
  descricao VARCHAR(120) NOT NULL,
  unidade VARCHAR(6)
);
CREATE INDEX ix_produto_descricao ON korva_ven.produto (descricao);

-- ---------------------------------------------------------------- korva_pec
CREATE TABLE korva_pec.genero (
  id_genero INTEGER PRIMARY KEY,
  descricao VARCHAR(60) NOT NULL
);

CREATE TABLE korva_pec.especie_gado (
  id_especie_gado INTEGER PRIMARY KEY,
  descricao VARCHAR(60) NOT NULL,
  sexo VARCHAR(1),
  id_genero INTEGER
);
CREATE INDEX ix_especie_gado_genero ON korva_pec.especie_gado (id_genero);

CREATE TABLE korva_pec.classificacao_pesagem (
  id_classificacao_pesagem INTEGER PRIMARY KEY,
  id_especie_gado INTEGER NOT NULL,
  descricao VARCHAR(60) NOT NULL
);
CREATE INDEX ix_classif_pesagem_especie ON korva_pec.classificacao_pesagem (id_especie_gado);

CREATE TABLE korva_pec.tipificacao_gado (
  id_tipificacao_gado INTEGER PRIMARY KEY,
  sigla VARCHAR(2) NOT NULL,
  descricao VARCHAR(60) NOT NULL
);

CREATE TABLE korva_pec.tipo_comissao (
  id_tipo_comissao INTEGER PRIMARY KEY,
  descricao VARCHAR(60) NOT NULL,
  metodo_calculo VARCHAR(1),
  valor_cabeca_femea_vivo NUMERIC(18,6),
  valor_cabeca_macho_vivo NUMERIC(18,6),
  valor_cabeca_femea_morto NUMERIC(18,6),
  valor_cabeca_macho_morto NUMERIC(18,6),
  percentual_preco_pago NUMERIC(18,6)
);

CREATE TABLE korva_pec.assessor_pecuario (
  id_entidade INTEGER PRIMARY KEY,
  id_tipo_comissao INTEGER
);
CREATE INDEX ix_assessor_tipo_comissao ON korva_pec.assessor_pecuario (id_tipo_comissao);

CREATE TABLE korva_pec.propriedade_rural (
  id_propriedade_rural INTEGER PRIMARY KEY,
  codigo_fornecedor INTEGER NOT NULL,
  descricao VARCHAR(120) NOT NULL,
  cep INTEGER
);
CREATE INDEX ix_propriedade_cep ON korva_pec.propriedade_rural (cep);
CREATE INDEX ix_propriedade_fornecedor ON korva_pec.propriedade_rural (codigo_fornecedor);

CREATE TABLE korva_pec.ordem_compra_gado (
  id_ordem_compra_gado INTEGER PRIMARY KEY,
  codigo_empresa INTEGER NOT NULL,
  codigo_fornecedor INTEGER NOT NULL,
  data_ordem TIMESTAMP NOT NULL,
  peso_morto INTEGER NOT NULL DEFAULT 0,
  funrural_livre INTEGER NOT NULL DEFAULT 0,
  id_entidade_acessor INTEGER
);
CREATE INDEX ix_ordem_compra_empresa ON korva_pec.ordem_compra_gado (codigo_empresa);
CREATE INDEX ix_ordem_compra_assessor ON korva_pec.ordem_compra_gado (id_entidade_acessor);
CREATE INDEX ix_ordem_compra_fornecedor ON korva_pec.ordem_compra_gado (codigo_fornecedor);

CREATE TABLE korva_pec.forma_pagamento_ordem_compra (
  id_forma_pagamento_ordem_compra INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  codigo_forma_pagamento INTEGER,
  percentual NUMERIC(18,6)
);
CREATE INDEX ix_fp_ordem_compra_ordem ON korva_pec.forma_pagamento_ordem_compra (id_ordem_compra_gado);
CREATE INDEX ix_fp_ordem_compra_forma ON korva_pec.forma_pagamento_ordem_compra (codigo_forma_pagamento);

CREATE TABLE korva_pec.recebimento_gado (
  id_recebimento_gado INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  id_propriedade_rural INTEGER,
  data_recebimento TIMESTAMP NOT NULL,
  quantidade NUMERIC(18,6),
  km_negociado NUMERIC(18,6),
  km_negociado_terra NUMERIC(18,6),
  valor_frete NUMERIC(18,6)
);
CREATE INDEX ix_recebimento_gado_ordem ON korva_pec.recebimento_gado (id_ordem_compra_gado, id_propriedade_rural);

CREATE TABLE korva_pec.acerto (
  id_acerto INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  id_propriedade_rural INTEGER NOT NULL,
  data_acerto TIMESTAMP NOT NULL,
  cancelado INTEGER NOT NULL DEFAULT 0,
  aliquota_funrural NUMERIC(18,6)
);
CREATE INDEX ix_acerto_ordem ON korva_pec.acerto (id_ordem_compra_gado);
CREATE INDEX ix_acerto_propriedade ON korva_pec.acerto (id_propriedade_rural);

CREATE TABLE korva_pec.acerto_nota_fiscal (
  id_acerto_nota_fiscal INTEGER PRIMARY KEY,
  id_acerto INTEGER NOT NULL,
  sequencial_nota_entrada INTEGER NOT NULL,
  aliquota_icms NUMERIC(18,6)
);
CREATE INDEX ix_acerto_nf_acerto ON korva_pec.acerto_nota_fiscal (id_acerto, id_acerto_nota_fiscal);
CREATE INDEX ix_acerto_nf_nota ON korva_pec.acerto_nota_fiscal (sequencial_nota_entrada);

CREATE TABLE korva_pec.lote_abate (
  id_lote_abate INTEGER PRIMARY KEY,
  id_ordem_compra_gado INTEGER NOT NULL,
  data TIMESTAMP NOT NULL,
  rastreado INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_lote_abate_data ON korva_pec.lote_abate (data);
CREATE INDEX ix_lote_abate_ordem ON korva_pec.lote_abate (id_ordem_compra_gado, data);

CREATE TABLE korva_pec.acerto_lote (
  id_acerto_lote INTEGER PRIMARY KEY,
  id_acerto INTEGER NOT NULL,
  id_lote_abate INTEGER NOT NULL
);
CREATE INDEX ix_acerto_lote_acerto ON korva_pec.acerto_lote (id_acerto);
CREATE INDEX ix_acerto_lote_lote ON korva_pec.acerto_lote (id_lote_abate);

-- Priced lines of a slaughter lot. TIPO_PESO 'V' live weight, 'M' dead weight.
CREATE TABLE korva_pec.lote_abate_preco (
  id_lote_abate_preco INTEGER PRIMARY KEY,
  id_lote_abate INTEGER NOT NULL,
  id_classificacao_pesagem INTEGER NOT NULL,
  id_tipificacao_gado INTEGER,
  tipo_peso VARCHAR(1) NOT NULL,
  quantidade NUMERIC(18,6) NOT NULL,
  peso NUMERIC(18,6) NOT NULL,
  peso_liquido NUMERIC(18,6) NOT NULL,
  valor_unitario NUMERIC(18,6) NOT NULL
);
CREATE INDEX ix_lote_abate_preco_lote ON korva_pec.lote_abate_preco (id_lote_abate, tipo_peso);
CREATE INDEX ix_lote_abate_preco_classif ON korva_pec.lote_abate_preco (id_classificacao_pesagem);
CREATE INDEX ix_lote_abate_preco_tipif ON korva_pec.lote_abate_preco (id_tipificacao_gado);

-- Payment-term ranges of the raw-material report; no key of its own.
CREATE TABLE korva_pec.param_reporting_materiaprima (
  descricao VARCHAR(60),
  valor_inicial NUMERIC(18,6),
  valor_final NUMERIC(18,6)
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
  data_recepcao TIMESTAMP NOT NULL,
  tipo_recepcao VARCHAR(1) NOT NULL,
  prazo_medio NUMERIC(18,6),
  cancelado INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_recepcao_mp_data ON korva_pec.recepcao_materia_prima (data_recepcao, codigo_empresa);
CREATE INDEX ix_recepcao_mp_fornecedor ON korva_pec.recepcao_materia_prima (codigo_fornecedor);
CREATE INDEX ix_recepcao_mp_empresa ON korva_pec.recepcao_materia_prima (codigo_empresa);

CREATE TABLE korva_pec.recepcao_materia_prima_item (
  id_recepcao_materia_prima_item INTEGER PRIMARY KEY,
  id_recepcao_materia_prima INTEGER NOT NULL,
  sequencial_produto INTEGER NOT NULL,
  codigo_produto INTEGER NOT NULL,
  descricao_produto VARCHAR(120) NOT NULL,
  qtde_nota NUMERIC(18,6) NOT NULL,
  peso_nota NUMERIC(18,6) NOT NULL,
  valor_unitario NUMERIC(18,6) NOT NULL,
  qtde_recepcao NUMERIC(18,6) NOT NULL,
  peso_recepcao NUMERIC(18,6) NOT NULL,
  aliquota_icms NUMERIC(18,6),
  valor_frete NUMERIC(18,6)
);
CREATE INDEX ix_recepcao_mp_item_recepcao ON korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima);
CREATE INDEX ix_recepcao_mp_item_produto ON korva_pec.recepcao_materia_prima_item (codigo_produto);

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
  FROM korva_pec.recepcao_materia_prima r
  JOIN korva_pec.recepcao_materia_prima_item i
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
  FROM korva_pec.recepcao_materia_prima r
  JOIN korva_pec.recepcao_materia_prima_item i
    ON i.id_recepcao_materia_prima = r.id_recepcao_materia_prima
 WHERE r.cancelado = 0;
