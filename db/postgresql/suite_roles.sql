-- The application role KORVA_USER, its grants, and the search_path that makes
-- the suite routines and dual reachable unqualified on every connection.
-- Login users become members of korva_user (NOINHERIT) and enable it with
-- habilitar_papel(password) followed by SET ROLE korva_user.

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korva_user') THEN
    BEGIN
      CREATE ROLE korva_user NOLOGIN NOINHERIT;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL; -- created meanwhile by another database of the same cluster
    END;
  END IF;
END
$$;

DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET search_path = korva, public', current_database());
END
$$;
SET search_path = korva, public;

GRANT USAGE ON SCHEMA korva, korva_pec, korva_mat, korva_fin, korva_ven, korva_fis TO korva_user;
GRANT SELECT ON ALL TABLES IN SCHEMA korva, korva_pec, korva_mat, korva_fin, korva_ven, korva_fis TO korva_user;
GRANT INSERT, UPDATE, DELETE ON korva.korva_session TO korva_user;
GRANT INSERT, UPDATE, DELETE ON korva_pec.param_reporting_materiaprima TO korva_user;
GRANT DELETE ON korva_fis.inconsistencia_contabilizacao TO korva_user;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA korva TO korva_user;
REVOKE ALL ON SCHEMA korva_priv FROM PUBLIC;

-- Before enabling the role, a login user reaches only dual and the harmless
-- routines (habilitar_papel among them); what writes stays with korva_user.
GRANT USAGE ON SCHEMA korva TO PUBLIC;
GRANT SELECT ON korva.dual, korva.suite_versao TO PUBLIC;
REVOKE EXECUTE ON FUNCTION korva.grava_inconsistencia(), korva.zera_inconsistencia() FROM PUBLIC;
