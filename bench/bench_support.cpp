#include "bench_support.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace korva::bench {

namespace {
const QString kAdmin = QStringLiteral("bench-admin");
}

QString novaBasePostgres(const QString& conninfo, const QString& prefixo, QString* nome)
{
    *nome = prefixo + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QSqlDatabase admin = QSqlDatabase::contains(kAdmin) ? QSqlDatabase::database(kAdmin, false)
                                                        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
    for (const QString& parte : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString chave = parte.section(QLatin1Char('='), 0, 0), valor = parte.section(QLatin1Char('='), 1);
        if (chave == QLatin1String("host")) admin.setHostName(valor);
        else if (chave == QLatin1String("port")) admin.setPort(valor.toInt());
        else if (chave == QLatin1String("user")) admin.setUserName(valor);
        else if (chave == QLatin1String("dbname")) admin.setDatabaseName(valor);
    }
    if (!admin.open())
        return {};
    QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + *nome);
    admin.close();
    QString url = conninfo;
    url.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + *nome);
    return url;
}

void removerBasePostgres(const QString& nome)
{
    if (!QSqlDatabase::contains(kAdmin))
        return;
    QSqlDatabase admin = QSqlDatabase::database(kAdmin);
    if (admin.open())
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + nome);
}

QStringList argumentosDoPrograma(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return args;
}

QString opcao(const QStringList& args, const QString& nome, const QString& padrao)
{
    const int i = int(args.indexOf(nome));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : padrao;
}

} // namespace korva::bench
