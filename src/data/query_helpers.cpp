/*
 * Asks the database small questions about companies, the server clock and single values, and
 * returns the answers as Qt types. Each query function sets its SQL on a fresh query, binds a
 * value where it has one, opens it and reads at most the first row. BuscaValor alone takes names
 * from its caller, so its SQL comes from buscaValorStatement, which passes each name through
 * isPlainIdentifier first. A logo is recognised by QImageReader, checked by pngProblem if it is a
 * PNG, and only then decoded. The current company lives in the database session: SetEmpresa
 * changes what EmpresaAtual and LogotipoEmpresa find afterwards.
 */
#include "query_helpers.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

namespace korva::data {

namespace {

// Works on its own copy of the text and lowers each code from a to z by 32, so "São João" becomes
// "SãO JOãO". QString::toUpper would raise the accented letters too.
QString upperAsciiOnly(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return text;
}

// Why the bytes of a PNG picture would not decode whole: empty when they
// would. Qt's PNG reader lets libpng print its own errors ("libpng error:
// Read Error") straight to stderr, around any message handler, so a logo is
// checked here before the reader sees it: the signature, every chunk within
// the data with its CRC, the header first, the image data a whole zlib
// stream, and the end chunk last.
QString pngProblem(const QByteArray& bytes)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The size is tested first, so that memcmp has eight bytes to read.
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return QStringLiteral("sem a assinatura PNG");
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return QStringLiteral("sem memória para conferir os dados");
    // Frees the zlib state on each way out of the function. It is declared only after inflateInit
    // has succeeded, because before that there is nothing to free.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    bool streamEnded = false;
    bool sawData = false;
    // The unpacked pixels land here and are overwritten on every round: only whether the stream
    // unpacks matters, so a large picture needs no more memory than a small one.
    uchar sink[16384];
    qsizetype at = 8;
    // Walks chunk by chunk. With the IHDR at byte 8 and its 13 bytes of data, the next chunk
    // starts at 8 + 12 + 13 = 33. The walk ends at IEND or at the first problem, and bytes after
    // IEND are not looked at.
    for (int index = 0;; ++index) {
        // Twelve bytes are the smallest chunk: four of length, four of type, four of CRC. Below
        // that, not even the length and type could be read in full.
        if (size - at < 12)
            return QStringLiteral("termina no byte %1 de um bloco (%2 bytes ao todo); falta o bloco IEND").arg(at).arg(size);
        const quint32 length = qFromBigEndian<quint32>(data + at);
        const QByteArray type = QByteArray(reinterpret_cast<const char*>(data + at + 4), 4);
        // The length comes from the data, so it is held against what is left before the body or
        // its CRC is touched.
        if (length > quint32(size - at - 12))
            return QStringLiteral("o bloco %1 de %2 bytes no byte %3 passa do fim dos dados (%4 bytes ao todo)")
                .arg(QString::fromLatin1(type.toPercentEncoding()))
                .arg(length)
                .arg(at)
                .arg(size);
        const uchar* body = data + at + 8;
        // A PNG chunk's CRC covers the type and the data but not the length field, hence the start
        // at byte 4 and the 4 extra bytes.
        const quint32 crc = quint32(crc32(crc32(0L, Z_NULL, 0), data + at + 4, uInt(length + 4)));
        if (crc != qFromBigEndian<quint32>(body + length))
            return QStringLiteral("o bloco %1 no byte %2 tem o CRC errado").arg(QString::fromLatin1(type.toPercentEncoding())).arg(at);
        // Requiring 13 bytes here also guarantees that the width and height read below lie inside
        // the chunk.
        if (index == 0 && (type != "IHDR" || length != 13))
            return QStringLiteral("o primeiro bloco não é o cabeçalho IHDR");
        if (index == 0) {
            const quint32 width = qFromBigEndian<quint32>(body);
            const quint32 height = qFromBigEndian<quint32>(body + 4);
            if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
                return QStringLiteral("o cabeçalho dá o tamanho %1 × %2").arg(width).arg(height);
        }
        if (type == "IDAT") {
            // The image data is one zlib stream that may be cut across several IDAT chunks, so z
            // keeps its state from chunk to chunk. Once the stream has ended, a further IDAT has
            // nothing to continue.
            if (streamEnded)
                return QStringLiteral("há dados de imagem depois do fim do fluxo comprimido");
            sawData = true;
            z.next_in = const_cast<uchar*>(body);
            z.avail_in = uInt(length);
            // One chunk can unpack to more than the sink holds, so inflate is called until the
            // chunk's input is used up or the stream ends. Z_BUF_ERROR means that no progress was
            // possible; with input and room both left, it counts as corrupt data.
            while (z.avail_in > 0 && !streamEnded) {
                z.next_out = sink;
                z.avail_out = sizeof sink;
                const int r = inflate(&z, Z_NO_FLUSH);
                if (r == Z_STREAM_END)
                    streamEnded = true;
                else if (r != Z_OK && r != Z_BUF_ERROR)
                    return QStringLiteral("os dados de imagem comprimidos estão corrompidos (%1)")
                        .arg(QString::fromLatin1(z.msg ? z.msg : "zlib"));
                else if (r == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0)
                    return QStringLiteral("os dados de imagem comprimidos estão corrompidos");
            }
        }
        at += 12 + qsizetype(length);
        if (type == "IEND")
            break;
    }
    // Reached only through IEND. A file with no IDAT, or whose stream stops early although every
    // CRC is right, is caught here.
    if (!sawData || !streamEnded)
        return QStringLiteral("os dados de imagem comprimidos estão incompletos");
    return {};
}

// The key as the text bound to the statement: a whole number as its digits.
QString keyText(const QVariant& key)
{
    if (key.isNull())
        return QString();
    switch (key.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Every whole double below 9.0e15 is exact, as the limit lies under 2^53 (about 9.007e15).
        // The detour through qint64 keeps the digits plain: 1e15 gives "1000000000000000", where
        // the 'g' format below would give "1e+15". 2.5 is not whole and goes out as "2.5".
        const double d = key.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return key.toString();
    }
}

// Throws before the name can reach a statement. The message shows at most 64 characters of it, and
// the three texts go in with one arg call, so a "%1" inside the name is not taken for a place
// marker.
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
    // \A and \z tie the match to the whole text; "$" would also accept a line break after the
    // name. "EMPRESA" passes, "1EMPRESA" and "A B" do not.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_$#]*\\z"));
    // The dotted part may appear once: "KORVA_FIS.EMPRESA" passes, "A.B.C" does not.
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
        // The company code is read only to name the company in the log lines below.
        q.setSql(QStringList{QStringLiteral("SELECT CODIGO_EMPRESA, LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = get_empresa()")});
        const sql::DataSet ds = q.open();
        if (ds.isEmpty() || ds.isNull(0, QStringLiteral("LOGOTIPO")))
            return std::nullopt;
        const QString empresa = ds.value(0, QStringLiteral("CODIGO_EMPRESA")).toString();
        QByteArray bytes = ds.value(0, QStringLiteral("LOGOTIPO")).toByteArray();
        // The buffer reads straight from bytes, so bytes must stay alive and unchanged until the
        // reader is done.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QString problem;
        QImage image;
        if (reader.format() == "png")
            problem = pngProblem(bytes);
        // The order counts: a problem already found keeps the reader from being called at all. An
        // empty format means that no image plugin recognised the data.
        if (problem.isEmpty() && (!reader.read(&image) || image.isNull()))
            problem = reader.format().isEmpty() ? QStringLiteral("formato de imagem desconhecido")
                                                : QStringLiteral("%1: %2").arg(QString::fromLatin1(reader.format()),
                                                                               reader.errorString());
        if (problem.isEmpty())
            return image;
        qWarning("korva: o logotipo da empresa %s não é uma imagem válida; o relatório sai sem ele",
                 qUtf8Printable(empresa));
        qDebug("korva: logotipo da empresa %s (%lld bytes): %s", qUtf8Printable(empresa), qlonglong(bytes.size()),
               qUtf8Printable(problem));
        return std::nullopt;
    } catch (...) {
        // A failing query ends here too, and then neither of the log lines above is written.
        return std::nullopt;
    }
}

