/*
 * Loads named SQL statements from the Qt resources, replaces their include lines with the text of
 * other statements, and keeps each expanded result in memory for later calls.
 */
#include "instrucoes_sql.h"

#include <platform/report/report_types.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// Stays outside the namespace because Q_INIT_RESOURCE declares a global function and fails to link
// from inside one.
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
        throw report::ReportError(QStringLiteral("Instrução SQL \"%1\" não encontrada nos recursos.").arg(nome));
    return QString::fromUtf8(f.readAll());
}

// Copies the text between include lines and expands each included file in turn. The statement
// itself is depth 0, so four nested levels pass and the fifth throws, which also stops a file that
// includes itself.
QString expandir(const QString& texto, int profundidade)
{
    if (profundidade > 4)
        throw report::ReportError(QStringLiteral("Inclusões de instruções SQL aninhadas demais."));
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

} // namespace

QString instrucaoSql(const QString& nome)
{
    static QHash<QString, QString> cache;
    if (cache.isEmpty())
        iniciarRecursosMateriaPrima();
    auto it = cache.constFind(nome);
    if (it != cache.constEnd())
        return *it;
    // A failure throws before the insert, so no partial text is cached.
    const QString texto = expandir(lerArquivo(nome), 0);
    cache.insert(nome, texto);
    return texto;
}

} // namespace korva::materia_prima
