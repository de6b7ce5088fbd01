#include "instrucoes_sql.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

static void iniciarRecursosMateriaPrima()
{
    Q_INIT_RESOURCE(materia_prima_sql);
}

namespace korva::materia_prima {

namespace {

QString lerArquivo(const QString& nome)
{
    QFile f(QStringLiteral(":/materia_prima/sql/%1.sql").arg(nome));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Instrução SQL \"%1\" não encontrada nos recursos.").arg(nome).toStdString());
    return QString::fromUtf8(f.readAll());
}

QString expandir(const QString& texto, int profundidade)
{
    if (profundidade > 4)
        throw std::runtime_error("Inclusões de instruções SQL aninhadas demais.");
    static const QRegularExpression inclusao(QStringLiteral("^[ \\t]*-- #incluir ([a-z_]+)[ \\t]*$"),
                                             QRegularExpression::MultilineOption);
    QString saida;
    qsizetype inicio = 0;
    auto it = inclusao.globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        saida += texto.mid(inicio, m.capturedStart() - inicio);
        saida += expandir(lerArquivo(m.captured(1)), profundidade + 1).trimmed();
        inicio = m.capturedEnd();
    }
    saida += texto.mid(inicio);
    return saida;
}

// Drops "--" comments outside quoted text: some drivers rewrite placeholders
// with a scanner that knows quotes but not comments, so an apostrophe in a
// comment would hide the placeholders after it. A first comment line without
// quotes stays, so errors name the statement.
QString semComentarios(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    const qsizetype primeiraQuebra = texto.indexOf(QLatin1Char('\n'));
    const QString primeira = texto.left(primeiraQuebra < 0 ? texto.size() : primeiraQuebra);
    if (primeira.startsWith(QLatin1String("--")) && !primeira.contains(QLatin1Char('\'')) &&
        !primeira.contains(QLatin1Char('?')) && !primeira.contains(QLatin1Char(':')))
        saida += primeira + QLatin1Char('\n');
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype fim = texto.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype ate = fim < 0 ? n : fim + 1;
            saida += texto.mid(i, ate - i);
            i = ate - 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && texto[i + 1] == QLatin1Char('-')) {
            while (i < n && texto[i] != QLatin1Char('\n'))
                ++i;
            if (i < n)
                saida += QLatin1Char('\n');
            continue;
        }
        saida += c;
    }
    return saida;
}

} // namespace

QString instrucaoSql(const QString& nome)
{
    static QHash<QString, QString> cache;
    if (cache.isEmpty())
        iniciarRecursosMateriaPrima();
    auto it = cache.constFind(nome);
    if (it != cache.constEnd())
        return *it;
    const QString texto = semComentarios(expandir(lerArquivo(nome), 0));
    cache.insert(nome, texto);
    return texto;
}

} // namespace korva::materia_prima
