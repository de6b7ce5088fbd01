#pragma once

#include <QString>

struct sqlite3;

namespace korva::data {

// Registers the suite routines on one SQLite connection:
//   get_empresa(), set_empresa(n), mensagem_erro(text), grava_inconsistencia(),
//   zera_inconsistencia(), set_nls_parameters(), habilitar_papel(password),
//   data_hora_servidor(), usuario_banco(), somar_dias(ts, n), fim_do_dia(ts),
//   data_texto(ts), lpad(text, n [, fill]), rpad(text, n [, fill]).
// The session state (current company, enabled role) belongs to the connection
// and is released with it. Returns false when SQLite refused a registration.
bool registerSuiteFunctions(sqlite3* handle);

// Salted hash of the role password as stored in papel_senha: SHA-256 over the
// salt's bytes followed by the password's UTF-8 bytes, both in hex.
struct RoleHash {
    QString salt;
    QString hash;
};
RoleHash hashRolePassword(const QString& password);          // with a new random salt
QString hashRolePassword(const QString& password, const QString& saltHex);

} // namespace korva::data
