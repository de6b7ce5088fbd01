#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace korva::host {

// One hand-over row of korva.korva_session: the name without the "*BDE*"
// prefix, the value and its order number.
struct LinhaEntrega {
    QString nome;
    QString valor;
    int ordem = 0;
    bool operator==(const LinhaEntrega&) const = default;
};

// The rows the host hands over to the module for a connection URL: the
// connection parameters a self-connection of the module would use ("SERVER
// NAME" = the URL without any password, "USER NAME" for PostgreSQL when the
// URL names one), LANGUAGE and "DEFAULT COMPANY". No password is ever handed
// over: a self-connection takes it from the deployment settings, PGPASSWORD
// or ~/.pgpass. Throws sql::SqlError on a malformed URL.
QList<LinhaEntrega> linhasEntrega(const QString& url, int idioma, int empresa);

// The host's connection to the suite, opened under its own name and prepared
// as the suite's connections are; the session's current company is set.
// Closed and removed on destruction.
class SessaoHost {
public:
    // Throws sql::SqlError naming what failed (never a password).
    explicit SessaoHost(const QString& url);
    ~SessaoHost();
    SessaoHost(const SessaoHost&) = delete;
    SessaoHost& operator=(const SessaoHost&) = delete;

    QSqlDatabase& conexao() { return conexao_; }

    // Makes `empresa` the session's current company.
    void definirEmpresa(int empresa);
    // Writes the hand-over rows ("*BDE*" + name) into korva.korva_session,
    // replacing hand-over rows of this session that nobody read.
    void gravarEntrega(const QList<LinhaEntrega>& linhas);

private:
    QString nome_;
    QSqlDatabase conexao_;
};

} // namespace korva::host
