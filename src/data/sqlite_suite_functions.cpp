/*
 * Gives a SQLite connection the SQL functions that the suite's statements call, such as
 * get_empresa and lpad. registerSuiteFunctions creates one ConnectionState and hands it to every
 * function as user data, so what set_empresa stores is what get_empresa returns on the same
 * connection. The date functions turn text into seconds, calculate, and turn the result back into
 * text. The functions that touch tables run their statements on the connection that called them.
 * Failures are reported as SQL errors on the calling context.
 */
#include "sqlite_suite_functions.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace korva::data {

namespace {

// One per connection, shared by all the functions registered on it, and kept in memory only.
struct ConnectionState {
    // Empty until set_empresa gets a code, and again after set_empresa(NULL); get_empresa then
    // returns NULL.
    std::optional<qint64> empresa;
    bool papelHabilitado = false;
    QString usuario;   // the session's user: read once, statements ask per row
};

ConnectionState* stateOf(sqlite3_context* ctx)
{
    return static_cast<ConnectionState*>(sqlite3_user_data(ctx));
}

// SQLite calls this when it drops the function that owns the state, at the latest when the
// connection closes.
void destroyState(void* p)
{
    delete static_cast<ConnectionState*>(p);
}

QString textArg(sqlite3_value* v)
{
    // The text is fetched before its length, because the fetch may convert the value and so change
    // the number of bytes. SQL NULL comes back as a null QString; a caller that must tell it from
    // '' has to check the value's type itself.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, as the bytes are gone when this function
    // returns. A null QString arrives as an empty text, not as NULL.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

// ---- civil date arithmetic (proleptic Gregorian, no time zone)

qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. That way the month formula needs no leap-year case.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The shift by 399 makes the division round down for
    // negative years as well.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: year
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}

// The inverse of daysFromCivil; the two must be changed together. Day 0 gives era 4, doe 135080,
// yoe 369, doy 306 and mp 10, hence January 1, and the last line moves the year from 1969 to 1970.
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days gathered so far, so that a plain division by 365 finds the year
    // within the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with 'T') into seconds
// since 1970-01-01 00:00:00 of the same clock. Fractions of a second are dropped.
std::optional<qint64> parseTimestamp(const char* t, int len)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Reads exactly count digits and fails if the text ends too soon, so it never looks past len.
    auto digits = [&](int pos, int count, int& out) {
        if (pos + count > len)
            return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = t[pos + k];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    // The length test stands before the first separator is read, so short texts fail without
    // reading beyond their end.
    if (!digits(0, 4, y) || len < 10 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d))
        return std::nullopt;
    // A time needs at least hours and minutes: "2024-05-10 08" is refused. Reading stops after the
    // seconds, which is how a fraction gets dropped.
    if (len > 10) {
        if ((t[10] != ' ' && t[10] != 'T') || !digits(11, 2, h) || len < 16 || t[13] != ':' || !digits(14, 2, mi))
            return std::nullopt;
        if (len > 16 && (t[16] != ':' || !digits(17, 2, s)))
            return std::nullopt;
    }
    // Second 60 is accepted and carries over: 23:59:60 comes out as 00:00:00 of the next day.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    return daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
}

QString formatTimestamp(qint64 secs)
{
    // Rounds down before 1970 too, so the rest is always 0 to 86399. For -1 the day is -1 and the
    // rest 86399, which prints as 1969-12-31 23:59:59.
    qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    qint64 rest = secs - days * 86400;
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest % 3600 / 60),
                  static_cast<long long>(rest % 60));
    return QString::fromLatin1(buf);
}

// A timestamp argument: NULL gives std::nullopt with *isNull set; a text that
// is no timestamp reports an error on the context.
std::optional<qint64> timestampArg(sqlite3_context* ctx, sqlite3_value* v, const char* function, bool* isNull)
{
    *isNull = sqlite3_value_type(v) == SQLITE_NULL;
    if (*isNull)
        return std::nullopt;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int len = sqlite3_value_bytes(v);
    auto secs = t ? parseTimestamp(t, len) : std::nullopt;
    // The error is now the function's outcome, so a caller that gets nothing back with isNull
    // false has only to return.
    if (!secs)
        resultError(ctx, QStringLiteral("%1: data inválida \"%2\" (esperado AAAA-MM-DD HH:MM:SS)")
                             .arg(QLatin1String(function), t ? QString::fromUtf8(t, len) : QString()));
    return secs;
}

// ---- the routines

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* st = stateOf(ctx);
    if (st->empresa)
        sqlite3_result_int64(ctx, *st->empresa);
    else
        sqlite3_result_null(ctx);
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* st = stateOf(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        st->empresa.reset();
        sqlite3_result_null(ctx);
        return;
    }
    // Text that looks like a number counts as one, so '12' is accepted while 'abc' stays text and
    // is refused. A refused value leaves the current company as it was.
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        resultError(ctx, QStringLiteral("set_empresa: código de empresa inválido \"%1\"").arg(textArg(argv[0])));
        return;
    }
    // Rounded to the nearest whole code, so 2.6 is stored as 3. The stored code is also the
    // result.
    st->empresa = qint64(std::llround(sqlite3_value_double(argv[0])));
    sqlite3_result_int64(ctx, *st->empresa);
}

