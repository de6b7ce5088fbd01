-- Slaughter lines: one row per priced slaughter-lot line of a settlement of a
-- cattle purchase order, with its costing. Used as a derived table by the
-- summary and analytic statements; needs :CODIGO_EMPRESA, :DATA_INICIAL,
-- :DATA_FINAL (filters at the innermost level).
SELECT L4.SEXO, L4.ID_ORDEM_COMPRA_GADO, L4.ID_ESPECIE_GADO, L4.DATA_ABATE,
       L4.CODIGO_PECUARISTA, L4.PECUARISTA, L4.CODIGO_CIDADE, L4.CIDADE,
       L4.CODIGO_EMPRESA, L4.RAZAO_SOCIAL, L4.UF, L4.RASTREADO, L4.PRAZO,
       0 AS CODIGO_PRODUTO, L4.DESCRICAO_PRODUTO, L4.QUANTIDADE, L4.PESO,
       L4.ARROBA_CABECA, L4.VALOR_UNITARIO, L4.VALOR_COMPRA, L4.KM_NEGOCIADO,
       L4.VALOR_FRETE, L4.ASSESSOR, L4.COMISSAO,
       L4.VALOR_COMPRA + L4.VALOR_FRETE + L4.COMISSAO AS TOTAL,
       CASE WHEN L4.QUANTIDADE = 0 THEN 0
            ELSE (L4.VALOR_COMPRA + L4.VALOR_FRETE + L4.COMISSAO) / L4.QUANTIDADE END AS VALOR_CABECA,
       CASE WHEN L4.PESO = 0 THEN 0
            ELSE (L4.VALOR_COMPRA + L4.VALOR_FRETE + L4.COMISSAO) / (L4.PESO / 15) END AS VALOR_ARROBA,
       CASE WHEN L4.PESO = 0 THEN 0
            ELSE (L4.VALOR_COMPRA + L4.VALOR_FRETE + L4.COMISSAO) / L4.PESO END AS VALOR_KG,
       L4.VALOR_COMPRA_BRUTO, L4.VALOR_ICMS,
       L4.TIPO_PESO, L4.PESO AS PESO_LOTE_ABATE_PRECO, L4.TIPO_NEGOCIACAO
  FROM (
    -- level 3: ICMS and the value net of it
    SELECT L3.*, L3.VALOR_COMPRA_BRUTO - L3.VALOR_ICMS AS VALOR_COMPRA
      FROM (
        SELECT L2.*, ROUND(L2.VALOR_COMPRA_BRUTO * L2.ALIQUOTA_ICMS / 100, 2) AS VALOR_ICMS
          FROM (
            -- level 2: the agent's commission of the line
            SELECT L1.*,
                   CASE WHEN L1.METODO_CALCULO IN ('V', 'K') THEN L1.COMISSAO_BASE
                        ELSE ROUND(L1.COMISSAO_BASE * L1.ALIQUOTA_RATEIO_OC, 2) END AS COMISSAO
              FROM (
                -- level 1: the line's share of its order
                SELECT L0.*,
                       L0.VALOR_LIQUIDO
                         / CASE WHEN L0.VALOR_COMPRA_TOTAL_OC = 0 THEN 1 ELSE L0.VALOR_COMPRA_TOTAL_OC END
                         AS ALIQUOTA_RATEIO_OC
                  FROM (
                    SELECT B.*,
                           SUM(B.VALOR_LIQUIDO) OVER (PARTITION BY B.ID_ORDEM_COMPRA_GADO) AS VALOR_COMPRA_TOTAL_OC
                      FROM (
                        -- the line join
                        SELECT EG.SEXO AS SEXO,
                               OC.ID_ORDEM_COMPRA_GADO AS ID_ORDEM_COMPRA_GADO,
                               LA.DATA AS DATA_ABATE,
                               F.CODIGO_FORNECEDOR AS CODIGO_PECUARISTA,
                               F.RAZAO_SOCIAL AS PECUARISTA,
                               CID.CODIGO AS CODIGO_CIDADE,
                               CID.DESCRICAO AS CIDADE,
                               EG.ID_ESPECIE_GADO AS ID_ESPECIE_GADO,
                               EM.CODIGO_EMPRESA AS CODIGO_EMPRESA,
                               EM.RAZAO_SOCIAL AS RAZAO_SOCIAL,
                               EST.UF AS UF,
                               CASE WHEN LA.RASTREADO = 0 THEN 'N' ELSE 'S' END AS RASTREADO,
                               PZ.PRAZO AS PRAZO,
                               CASE WHEN C.SIGLA = 'N' THEN CP.DESCRICAO
                                    ELSE COALESCE(EG.DESCRICAO, '') || ' (' || COALESCE(TRIM(C.DESCRICAO), '') || ')'
                               END AS DESCRICAO_PRODUTO,
                               LAP.QUANTIDADE AS QUANTIDADE,
                               LAP.PESO_LIQUIDO AS PESO,
                               CASE WHEN LAP.QUANTIDADE = 0 THEN 0
                                    ELSE LAP.PESO_LIQUIDO / LAP.QUANTIDADE / 15 END AS ARROBA_CABECA,
                               LAP.VALOR_UNITARIO AS VALOR_UNITARIO,
                               LAP.TIPO_PESO AS TIPO_PESO,
                               OC.PESO_MORTO AS TIPO_NEGOCIACAO,
                               ROUND(CASE WHEN LAP.PESO_LIQUIDO = 0 THEN 0
                                          ELSE LAP.PESO_LIQUIDO / 15 * LAP.VALOR_UNITARIO END, 2) AS VALOR_COMPRA_BRUTO,
                               -- N, the line's net value, rounded to the cent
                               ROUND(CASE WHEN LAP.PESO_LIQUIDO = 0 THEN 0
                                          WHEN OC.PESO_MORTO = 1 THEN
                                               LAP.PESO_LIQUIDO / 15 * LAP.VALOR_UNITARIO
                                             - LAP.PESO_LIQUIDO / 15 * LAP.VALOR_UNITARIO
                                               * CASE WHEN OC.FUNRURAL_LIVRE = 0 THEN A.ALIQUOTA_FUNRURAL / 100 ELSE 0 END
                                          ELSE LAP.PESO_LIQUIDO / 15 * LAP.VALOR_UNITARIO END, 2) AS VALOR_LIQUIDO,
                               CASE WHEN RGP.ID_RECEBIMENTO_GADO IS NULL THEN NULL
                                    ELSE COALESCE(RGP.KM_NEGOCIADO, 0) + COALESCE(RGP.KM_NEGOCIADO_TERRA, 0)
                               END AS KM_NEGOCIADO,
                               ROUND(COALESCE(FR.VALOR_FRETE / CASE WHEN CO.CABECAS = 0 THEN NULL ELSE CO.CABECAS END
                                              * CASE WHEN OC.PESO_MORTO = 0 THEN LAP.QUANTIDADE * 2 ELSE LAP.QUANTIDADE END,
                                              0), 2) AS VALOR_FRETE,
                               SUBSTR(ASSESSOR.NOME, 1, 20) AS ASSESSOR,
                               ANF.ALIQUOTA_ICMS AS ALIQUOTA_ICMS,
                               TC.METODO_CALCULO AS METODO_CALCULO,
                               CASE TC.METODO_CALCULO
                                 WHEN 'P' THEN COALESCE(CC.VALOR, 0)
                                 WHEN 'K' THEN
                                   CASE WHEN OC.PESO_MORTO = 0
                                        THEN CASE WHEN EG.SEXO = 'F' THEN TC.VALOR_CABECA_FEMEA_VIVO ELSE TC.VALOR_CABECA_MACHO_VIVO END
                                        ELSE CASE WHEN EG.SEXO = 'F' THEN TC.VALOR_CABECA_FEMEA_MORTO ELSE TC.VALOR_CABECA_MACHO_MORTO END
                                   END * LAP.PESO_LIQUIDO
                                 WHEN 'V' THEN
                                   CASE WHEN OC.PESO_MORTO = 0
                                        THEN CASE WHEN EG.SEXO = 'F' THEN TC.VALOR_CABECA_FEMEA_VIVO ELSE TC.VALOR_CABECA_MACHO_VIVO END
                                        ELSE CASE WHEN EG.SEXO = 'F' THEN TC.VALOR_CABECA_FEMEA_MORTO ELSE TC.VALOR_CABECA_MACHO_MORTO END
                                   END * LAP.QUANTIDADE
                                 ELSE ROUND(COALESCE(
                                        LAP.VALOR_UNITARIO * (TC.PERCENTUAL_PRECO_PAGO / 100) * LAP.QUANTIDADE
                                      - LAP.VALOR_UNITARIO * (TC.PERCENTUAL_PRECO_PAGO / 100) * LAP.QUANTIDADE
                                        * CASE WHEN OC.FUNRURAL_LIVRE = 0 THEN A.ALIQUOTA_FUNRURAL / 100 ELSE 0 END,
                                      0), 2)
                               END AS COMISSAO_BASE
                          FROM KORVA_PEC.ORDEM_COMPRA_GADO OC
                          JOIN KORVA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = OC.CODIGO_EMPRESA
                          JOIN KORVA_PEC.ACERTO A ON A.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                          -- only the settlement invoice with the lowest id of its settlement
                          JOIN (SELECT X.ID_ACERTO, MIN(X.ID_ACERTO_NOTA_FISCAL) AS ID_ACERTO_NOTA_FISCAL
                                  FROM KORVA_PEC.ACERTO_NOTA_FISCAL X
                                 GROUP BY X.ID_ACERTO) ANF1 ON ANF1.ID_ACERTO = A.ID_ACERTO
                          JOIN KORVA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO_NOTA_FISCAL = ANF1.ID_ACERTO_NOTA_FISCAL
                          JOIN KORVA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA
                          JOIN KORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
                          JOIN KORVA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = A.ID_PROPRIEDADE_RURAL
                          JOIN KORVA_FIN.CEP CEP ON CEP.CEP = P.CEP
                          JOIN KORVA_FIN.CIDADE CID ON CID.CODIGO = CEP.CODIGO_CIDADE
                          JOIN KORVA_MAT.ESTADO EST ON EST.UF = CID.UF
                          JOIN KORVA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO
                          JOIN KORVA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE
                          JOIN KORVA_PEC.LOTE_ABATE_PRECO LAP ON LAP.ID_LOTE_ABATE = LA.ID_LOTE_ABATE
                          JOIN KORVA_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = LAP.ID_CLASSIFICACAO_PESAGEM
                          JOIN KORVA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = CP.ID_ESPECIE_GADO
                          LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO C ON C.ID_TIPIFICACAO_GADO = LAP.ID_TIPIFICACAO_GADO
                          LEFT JOIN KORVA_PEC.ASSESSOR_PECUARIO AP ON AP.ID_ENTIDADE = OC.ID_ENTIDADE_ACESSOR
                          LEFT JOIN KORVA_VEN.ENTIDADE ASSESSOR ON ASSESSOR.ID_ENTIDADE = AP.ID_ENTIDADE
                          LEFT JOIN KORVA_PEC.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = AP.ID_TIPO_COMISSAO
                          -- the order's longest payment term (none without payment forms)
                          LEFT JOIN (SELECT FPOC.ID_ORDEM_COMPRA_GADO, MAX(COALESCE(FP.DIAS, 0)) AS PRAZO
                                       FROM KORVA_PEC.FORMA_PAGAMENTO_ORDEM_COMPRA FPOC
                                       LEFT JOIN KORVA_MAT.FORMA_PAGAMENTO FP
                                         ON FP.CODIGO_FORMA_PAGAMENTO = FPOC.CODIGO_FORMA_PAGAMENTO
                                      GROUP BY FPOC.ID_ORDEM_COMPRA_GADO) PZ
                            ON PZ.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                          -- the first reception of the order from the settlement's property
                          LEFT JOIN (SELECT R1.ID_ORDEM_COMPRA_GADO, R1.ID_PROPRIEDADE_RURAL,
                                            MIN(R1.ID_RECEBIMENTO_GADO) AS ID_RECEBIMENTO_GADO
                                       FROM KORVA_PEC.RECEBIMENTO_GADO R1
                                      GROUP BY R1.ID_ORDEM_COMPRA_GADO, R1.ID_PROPRIEDADE_RURAL) RG1
                            ON RG1.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                           AND RG1.ID_PROPRIEDADE_RURAL = A.ID_PROPRIEDADE_RURAL
                          LEFT JOIN KORVA_PEC.RECEBIMENTO_GADO RGP ON RGP.ID_RECEBIMENTO_GADO = RG1.ID_RECEBIMENTO_GADO
                          -- the order's freight and head count (any date)
                          LEFT JOIN (SELECT R2.ID_ORDEM_COMPRA_GADO, SUM(R2.VALOR_FRETE) AS VALOR_FRETE
                                       FROM KORVA_PEC.RECEBIMENTO_GADO R2
                                      GROUP BY R2.ID_ORDEM_COMPRA_GADO) FR
                            ON FR.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                          LEFT JOIN (SELECT LA2.ID_ORDEM_COMPRA_GADO, SUM(LAP2.QUANTIDADE) AS CABECAS
                                       FROM KORVA_PEC.LOTE_ABATE LA2
                                       JOIN KORVA_PEC.LOTE_ABATE_PRECO LAP2 ON LAP2.ID_LOTE_ABATE = LA2.ID_LOTE_ABATE
                                      GROUP BY LA2.ID_ORDEM_COMPRA_GADO) CO
                            ON CO.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                          -- the agent's account entries of every settlement of the order
                          LEFT JOIN (SELECT A3.ID_ORDEM_COMPRA_GADO, SUM(CCE.VALOR) AS VALOR
                                       FROM KORVA_VEN.CONTA_CORRENTE_ENTIDADE CCE
                                       JOIN KORVA_PEC.ACERTO A3 ON A3.ID_ACERTO = CCE.ID_ACERTO
                                      GROUP BY A3.ID_ORDEM_COMPRA_GADO) CC
                            ON CC.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                         WHERE A.CANCELADO = 0
                           AND NE.TIPO IS NULL
                           -- dead-weight orders keep their dead-weight lines, the others their live-weight lines
                           -- (written so that no planner takes it for a lookup key of the priced lines)
                           AND CASE WHEN OC.PESO_MORTO = 1
                                    THEN CASE WHEN LAP.TIPO_PESO = 'M' THEN 1 ELSE 0 END
                                    ELSE CASE WHEN LAP.TIPO_PESO = 'V' THEN 1 ELSE 0 END
                               END = 1
                           AND OC.CODIGO_EMPRESA = CASE WHEN :CODIGO_EMPRESA = 0 THEN OC.CODIGO_EMPRESA ELSE :CODIGO_EMPRESA END
                           AND LA.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL
                      ) B
                  ) L0
              ) L1
          ) L2
      ) L3
  ) L4
