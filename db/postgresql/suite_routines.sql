-- Suite routines (PostgreSQL), reached unqualified through the database's
-- search_path (korva, public). Every routine is callable as
--   SELECT f(...) AS x FROM dual

-- ---------------------------------------------------------------- session rows
-- A random key of this session, made on first use and kept in a session
-- setting. It stands for the session in korva_priv.sessao_valor, which no
-- application user can read, so no session can learn another one's key.
-- (A pid is reused after a session ends, and the start time of a backend is
-- hidden from a session once it has changed its role.)
CREATE FUNCTION korva.sessao_chave() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_chave text := current_setting('korva.sessao_chave', true);
BEGIN
  IF v_chave IS NULL OR length(v_chave) < 64 THEN
    v_chave := replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');
    PERFORM set_config('korva.sessao_chave', v_chave, false);
  END IF;
  RETURN v_chave;
END
$$;

CREATE TABLE korva_priv.sessao_valor (
  sessao_chave VARCHAR(64) NOT NULL DEFAULT korva.sessao_chave(),
  backend_pid INTEGER NOT NULL DEFAULT pg_backend_pid(),
  gravado_em TIMESTAMP NOT NULL DEFAULT localtimestamp,
  name VARCHAR(200) NOT NULL,
  c_value VARCHAR(4000),
  n_value NUMERIC(18,6)
);
CREATE INDEX ix_sessao_valor_chave ON korva_priv.sessao_valor (sessao_chave);

-- The rows of the calling session only: inserted, read, changed and deleted
-- through this view, never those of another session.
CREATE VIEW korva.korva_session WITH (security_barrier) AS
SELECT name, c_value, n_value
  FROM korva_priv.sessao_valor
 WHERE sessao_chave = korva.sessao_chave()
  WITH CASCADED CHECK OPTION;

-- ---------------------------------------------------------------- current company
CREATE FUNCTION korva.get_empresa() RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT NULLIF(current_setting('korva.empresa', true), '')::integer
$$;

CREATE FUNCTION korva.set_empresa(p_empresa double precision) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF p_empresa IS NULL THEN
    PERFORM set_config('korva.empresa', '', false);
    RETURN NULL;
  END IF;
  PERFORM set_config('korva.empresa', round(p_empresa)::integer::text, false);
  RETURN round(p_empresa)::integer;
END
$$;

-- ---------------------------------------------------------------- error messages
-- Runs with the owner's rights: it must answer also before the role is enabled.
CREATE FUNCTION korva.mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, korva AS $$
DECLARE
  v_mensagem text;
BEGIN
  IF p_texto IS NOT NULL THEN
    SELECT m.mensagem INTO v_mensagem
      FROM korva.erro_mensagem m
     WHERE upper(p_texto) LIKE upper(m.padrao)
     ORDER BY m.ordem, m.id_erro_mensagem
     LIMIT 1;
  END IF;
  IF v_mensagem IS NOT NULL THEN
    RETURN v_mensagem;
  END IF;
  IF p_texto IS NULL OR btrim(p_texto) = '' THEN
    RETURN 'Ocorreu um erro no banco de dados.';
  END IF;
  RETURN 'Ocorreu um erro no banco de dados:' || chr(10) || p_texto;
END
$$;

-- ---------------------------------------------------------------- accounting inconsistencies
-- Records the pending failed postings for the listing; returns how many.
CREATE FUNCTION korva.grava_inconsistencia() RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, korva AS $$
DECLARE
  v_linhas integer;
BEGIN
  INSERT INTO korva_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM korva_fis.contabilizacao_pendencia
   WHERE situacao = 'P'
   ORDER BY id_contabilizacao_pendencia;
  GET DIAGNOSTICS v_linhas = ROW_COUNT;
  UPDATE korva_fis.contabilizacao_pendencia SET situacao = 'R' WHERE situacao = 'P';
  RETURN v_linhas;
END
$$;

-- Clears the postings already recorded and reported; returns how many.
CREATE FUNCTION korva.zera_inconsistencia() RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, korva AS $$
DECLARE
  v_linhas integer;
BEGIN
  DELETE FROM korva_fis.contabilizacao_pendencia WHERE situacao = 'R';
  GET DIAGNOSTICS v_linhas = ROW_COUNT;
  RETURN v_linhas;
END
$$;

-- ---------------------------------------------------------------- session settings
-- Date input and output of the session: ISO output, day before month on input.
CREATE FUNCTION korva.set_nls_parameters() RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM set_config('DateStyle', 'ISO, DMY', false);
  PERFORM set_config('IntervalStyle', 'postgres', false);
  PERFORM set_config('extra_float_digits', '1', false);
  RETURN 1;
END
$$;

-- Checks the password of the application role. On success the caller runs
-- SET ROLE korva_user (a function cannot change the session's role).
CREATE FUNCTION korva.habilitar_papel(p_senha text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, korva AS $$
DECLARE
  v_sal text;
  v_hash text;
BEGIN
  SELECT sal, hash INTO v_sal, v_hash FROM korva_priv.papel_senha WHERE papel = 'KORVA_USER';
  IF v_hash IS NULL THEN
    RAISE EXCEPTION 'A senha do papel KORVA_USER não está configurada nesta base de dados.'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF p_senha IS NULL
     OR encode(sha256(decode(v_sal, 'hex') || convert_to(p_senha, 'UTF8')), 'hex') <> v_hash THEN
    RAISE EXCEPTION 'Senha do papel KORVA_USER incorreta.'
      USING ERRCODE = 'invalid_password';
  END IF;
  RETURN 1;
END
$$;

-- ---------------------------------------------------------------- clock, user, dates
-- The server's local clock (its time zone applied, none stored), whole seconds.
CREATE FUNCTION korva.data_hora_servidor() RETURNS timestamp
LANGUAGE sql VOLATILE AS $$
  SELECT date_trunc('second', clock_timestamp())::timestamp
$$;

CREATE FUNCTION korva.usuario_banco() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT session_user::text
$$;

-- A timestamp plus n days (n may be fractional), to the nearest second.
CREATE FUNCTION korva.somar_dias(p_data timestamp, p_dias double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_data + round(p_dias * 86400) * interval '1 second'
$$;

-- The last second of the day of a timestamp.
CREATE FUNCTION korva.fim_do_dia(p_data timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT date_trunc('day', p_data) + interval '23:59:59'
$$;

-- "DD/MM/YYYY".
CREATE FUNCTION korva.data_texto(p_data timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT to_char(p_data, 'DD/MM/YYYY')
$$;

-- ROUND(x, n) for a double precision operand (PostgreSQL has it for numeric only).
CREATE FUNCTION korva.round(p_valor double precision, p_casas integer) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
  SELECT round(p_valor::numeric, p_casas)::double precision
$$;
