/*
 * Gives the host a database connection of its own, on which it can set the session's company and
 * store the rows that hand the session over. linhasEntrega builds those rows from the URL,
 * language and company without touching a database, and gravarEntrega replaces the stored set with
 * them. A statement that fails surfaces as an SqlError from executar.
 */
#include "sessao_host.h"

#include <data/session_parameters.h>
#include <data/suite_database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/sql_error.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace korva::host {

namespace {
void executar(QSqlQuery& q, const QString& oQue)
{
    if (!q.exec())
        throw sql::SqlError(QStringLiteral("%1: %2").arg(oQue, q.lastError().text()), q.lastError().databaseText());
}
} // namespace

// Rows are numbered from 1 without gaps: SQLite gives three, PostgreSQL four, or three when the
// URL names no user.
QList<LinhaEntrega> linhasEntrega(const QString& url, int idioma, int empresa)
{
    const sql::DatabaseUrl u = sql::DatabaseUrl::parse(url);
    QList<LinhaEntrega> linhas;
    int ordem = 0;
    if (u.backend == sql::Backend::SQLite) {
        // The absolute path keeps the row independent of the working folder.
        linhas.append({QStringLiteral("SERVER NAME"),
                       QStringLiteral("sqlite:") + QDir(u.sqliteDir).absolutePath(), ++ordem});
    } else {
        linhas.append({QStringLiteral("SERVER NAME"), u.redacted(), ++ordem});
        const QString usuario = u.pg.value(QStringLiteral("user"));
        if (!usuario.isEmpty())
            linhas.append({QStringLiteral("USER NAME"), usuario, ++ordem});
    }
    linhas.append({QStringLiteral("LANGUAGE"), QString::number(idioma), ++ordem});
    linhas.append({QStringLiteral("DEFAULT COMPANY"), QString::number(empresa), ++ordem});
    return linhas;
}

// Qt keeps connections in a registry by name, and adding a name twice replaces the first
// connection; the UUID keeps sessions apart.
SessaoHost::SessaoHost(const QString& url)
    : nome_(QStringLiteral("korva-host-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    conexao_ = data::openSuiteConnection(url, nome_);
}

SessaoHost::~SessaoHost()
{
    conexao_.close();
    // The member must let go of the connection before removeDatabase, or Qt warns that it is still
    // in use.
    conexao_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_);
}

void SessaoHost::definirEmpresa(int empresa)
{
    QSqlQuery q(conexao_);
    q.prepare(QStringLiteral("select set_empresa(?) from dual"));
    q.addBindValue(double(empresa));
    executar(q, QStringLiteral("Não foi possível definir a empresa da sessão"));
}

// All rows are checked before the delete, so a refused value leaves the stored rows as they were.
void SessaoHost::gravarEntrega(const QList<LinhaEntrega>& linhas)
{
    // A row the module would refuse (a line break in a value) is refused here first.
    for (const LinhaEntrega& l : linhas)
        data::handOverParameter(l.nome, l.valor);
    QSqlQuery limpa(conexao_);
    // For this to clear the rows of an earlier call, kHandOverPrefix has to begin with these five
    // characters.
    limpa.prepare(QStringLiteral("delete from korva.korva_session where substr(name, 1, 5) = '*BDE*'"));
    executar(limpa, QStringLiteral("Não foi possível limpar a passagem de sessão"));
    for (const LinhaEntrega& l : linhas) {
        QSqlQuery q(conexao_);
        q.prepare(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values (?, ?, ?)"));
        q.addBindValue(QString::fromLatin1(data::kHandOverPrefix) + l.nome);
        q.addBindValue(l.valor);
        q.addBindValue(double(l.ordem));
        executar(q, QStringLiteral("Não foi possível gravar a passagem de sessão (%1)").arg(l.nome));
    }
}

} // namespace korva::host
