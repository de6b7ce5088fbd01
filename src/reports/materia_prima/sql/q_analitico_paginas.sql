-- Q_Analitico for the report's pages (preview, printer, PDF): the same lines in
-- the same order as q_analitico, with the columns the analytic layout prints and
-- TIPO, without the sums and averages repeated on every row: the layout adds
-- up its section and grand totals itself as the lines pass.
SELECT X.SEXO,
       X.DATA,
       X.CODIGO_FORNECEDOR,
       X.NOME_FORNECEDOR,
       X.CIDADE_FORNECEDOR,
       X.UF_FORNECEDOR,
       X.RASTREADO,
       X.DESCRICAO_PRODUTO,
       X.QTDE_NOTA,
       X.PESO_NOTA,
       X.VALOR_ICMS,
       X.VALOR_FRETE,
       X.TOTAL,
       X.VALOR_UNITARIO,
       X.PRAZO_MEDIO,
       X.TIPO,
       X.ARROBA_CABECA,
       X.KM_NEGOCIADO,
       X.ASSESSOR,
       X.COMISSAO,
       X.VALOR_CABECA,
       X.VALOR_ARROBA,
       X.VALOR_KG,
       X.VALOR_COMPRA_BRUTO,
       X.P_USUARIO,
       CASE WHEN X.TIPO = 'A' AND X.SEXO = 'F' THEN 'FÊMEAS ABATIDAS'
            WHEN X.TIPO = 'A' AND X.SEXO = 'M' THEN 'MACHOS ABATIDOS'
            ELSE 'COMPRAS' END AS QUEBRA
  FROM (
-- #incluir linhas_analitico
  ) X
 ORDER BY X.SEXO NULLS LAST, X.DATA NULLS LAST, X.NOME_FORNECEDOR NULLS LAST,
          X.DESCRICAO_PRODUTO NULLS LAST, X.NOTA NULLS LAST,
          -- then the lines these leave tied (lines of one document, date and
          -- product) in one fixed order, the same for every text of the statement
          X.SEQUENCIAL_PRODUTO NULLS LAST, X.QTDE_NOTA NULLS LAST, X.PESO_NOTA NULLS LAST,
          X.VALOR_UNITARIO NULLS LAST, X.TOTAL NULLS LAST, X.COMISSAO NULLS LAST, X.VALOR_FRETE NULLS LAST,
          X.VALOR_ICMS NULLS LAST, X.PRAZO_MEDIO NULLS LAST, X.KM_NEGOCIADO NULLS LAST, X.ASSESSOR NULLS LAST,
          X.RASTREADO NULLS LAST, X.CODIGO_FORNECEDOR NULLS LAST, X.CIDADE_FORNECEDOR NULLS LAST,
          X.UF_FORNECEDOR NULLS LAST