QStringList buscaValorStatement(const QString& table, const QString& column, const QString& keyColumn,
                                const QString& extraCondition)
{
    // All three checks come before any text is joined, since names cannot be bound as parameters.
    // Only the table may carry a schema.
    requireIdentifier(QStringLiteral("a tabela"), table, true);
    requireIdentifier(QStringLiteral("a coluna"), column, false);
    requireIdentifier(QStringLiteral("a coluna-chave"), keyColumn, false);
    QStringList lines{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                      + keyColumn + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from getting round the key: without them "A
    // = 1 OR B = 2" would also return rows with another key.
    if (!extraCondition.isEmpty())
        lines << QStringLiteral("AND (") + extraCondition + QLatin1Char(')');
    return lines;
}

QVariant BuscaValor(sql::Database& db, const QString& table, const QString& column, const QString& keyColumn,
                    const QString& extraCondition, const QVariant& key)
{
    // Built before the query exists, so a refused name raises its error without touching the
    // database.
    const QStringList statement = buscaValorStatement(table, column, keyColumn, extraCondition);
    sql::Query q(db);
    q.setSql(statement);
    // The parameter is named "1" because the statement spells it ":1".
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
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well. It must stay ahead of the rounding, whose result would not fit an int for larger
    // values.
    if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())))
        throw sql::SqlError(QStringLiteral("O código da empresa atual (%1) não cabe num inteiro.").arg(v));
    return int(std::lround(v));
}

QDateTime DataHoraServidor(sql::Database& db)
{
    sql::Query q(db);
    // The quotes keep the mixed case of the column name, which the lookup below spells the same
    // way.
    q.setSql(QStringLiteral("select data_hora_servidor() \"Data\" from dual"));
    const sql::DataSet ds = q.open();
    // With no row there is no sensible time to give back, so this raises an error, where
    // EmpresaAtual falls back to 0.
    if (ds.isEmpty())
        throw sql::SqlError(QStringLiteral("O servidor não informou a data e a hora."));
    return ds.dateTime(0, QStringLiteral("Data"));
}

void SetEmpresa(sql::Database& db, double empresa)
{
    sql::Query q(db);
    q.setSql(QStringLiteral("select set_empresa(:empresa) from dual"));
    q.bindValue(QStringLiteral("empresa"), empresa);
    // Opening the select is what calls set_empresa; the row it returns is ignored.
    q.open();
}

} // namespace korva::data