void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const bool isNull = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    const QString texto = textArg(argv[0]);
    if (!isNull) {
        sqlite3* db = sqlite3_context_db_handle(ctx);
        sqlite3_stmt* stmt = nullptr;
        // padrao is a LIKE pattern, matched against the whole error text with both sides in
        // capitals. If several fit, the lowest ordem wins, then the lowest id.
        const char* sql = "SELECT mensagem FROM main.erro_mensagem WHERE upper(?1) LIKE upper(padrao) "
                          "ORDER BY ordem, id_erro_mensagem LIMIT 1";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            resultError(ctx, QStringLiteral("mensagem_erro: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_bind_value(stmt, 1, argv[0]);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The column value belongs to the statement, so it is handed over as the result before
            // the statement is finalized.
            sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_finalize(stmt);
        // SQLITE_DONE means only that no pattern fitted, and the general text below is used. Any
        // other code is a real failure.
        if (rc != SQLITE_DONE) {
            resultError(ctx, QStringLiteral("mensagem_erro: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
            return;
        }
    }
    if (isNull || texto.trimmed().isEmpty())
        resultText(ctx, QStringLiteral("Ocorreu um erro no banco de dados."));
    else
        resultText(ctx, QStringLiteral("Ocorreu um erro no banco de dados:\n") + texto);
}

// Runs statements inside a routine; reports the first failure on the context.
bool execInside(sqlite3_context* ctx, const char* function, const char* sql, int* changes = nullptr)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied into the result before SQLite's own buffer is freed.
        resultError(ctx, QStringLiteral("%1: %2").arg(QLatin1String(function), QString::fromUtf8(err ? err : "erro")));
        sqlite3_free(err);
        return false;
    }
    // Taken right after the statement, since the next one that changes rows would replace the
    // count.
    if (changes)
        *changes = sqlite3_changes(db);
    return true;
}

void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The order matters: rows marked 'P' are copied first and only then turned to 'R'. The other
    // way round the copy would find none. If the copy fails, nothing gets marked. The result is
    // the number of rows copied, as the update does not report its own count.
    int inserted = 0;
    if (!execInside(ctx, "grava_inconsistencia",
                    "INSERT INTO korva_fis.inconsistencia_contabilizacao "
                    "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                    "SELECT codigo_empresa, data, chave, especie, documento, descricao_erro "
                    "FROM korva_fis.contabilizacao_pendencia WHERE situacao = 'P' "
                    "ORDER BY id_contabilizacao_pendencia",
                    &inserted))
        return;
    if (!execInside(ctx, "grava_inconsistencia",
                    "UPDATE korva_fis.contabilizacao_pendencia SET situacao = 'R' WHERE situacao = 'P'"))
        return;
    sqlite3_result_int(ctx, inserted);
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Removes the rows that grava_inconsistencia has marked 'R' and returns how many there were.
    // Rows still at 'P' stay.
    int deleted = 0;
    if (execInside(ctx, "zera_inconsistencia",
                   "DELETE FROM korva_fis.contabilizacao_pendencia WHERE situacao = 'R'", &deleted))
        sqlite3_result_int(ctx, deleted);
}

// SQLite has no session language settings: dates are ISO texts and numbers
// binary on every connection. Kept so that one call serves every backend.
void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, 1);
}

void habilitarPapel(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sal, hash FROM main.papel_senha WHERE papel = 'KORVA_USER'", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        resultError(ctx, QStringLiteral("habilitar_papel: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_finalize(stmt);
        return;
    }
    QString salt, hash;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        salt = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        hash = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    // Empty when the table has no row for the role as well as when the row has no hash.
    if (hash.isEmpty()) {
        resultError(ctx, QStringLiteral("A senha do papel KORVA_USER não está configurada nesta base de dados."));
        return;
    }
    // NULL is refused by itself because textArg would turn it into an empty text, which has a hash
    // like any other. The hashes are compared as text, so the stored one must be in lower-case
    // hex, as hashRolePassword writes it.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || hashRolePassword(textArg(argv[0]), salt) != hash) {
        resultError(ctx, QStringLiteral("Senha do papel KORVA_USER incorreta."));
        return;
    }
    stateOf(ctx)->papelHabilitado = true;
    sqlite3_result_int(ctx, 1);
}

