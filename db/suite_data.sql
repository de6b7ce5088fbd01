-- Fixed contents of the suite database, one text for every backend: the
-- tables are named without their schema (SQLite keeps them in the main file;
-- PostgreSQL finds them in korva through the search_path that
-- suite_roles.sql sets before this script runs).
INSERT INTO dual (dummy) VALUES ('X');

-- User messages for error texts of PostgreSQL, SQLite and Oracle; the first
-- pattern by ORDEM wins; patterns are compared upper-cased.
INSERT INTO erro_mensagem (id_erro_mensagem, ordem, padrao, mensagem) VALUES
 (1, 10, '%DUPLICATE KEY%', 'Registro já cadastrado. Verifique os dados informados.'),
 (2, 10, '%UNIQUE CONSTRAINT%', 'Registro já cadastrado. Verifique os dados informados.'),
 (3, 10, '%ORA-00001%', 'Registro já cadastrado. Verifique os dados informados.'),
 (4, 20, '%FOREIGN KEY%', 'O registro está relacionado a outros cadastros e não pode ser alterado ou excluído.'),
 (5, 20, '%ORA-02292%', 'O registro está relacionado a outros cadastros e não pode ser alterado ou excluído.'),
 (6, 20, '%ORA-02291%', 'O registro referenciado não existe. Verifique os códigos informados.'),
 (7, 30, '%NOT NULL%', 'Existe um campo obrigatório não preenchido.'),
 (8, 30, '%NULL VALUE IN COLUMN%', 'Existe um campo obrigatório não preenchido.'),
 (9, 30, '%ORA-01400%', 'Existe um campo obrigatório não preenchido.'),
 (10, 40, '%PERMISSION DENIED%', 'Usuário sem permissão para esta operação. Procure o administrador do sistema.'),
 (11, 40, '%INSUFFICIENT PRIVILEGE%', 'Usuário sem permissão para esta operação. Procure o administrador do sistema.'),
 (12, 40, '%ORA-01031%', 'Usuário sem permissão para esta operação. Procure o administrador do sistema.'),
 (13, 50, '%DEADLOCK%', 'O registro está em uso por outro usuário. Tente novamente.'),
 (14, 50, '%DATABASE IS LOCKED%', 'O registro está em uso por outro usuário. Tente novamente.'),
 (15, 50, '%LOCK TIMEOUT%', 'O registro está em uso por outro usuário. Tente novamente.'),
 (16, 50, '%ORA-00054%', 'O registro está em uso por outro usuário. Tente novamente.'),
 (17, 60, '%DIVISION BY ZERO%', 'Divisão por zero nos dados do período: verifique os lançamentos (quantidade ou peso zerados).'),
 (18, 60, '%ORA-01476%', 'Divisão por zero nos dados do período: verifique os lançamentos (quantidade ou peso zerados).'),
 (19, 70, '%SERVER CLOSED THE CONNECTION%', 'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
 (20, 70, '%NO CONNECTION TO THE SERVER%', 'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
 (21, 70, '%ORA-03113%', 'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
 (22, 70, '%ORA-03114%', 'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
 (23, 80, '%VALUE TOO LONG%', 'Um valor informado excede o tamanho permitido.'),
 (24, 80, '%ORA-12899%', 'Um valor informado excede o tamanho permitido.'),
 (25, 80, '%NUMERIC FIELD OVERFLOW%', 'Um valor informado excede o tamanho permitido.'),
 (26, 90, '%DOES NOT EXIST%', 'Objeto do banco de dados não encontrado. A base de dados pode estar desatualizada; procure o suporte.'),
 (27, 90, '%NO SUCH TABLE%', 'Objeto do banco de dados não encontrado. A base de dados pode estar desatualizada; procure o suporte.'),
 (28, 90, '%NO SUCH FUNCTION%', 'Objeto do banco de dados não encontrado. A base de dados pode estar desatualizada; procure o suporte.'),
 (29, 90, '%ORA-00942%', 'Objeto do banco de dados não encontrado. A base de dados pode estar desatualizada; procure o suporte.');
