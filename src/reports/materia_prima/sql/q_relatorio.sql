-- Q_Relatorio - the header of the summary report.
SELECT CASE WHEN :codigo_empresa = 0 THEN '0 - Todas'
            ELSE (SELECT CAST(E.CODIGO_EMPRESA AS INTEGER) || ' - ' || E.RAZAO_SOCIAL
                    FROM KORVA_FIS.EMPRESA E
                   WHERE E.CODIGO_EMPRESA = :codigo_empresa)
       END AS P_EMPRESA,
       data_texto(:data_inicial) || ' a ' || data_texto(:data_final) AS P_PERIODO,
       usuario_banco() AS P_USUARIO
  FROM dual
