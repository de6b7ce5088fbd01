#include "query_helpers.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace korva::data {

namespace {

QString upperAsciiOnly(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return text;
}

// The key as the text bound to the statement: a whole number as its digits.
QString keyText(const QVariant& key)
{
    if (key.isNull())
        return QString();
    switch (key.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = key.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return key.toString();
    }
}

void requireIdentifier(const QString& what, const QString& name, bool qualified)
{
    if (!isPlainIdentifier(name, qualified))
        throw sql::SqlError(QStringLiteral("BuscaValor: %1 \"%2\" não é um nome simples de %3.")
                                .arg(what, name.left(64),
                                     qualified ? QStringLiteral("tabela (esquema.nome)") : QStringLiteral("coluna")));
}

} // namespace

bool isPlainIdentifier(const QString& name, bool qualified)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_$#]*\\z"));
    static const QRegularExpression schemaQualified(
        QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?\\z"));
    return (qualified ? schemaQualified : plain).match(name).hasMatch();
}

QString NomeEmpresa(sql::Database& db, double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    sql::Query q(db);
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.bindValue(QStringLiteral("empresa"), empresa);
    const sql::DataSet ds = q.open();
    return ds.isEmpty() ? QString() : upperAsciiOnly(ds.text(0, QStringLiteral("NOME")));
}

std::optional<QImage> LogotipoEmpresa(sql::Database& db)
{
    try {
        sql::Query q(db);
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = get_empresa()")});
        const sql::DataSet ds = q.open();
        if (ds.isEmpty() || ds.isNull(0, QStringLiteral("LOGOTIPO")))
            return std::nullopt;
        QByteArray bytes = ds.value(0, QStringLiteral("LOGOTIPO")).toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

QStringList buscaValorStatement(const QString& table, const QString& column, const QString& keyColumn,
                                const QString& extraCondition)
{
    requireIdentifier(QStringLiteral("a tabela"), table, true);
    requireIdentifier(QStringLiteral("a coluna"), column, false);
    requireIdentifier(QStringLiteral("a coluna-chave"), keyColumn, false);
    QStringList lines{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                      + keyColumn + QStringLiteral(" = :1")};
    if (!extraCondition.isEmpty())
        lines << QStringLiteral("AND (") + extraCondition + QLatin1Char(')');
    return lines;
}

QVariant BuscaValor(sql::Database& db, const QString& table, const QString& column, const QString& keyColumn,
                    const QString& extraCondition, const QVariant& key)
{
    const QStringList statement = buscaValorStatement(table, column, keyColumn, extraCondition);
    sql::Query q(db);
    q.setSql(statement);
    q.bindValue(QStringLiteral("1"), keyText(key));
    const sql::DataSet ds = q.open();
    if (ds.isEmpty() || ds.fieldCount() == 0)
        return QVariant();
    return ds.value(0, 0);
}

int EmpresaAtual(sql::Database& db)
{
    sql::Query q(db);
    q.setSql(QStringLiteral("select get_empresa() EMPRESA from dual"));
    const sql::DataSet ds = q.open();
    if (ds.isEmpty() || ds.isNull(0, QStringLiteral("EMPRESA")))
        return 0;
    const double v = ds.number(0, QStringLiteral("EMPRESA"));
    if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())))
        throw sql::SqlError(QStringLiteral("O código da empresa atual (%1) não cabe num inteiro.").arg(v));
    return int(std::lround(v));
}

QDateTime DataHoraServidor(sql::Database& db)
{
    sql::Query q(db);
    q.setSql(QStringLiteral("select data_hora_servidor() \"Data\" from dual"));
    const sql::DataSet ds = q.open();
    if (ds.isEmpty())
        throw sql::SqlError(QStringLiteral("O servidor não informou a data e a hora."));
    return ds.dateTime(0, QStringLiteral("Data"));
}

void SetEmpresa(sql::Database& db, double empresa)
{
    sql::Query q(db);
    q.setSql(QStringLiteral("select set_empresa(:empresa) from dual"));
    q.bindValue(QStringLiteral("empresa"), empresa);
    q.open();
}

} // namespace korva::data