void dataHoraServidor(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The local clock of the machine running this process, in a form parseTimestamp can read, so
    // the result can go straight into somar_dias or fim_do_dia.
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString osUserName()
{
    // Goes by the effective user id. The name is copied at once, as the record belongs to the C
    // library and a later call may overwrite it. USER is asked only if there is no such record.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

void usuarioBanco(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, stateOf(ctx)->usuario);
}

void somarDias(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool isNull = false;
    const auto secs = timestampArg(ctx, argv[0], "somar_dias", &isNull);
    if (isNull || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!secs)
        return;
    const double days = sqlite3_value_double(argv[1]);
    // Days may be fractions or negative, and the product is rounded to whole seconds. '2024-02-28
    // 12:00:00' plus 1.5 days is 129600 seconds later: '2024-03-01 00:00:00'.
    resultText(ctx, formatTimestamp(*secs + qint64(std::llround(days * 86400.0))));
}

void fimDoDia(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool isNull = false;
    const auto secs = timestampArg(ctx, argv[0], "fim_do_dia", &isNull);
    if (isNull) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!secs)
        return;
    // Rounds down to the day, also before 1970. Adding 86399 seconds then gives 23:59:59, so
    // '2024-05-10 08:30' becomes '2024-05-10 23:59:59'.
    const qint64 day = *secs >= 0 ? *secs / 86400 : -((-*secs + 86399) / 86400);
    resultText(ctx, formatTimestamp(day * 86400 + 86399));
}

void dataTexto(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool isNull = false;
    const auto secs = timestampArg(ctx, argv[0], "data_texto", &isNull);
    if (isNull) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!secs)
        return;
    const QString iso = formatTimestamp(*secs);
    // Cuts the parts out of the fixed positions formatTimestamp writes: '2024-05-10 08:30:00'
    // becomes '10/05/2024'.
    resultText(ctx, iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4));
}

// lpad/rpad as on PostgreSQL and Oracle: a longer text is cut to the length.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    // One NULL argument makes the whole result NULL. The third is looked at only if it was passed,
    // as there are forms with two and with three.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = textArg(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QString fill = argc > 2 ? textArg(argv[2]) : QStringLiteral(" ");
    if (n <= 0) {
        resultText(ctx, QString());
        return;
    }
    // Both directions keep the beginning of the text: lpad('abcdef', 3) and rpad('abcdef', 3) are
    // both 'abc'.
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    // An empty fill can never reach the length, and the loop below would not end.
    if (fill.isEmpty()) {
        resultText(ctx, s);
        return;
    }
    QString padding;
    // Repeats the whole fill until it is long enough and then cuts it. lpad('7', 4, 'ab') needs 3
    // characters: 'abab' is cut to 'aba', giving 'aba7'.
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    pad(ctx, argc, argv, true);
}

void rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    pad(ctx, argc, argv, false);
}

} // namespace

// SHA-256 over the salt's raw bytes followed by the password in UTF-8, written as lower-case hex.
// habilitarPapel repeats this calculation, so a change to the order or the encoding makes stored
// hashes stop matching.
QString hashRolePassword(const QString& password, const QString& saltHex)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArray::fromHex(saltHex.toLatin1()));
    h.addData(password.toUtf8());
    return QString::fromLatin1(h.result().toHex());
}

// Makes a new salt of 16 random bytes, kept as 32 hex digits. The salt is set first and passed on
// in that text form, so the hash is calculated exactly as in a later check.
RoleHash hashRolePassword(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    RoleHash r;
    r.salt = QString::fromLatin1(salt.toHex());
    r.hash = hashRolePassword(password, r.salt);
    return r;
}

bool registerSuiteFunctions(sqlite3* db)
{
    auto* state = new ConnectionState;
    state->usuario = osUserName();
    struct Def {
        const char* name;
        int args;
        // Tells SQLite that equal arguments give equal results, so it may reuse one. It must stay
        // false for functions that depend on the connection's state, on tables or on the clock.
        bool deterministic;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // The first entry owns the shared state, and the others only point to it, so it has to stay
    // registered as long as they are. lpad and rpad appear twice because SQLite tells functions
    // apart by their number of arguments too.
    static const Def defs[] = {
        {"get_empresa", 0, false, getEmpresa},
        {"set_empresa", 1, false, setEmpresa},
        {"mensagem_erro", 1, false, mensagemErro},
        {"grava_inconsistencia", 0, false, gravaInconsistencia},
        {"zera_inconsistencia", 0, false, zeraInconsistencia},
        {"set_nls_parameters", 0, false, setNlsParameters},
        {"habilitar_papel", 1, false, habilitarPapel},
        {"data_hora_servidor", 0, false, dataHoraServidor},
        {"usuario_banco", 0, false, usuarioBanco},
        {"somar_dias", 2, true, somarDias},
        {"fim_do_dia", 1, true, fimDoDia},
        {"data_texto", 1, true, dataTexto},
        {"lpad", 2, true, lpad},
        {"lpad", 3, true, lpad},
        {"rpad", 2, true, rpad},
        {"rpad", 3, true, rpad},
    };
    bool first = true;
    for (const Def& d : defs) {
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The first registration owns the state and frees it with the connection.
        const int rc = sqlite3_create_function_v2(db, d.name, d.args, flags, state, d.fn, nullptr, nullptr,
                                                  first ? destroyState : nullptr);
        // Stops at the first failure. Functions registered before it stay on the connection, and
        // the state lives on with them.
        if (rc != SQLITE_OK)
            return false; // a failed first registration has already freed the state

        first = false;
    }
    return true;
}

} // namespace korva::data
