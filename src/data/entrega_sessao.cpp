#include "entrega_sessao.h"


#include <platform/sql/database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/dataset.h>
#include <platform/sql/param_list.h>
#include <platform/sql/query.h>
#include <platform/error/error.h>
#include <platform/sql/sql_error.h>

#include <QDir>

namespace korva::data {

namespace {

// substr rather than LIKE: the prefix is matched with its letter case on
// every backend (SQLite's LIKE ignores it), and its asterisks are plain
// characters.
QString kFiltroEntrega()
{
    return QStringLiteral(" where substr(name, 1, 5) = '*BDE*'");
}

bool temQuebraDeLinha(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

ParametroEntrega parametroEntrega(const QString& nomeLinha, const QString& value)
{
    QString name = nomeLinha;
    name.remove(QLatin1String(kPrefixoEntrega), Qt::CaseSensitive);
    // What may be shown of a name that is refused: its first line, cut short.
    QString shown = name.left(64);
    for (const QChar stop : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('=')})
        shown = shown.section(stop, 0, 0);
    const auto refuse = [&shown](const QString& why) {
        return OptionError(QStringLiteral("O parâmetro de sessão \"%1\" entregue pelo programa principal %2: "
                                            "a passagem de sessão foi recusada.")
                                 .arg(shown, why));
    };
    if (name.trimmed().isEmpty())
        throw refuse(QStringLiteral("não tem nome"));
    if (name.size() > kMaxNomeEntrega)
        throw refuse(QStringLiteral("tem um nome de mais de %1 caracteres").arg(kMaxNomeEntrega));
    if (temQuebraDeLinha(name) || name.contains(QLatin1Char('=')))
        throw refuse(QStringLiteral("tem uma quebra de linha ou '=' no nome"));
    if (temQuebraDeLinha(value))
        throw refuse(QStringLiteral("tem uma quebra de linha no valor"));
    if (value.size() > kMaxValorEntrega)
        throw refuse(QStringLiteral("tem um valor de mais de %1 caracteres").arg(kMaxValorEntrega));
    return {name, value};
}

QString linhaEntrega(const QString& nomeLinha, const QString& valor)
{
    const auto [nome, v] = parametroEntrega(nomeLinha, valor);
    return nome + QLatin1Char('=') + v;
}

QList<ParametroEntrega> parametrosEntrega(const QString& url, int idioma, int empresa)
{
    const sql::DatabaseUrl u = sql::DatabaseUrl::parse(url);
    QList<ParametroEntrega> p;
    if (u.backend == sql::Backend::SQLite) {
        p.append({QStringLiteral("SERVER NAME"), QStringLiteral("sqlite:") + QDir(u.sqliteDir).absolutePath()});
    } else {
        p.append({QStringLiteral("SERVER NAME"), u.redacted()});
        const QString usuario = u.pg.value(QStringLiteral("user"));
        if (!usuario.isEmpty())
            p.append({QStringLiteral("USER NAME"), usuario});
    }
    p.append({QStringLiteral("LANGUAGE"), QString::number(idioma)});
    p.append({QStringLiteral("DEFAULT COMPANY"), QString::number(empresa)});
    return p;
}

void gravarEntregaSessao(sql::Database& db, const QList<ParametroEntrega>& parametros)
{
    // A row the module would refuse (a line break in a value, a value too
    // long) is refused here, before any row is written.
    for (const auto& [nome, valor] : parametros)
        parametroEntrega(nome, valor);
    db.inTransaction([&] {
        sql::Query limpa(db);
        limpa.setSql(QStringLiteral("delete from korva.korva_session") + kFiltroEntrega());
        limpa.exec();
        int ordem = 0;
        for (const auto& [nome, valor] : parametros) {
            sql::Query q(db);
            q.setSql(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values (:nome, :valor, :ordem)"));
            q.bindValue(QStringLiteral("nome"), QString::fromLatin1(kPrefixoEntrega) + nome);
            q.bindValue(QStringLiteral("valor"), valor);
            q.bindValue(QStringLiteral("ordem"), double(++ordem));
            try {
                q.exec();
            } catch (const sql::SqlError& e) {
                throw sql::SqlError(
                    QStringLiteral("Não foi possível gravar a passagem de sessão (%1): %2").arg(nome, e.message()),
                    e.databaseText());
            }
        }
    });
}

QStringList lerLinhasEntregaSessao(sql::Database& db)
{
    sql::Query q(db);
    // Rows without an order number come last.
    q.setSql(QStringList{
        QStringLiteral("select * from korva.korva_session"),
        kFiltroEntrega(),
        QStringLiteral(" order by case when n_value is null then 1 else 0 end, n_value"),
    });
    const sql::DataSet rows = q.open();
    // Each row stays one (name, value) pair up to the parameter list; a row
    // that a line of the list could not hold is refused here.
    QStringList list;
    for (int r = 0; r < rows.rowCount(); ++r)
        list << linhaEntrega(rows.text(r, QStringLiteral("name")), rows.text(r, QStringLiteral("c_value")));

    q.setSql(QStringLiteral("delete from korva.korva_session") + kFiltroEntrega());
    q.exec();
    return list;
}

} // namespace korva::data
