/*
 * Creates, opens and checks the suite database on SQLite or PostgreSQL. Opening registers a Qt
 * connection, then hands it to prepareSuiteConnection, which picks prepareSqlite or
 * preparePostgres by driver; a connection that fails there is closed and unregistered again.
 * Creation runs fillSuite inside one transaction and writes the version row after it, and opening
 * demands that row, so a suite whose creation stopped halfway is refused. On SQLite the finished
 * files then move from a locked staging folder into the target. Failures travel as exceptions, and
 * the creating and opening functions undo their own steps before rethrowing.
 */
#include "suite_database.h"

#include "deployment_settings.h"
#include "sql_script.h"
#include "sqlite_suite_functions.h"

#include <platform/error/error.h>
#include <platform/sql/database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/statement_timeout.h>
#include <platform/sql/sql_error.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::data {

using sql::Backend;
using sql::DatabaseUrl;
using sql::SqlError;
using korva::FileError;

namespace {

// Signatures that preparePostgres looks up in schema korva, spelled with PostgreSQL's type names
// because the lookup matches argument types too. A routine whose parameters change needs its entry
// changed here, or every PostgreSQL connection is refused. The round entry is there because
// PostgreSQL's own two-argument round takes numeric, not double precision.
const QStringList& routineNames()
{
    static const QStringList names{
        QStringLiteral("get_empresa()"),
        QStringLiteral("set_empresa(double precision)"),
        QStringLiteral("mensagem_erro(text)"),
        QStringLiteral("grava_inconsistencia()"),
        QStringLiteral("zera_inconsistencia()"),
        QStringLiteral("set_nls_parameters()"),
        QStringLiteral("habilitar_papel(text)"),
        QStringLiteral("data_hora_servidor()"),
        QStringLiteral("usuario_banco()"),
        QStringLiteral("somar_dias(timestamp without time zone, double precision)"),
        QStringLiteral("fim_do_dia(timestamp without time zone)"),
        QStringLiteral("data_texto(timestamp without time zone)"),
        QStringLiteral("round(double precision, integer)"),
    };
    return names;
}

QString uniqueName(const QString& prefix)
{
    // Id128 gives 32 hex digits without braces or hyphens. Qt connection names are shared by the
    // whole process, and adding one that exists replaces the older connection, hence the random
    // part.
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

QString firstLine(const QString& statement)
{
    const QString line = statement.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Keeps error messages short: a first line of 130 characters becomes its first 100 plus "...",
    // while one of exactly 100 stays whole.
    return line.size() > 100 ? line.left(100) + QStringLiteral("...") : line;
}

void exec(QSqlDatabase& db, const QString& statement, const QString& what)
{
    // The query lives only for this call, so no open result is left on the connection when the
    // next statement runs. `what` heads the message of the exception.
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw SqlError::from(what, q.lastError());
}

// Runs every statement of a script from the resources.
void execScript(QSqlDatabase& db, const QString& resource)
{
    // The script is split first because Qt's SQLite driver refuses a text with more than one
    // statement. Execution stops at the first failure; undoing the earlier statements is left to
    // the caller's transaction.
    const QStringList statements = splitSqlScript(readResourceText(resource));
    for (const QString& s : statements) {
        QSqlQuery q(db);
        if (!q.exec(s))
            throw SqlError::from(QStringLiteral("Falha ao criar a base (%1, \"%2\")").arg(QFileInfo(resource).fileName(), firstLine(s)),
                                 q.lastError());
    }
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // Qt hands out the native handle inside a QVariant. The type name is compared before the cast,
    // because reading another driver's handle as sqlite3* would be undefined behaviour; nullptr
    // tells the caller that this is no SQLite connection.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the pointer stored in the variant, not at the connection itself, hence
    // the extra level of indirection. The handle still belongs to the Qt driver and must not be
    // closed here.
    return *static_cast<sqlite3* const*>(v.constData());
}

QString sqlQuote(const QString& text)
{
    // Doubles each single quote, so a folder such as /srv/d'oeste/x becomes '/srv/d''oeste/x' and
    // stays one SQL literal in the ATTACH statement.
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QStringList attachedSchemas(QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        throw SqlError::from(QStringLiteral("Não foi possível ler os esquemas da conexão SQLite"), q.lastError());
    while (q.next())
        out << q.value(1).toString().toLower();
    return out;
}

// Attaches the schema files of `dir`; `create`: files are made when absent.
void attachSchemaFiles(QSqlDatabase& db, const QString& dir, bool create)
{
    // Schemas already attached are skipped, so a call that failed halfway can be repeated on the
    // same connection.
    const QStringList present = attachedSchemas(db);
    for (const QString& schema : suiteSchemaFiles()) {
        if (present.contains(schema))
            continue;
        const QString file = QDir(dir).filePath(schema + QStringLiteral(".sqlite"));
        // ATTACH can create an absent file as an empty database, which would hide a missing schema
        // until some query failed. The check therefore comes first when an existing suite is
        // opened.
        if (!create && !QFileInfo::exists(file))
            throw SqlError(QStringLiteral("Base SQLite incompleta: falta o arquivo do esquema %1 (%2).").arg(schema, file));
        exec(db, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(sqlQuote(file), schema),
             QStringLiteral("Não foi possível anexar o esquema %1 (%2)").arg(schema, file));
    }
}

void prepareSqlite(QSqlDatabase& db)
{
    // An attached korva schema is the mark of a prepared connection. It is attached after the
    // schema files, so a call that stopped on a missing file does not leave the mark behind.
    const QStringList present = attachedSchemas(db);
    if (present.contains(QStringLiteral("korva")))
        return; // prepared before
    // The schema files are looked up in the main file's folder, so a database without a file gives
    // no place to search.
    const QString mainFile = db.databaseName();
    if (mainFile.isEmpty() || mainFile == QLatin1String(":memory:"))
        throw SqlError(QStringLiteral("A conexão SQLite não está aberta sobre o arquivo principal de uma base Korva."));
    {
        QSqlQuery q(db);
        // A failed query and an empty table both count as a missing version. This runs before
        // anything is attached, so a foreign SQLite file is refused with the connection unchanged.
        const bool read = q.exec(QStringLiteral("SELECT versao FROM main.suite_versao")) && q.next();
        // A write lock held by another program is no damage: say so, and keep
        // the advice to run init-db for a suite that really lacks its version.
        if (!read && sql::isDatabaseLocked(q.lastError()))
            throw SqlError(QStringLiteral("Não foi possível ler a base %1: %2.").arg(mainFile, sql::kDatabaseLockedText()),
                           q.lastError().databaseText());
        if (!read)
            throw SqlError(QStringLiteral("%1 não é uma base Korva completa (falta a versão da base; rode init-db de novo).")
                               .arg(mainFile));
    }
    attachSchemaFiles(db, QFileInfo(mainFile).absolutePath(), false);
    exec(db, QStringLiteral("ATTACH DATABASE ':memory:' AS korva"), QStringLiteral("Não foi possível anexar o esquema korva"));
    exec(db, QStringLiteral("CREATE TABLE korva.korva_session (name TEXT NOT NULL, c_value TEXT, n_value REAL)"),
         QStringLiteral("Não foi possível criar korva.korva_session"));
    // LIKE compares letter case as on the other databases.
    exec(db, QStringLiteral("PRAGMA case_sensitive_like = ON"), QStringLiteral("PRAGMA case_sensitive_like"));
    // SQLite keeps registered functions per connection, so this has to happen on each one that is
    // opened and not just once per process.
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        throw SqlError(QStringLiteral("O driver SQLite do Qt não entregou o acesso à conexão (sqlite3*)."));
    if (!registerSuiteFunctions(handle))
        throw SqlError(QStringLiteral("Não foi possível registrar as funções da base Korva: %1")
                           .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

void preparePostgres(QSqlDatabase& db)
{
    {
        QSqlQuery q(db);
        // Asks the catalogue first because SET search_path accepts schemas that do not exist;
        // without this check the failure would surface later and less clearly.
        if (!q.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'korva'")))
            throw SqlError::from(QStringLiteral("Não foi possível consultar a base"), q.lastError());
        if (!q.next())
            throw SqlError(QStringLiteral("A base %1 não contém uma base Korva (esquema korva ausente; rode init-db).")
                               .arg(db.databaseName()));
    }
    exec(db, QStringLiteral("SET search_path = korva, public"), QStringLiteral("SET search_path"));
    QSqlQuery q(db);
    // to_regprocedure yields NULL for an unknown signature instead of raising an error, so a
    // missing routine arrives as false and gets its own message. The statement is prepared once
    // and run per routine, with values such as "korva.get_empresa()".
    if (!q.prepare(QStringLiteral("SELECT to_regprocedure(?) IS NOT NULL")))
        throw SqlError::from(QString(), q.lastError());
    for (const QString& routine : routineNames()) {
        q.addBindValue(QStringLiteral("korva.") + routine);
        if (!q.exec() || !q.next())
            throw SqlError::from(QStringLiteral("Não foi possível verificar a função %1").arg(routine), q.lastError());
        if (!q.value(0).toBool())
            throw SqlError(QStringLiteral("Base Korva incompleta: falta a função korva.%1.").arg(routine));
    }
    QSqlQuery v(db);
    if (!v.exec(QStringLiteral("SELECT versao FROM korva.suite_versao")) || !v.next())
        throw SqlError(QStringLiteral("A base %1 não é uma base Korva completa (falta a versão da base).").arg(db.databaseName()));
}

void stage(const SuiteCreateOptions& options, const QString& name)
{
    // Calling an empty std::function throws std::bad_function_call, so the hook is tested first.
    // Whatever the hook throws passes through and rolls the creation back.
    if (options.afterStage)
        options.afterStage(name);
}

// The script of a creation stage: ":/db/<backend>/suite_<stage>.sql"; the
// fixed contents ("data") are one text for every backend.
QString stageScript(const QString& backend, const QString& stageName)
{
    if (stageName == QLatin1String("data"))
        return QStringLiteral(":/db/suite_data.sql");
    // For example, backend "sqlite" and stage "tables" give ":/db/sqlite/suite_tables.sql". A new
    // stage name therefore needs a resource of that name for each backend that lists it.
    return QStringLiteral(":/db/%1/suite_%2.sql").arg(backend, stageName);
}

// Runs the backend's stage scripts in order, stores the role password's hash
// and lets the caller fill the tables.
void fillSuite(QSqlDatabase& db, const SuiteCreateOptions& options, const QStringList& stages,
               const QString& backend, const QString& rolePasswordTable)
{
    // The order of `stages` matters: later scripts build on what earlier ones made. This function
    // opens no transaction itself, so it must be called within one.
    for (const QString& st : stages) {
        execScript(db, stageScript(backend, st));
        stage(options, st);
    }
    if (!options.rolePassword.isEmpty()) {
        const RoleHash h = hashRolePassword(options.rolePassword);
        QSqlQuery q(db);
        // A table name cannot be a bound parameter, so it is put into the text; both callers pass
        // a fixed literal. The salt and the hash are bound.
        q.prepare(QStringLiteral("INSERT INTO %1 (papel, sal, hash) VALUES ('KORVA_USER', ?, ?)").arg(rolePasswordTable));
        q.addBindValue(h.salt);
        q.addBindValue(h.hash);
        if (!q.exec())
            throw SqlError::from(QStringLiteral("Não foi possível gravar a senha do papel"), q.lastError());
    }
    // Runs after all scripts, so the callback finds the tables and the fixed contents in place.
    // The hook then gets "populate" as its stage name, but only when a callback was given.
    if (options.populate) {
        options.populate(db);
        stage(options, QStringLiteral("populate"));
    }
}

// Removes a folder tree that this program made.
void removeTree(const QString& path)
{
    // An empty path makes QDir mean the current directory, and removing that recursively would
    // delete the caller's working folder.
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

QString systemError()
{
    // Reads errno, so it must be called right after the failed system call, before another call
    // can overwrite the value.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// init-db builds an SQLite suite in a hidden staging folder inside the target
// folder and renames the files into place: the folder itself (its owner, its
// mode, a mount point) stays as it is. The staging folder holds a lock file
// that the run keeps locked; one that nobody locks is a killed run's leftover.
constexpr QLatin1StringView kStagingPrefix(".korva-init-");
constexpr QLatin1StringView kStagingLock(".lock");

// An open, locked lock file of a staging folder; unlocked when destroyed.
class StagingLock {
public:
    // Locks `file` (created if needed) without waiting; false when another
    // process holds it.
    bool acquire(const QString& file)
    {
        // O_CREAT lets a leftover folder without a lock file be probed as well. O_CLOEXEC keeps
        // the descriptor out of programs started meanwhile, which would otherwise go on holding
        // the lock after this process ended.
        fd_ = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return false;
        // The kernel drops a flock when its last descriptor closes, even if the process was
        // killed. That is how a leftover folder is told from one in use.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            release();
            return false;
        }
        return true;
    }
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // The reset to -1 makes a second call harmless, such as the destructor running after
        // acquire() has already released a failed attempt.
        fd_ = -1;
    }
    StagingLock() = default;
    // Two copies would close the same descriptor number, and the second close could hit an
    // unrelated file opened in between.
    StagingLock(const StagingLock&) = delete;
    StagingLock& operator=(const StagingLock&) = delete;
    ~StagingLock() { release(); }

private:
    int fd_ = -1;
};

// Removes the staging folders of killed runs in `target`; returns true when a
// running init-db still holds one.
bool removeStaleStaging(const QString& target)
{
    bool busy = false;
    const QDir dir(target);
    // QDir::Hidden is needed because the staging names begin with a dot and would otherwise not be
    // listed.
    for (const QString& entry : dir.entryList({kStagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString staging = dir.filePath(entry);
        StagingLock probe;
        // The probe still holds the lock while the tree is deleted. A lock file that cannot be
        // opened counts as busy too, so in doubt the folder stays.
        if (probe.acquire(QDir(staging).filePath(kStagingLock)))
            removeTree(staging);
        else
            busy = true;
    }
    return busy;
}

// Earlier versions built the suite next to the target, in ".NAME.init-XXXXXXXX";
// a killed run left it behind. Only folders holding nothing but suite files go.
void removeOldSiblingLeftovers(const QString& target)
{
    const QFileInfo info(target);
    const QDir parent(info.absolutePath());
    // Accepts names such as "korva_pec.sqlite-wal" but not "korva_pec.sqlite.bak"; the anchors
    // make the whole name count.
    static const QRegularExpression files(QStringLiteral("^(suite|korva_[a-z]+)\\.sqlite(-journal|-wal|-shm)?$"));
    // For a target /srv/dados this matches ".dados.init-0a1b2c3d" in /srv. The folder name is
    // escaped because a dot in it would otherwise match any character.
    const QRegularExpression name(QStringLiteral("^\\.%1\\.init-[0-9a-f]{8}$").arg(QRegularExpression::escape(info.fileName())));
    for (const QString& entry : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QDir leftover(parent.filePath(entry));
        const QFileInfoList content = leftover.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // One subfolder, symbolic link or foreign file is enough to keep the folder. An empty one
        // passes, since all_of is true for an empty list, and is removed.
        const bool ours = std::all_of(content.cbegin(), content.cend(), [](const QFileInfo& f) {
            return f.isFile() && !f.isSymLink() && files.match(f.fileName()).hasMatch();
        });
        if (ours)
            removeTree(leftover.absolutePath());
    }
}

// Renames `from` to `to` unless `to` exists (then fails with EEXIST).
bool renameNoReplace(const QString& from, const QString& to)
{
    // The encoded names are held in variables because constData() is only valid while its
    // QByteArray lives, and both are used again by the fallback.
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean that the flag or the call is not supported here. Other errors, EEXIST
    // among them, are real failures and stay in errno for the caller's message.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: link() refuses an existing name too.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
}

void createSqlite(const DatabaseUrl& url, const SuiteCreateOptions& options)
{
    const QString target = url.sqliteDir;
    const QFileInfo targetInfo(target);
    bool createdTarget = false;
    if (targetInfo.exists()) {
        if (!targetInfo.isDir())
            throw FileError(QStringLiteral("%1 existe e não é uma pasta.").arg(target));
        // Tested before any clean-up, so a folder with a finished suite is refused without being
        // touched.
        if (QFileInfo::exists(QDir(target).filePath(QLatin1String(kSqliteMainFile))))
            throw SqlError(QStringLiteral("A pasta %1 já contém uma base Korva; init-db não a sobrescreve.").arg(target));
        // Has to come before the emptiness test below: a killed run's hidden staging folder would
        // otherwise make the target count as not empty.
        if (removeStaleStaging(target))
            throw FileError(QStringLiteral("Outro init-db está criando uma base em %1; espere que termine.").arg(target));
        if (!QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            throw FileError(QStringLiteral("A pasta %1 não está vazia; escolha uma pasta nova ou vazia.").arg(target));
    } else {
        const QString parent = targetInfo.absolutePath();
        if (!QFileInfo(parent).isDir())
            throw FileError(QFileInfo::exists(parent) ? QStringLiteral("%1 existe e não é uma pasta.").arg(parent)
                                                      : QStringLiteral("A pasta %1 não existe.").arg(parent));
        // mkdir makes one level only, which is why the parent was checked above. The mode 0777 is
        // narrowed by the process's umask.
        if (::mkdir(QFile::encodeName(target).constData(), 0777) != 0)
            throw FileError(QStringLiteral("Não foi possível criar a pasta %1: %2").arg(target, systemError()));
        // Remembered so that a failure removes the target only if this run made it.
        createdTarget = true;
    }
    removeOldSiblingLeftovers(target);

    const QString work = QDir(target).filePath(kStagingPrefix + QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString name = uniqueName(QStringLiteral("korva-init-"));
    // Target paths of files already renamed, in order. Only successful renames are added, so the
    // clean-up never deletes a file that someone else put there.
    QStringList moved;
    try {
        // Owner only while it is built; the lock marks it as in use.
        if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
            throw FileError(QStringLiteral("Não foi possível criar a pasta temporária em %1: %2").arg(target, systemError()));
        StagingLock lock;
        if (!lock.acquire(QDir(work).filePath(kStagingLock)))
            throw FileError(QStringLiteral("Não foi possível travar a pasta temporária em %1: %2").arg(target, systemError()));
        const QString mainFile = QDir(work).filePath(QLatin1String(kSqliteMainFile));
        {
            QSqlDatabase db = url.addConnection(name);
            db.setDatabaseName(mainFile);
            if (!db.open())
                throw SqlError::from(QStringLiteral("Não foi possível criar %1").arg(db.databaseName()), db.lastError());
            // The main file keeps the role password's hash: its owner alone reads it.
            if (::chmod(QFile::encodeName(mainFile).constData(), 0600) != 0)
                throw FileError(QStringLiteral("Não foi possível restringir o acesso a %1: %2").arg(mainFile, systemError()));
            // The schema files are attached before the transaction starts, so the scripts can
            // create tables in them and one transaction spans them all.
            attachSchemaFiles(db, work, true);
            sql::inTransaction(db, [&] {
                fillSuite(db, options, {QStringLiteral("tables"), QStringLiteral("data")},
                          QStringLiteral("sqlite"), QStringLiteral("papel_senha"));
                QSqlQuery v(db);
                v.prepare(QStringLiteral("INSERT INTO suite_versao (versao, criada_em) VALUES (?, ?)"));
                v.addBindValue(kSuiteVersion);
                v.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                if (!v.exec())
                    throw SqlError::from(QStringLiteral("Não foi possível gravar a versão da base"), v.lastError());
                stage(options, QStringLiteral("version"));
            });
            // The connection is closed before its files are renamed, and the block ends here so
            // that `db` is gone: Qt requires that no QSqlDatabase copy is left when removeDatabase
            // is called.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // The schema files first, the main file last: until it arrives the
        // folder holds nothing that opens as a suite.
        QStringList files;
        for (const QString& schema : suiteSchemaFiles())
            files << schema + QStringLiteral(".sqlite");
        files << QLatin1String(kSqliteMainFile);
        // Stops at the first file that cannot be moved. If the third of the six fails, `moved`
        // holds two paths and the handler deletes just those.
        for (const QString& file : files) {
            const QString to = QDir(target).filePath(file);
            if (!renameNoReplace(QDir(work).filePath(file), to))
                throw FileError(QStringLiteral("Não foi possível mover %1 para %2: %3").arg(file, target, systemError()));
            moved << to;
        }
        // The lock is still held at this point, so another init-db sees the staging folder as busy
        // until it is gone.
        removeTree(work);
    } catch (...) {
        // Unwinding has already destroyed `db` and released the lock. The name is still registered
        // if the failure came between addConnection and removeDatabase, and not otherwise.
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        for (const QString& file : moved)
            QFile::remove(file);
        removeTree(work);
        // rmdir succeeds only on an empty folder, so files that someone else placed there in the
        // meantime survive.
        if (createdTarget)
            QDir().rmdir(target);
        throw;
    }
}

void createPostgres(const DatabaseUrl& url, const SuiteCreateOptions& options)
{
    const QString name = uniqueName(QStringLiteral("korva-init-"));
    try {
        {
            QSqlDatabase db = url.addConnection(name);
            if (!db.open())
                throw SqlError(url.connectFailure(db.lastError()));
            {
                QSqlQuery q(db);
                // A single one of these schemas is enough to refuse, even without korva itself,
                // since the scripts would collide with it.
                if (!q.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname IN "
                                           "('korva','korva_pec','korva_mat','korva_fin','korva_ven','korva_fis','korva_priv')")))
                    throw SqlError::from(QStringLiteral("Não foi possível consultar a base"), q.lastError());
                if (q.next())
                    throw SqlError(QStringLiteral("A base %1 já contém esquemas da base Korva; init-db não a sobrescreve.")
                                       .arg(url.redacted()));
            }
            // PostgreSQL rolls back schema changes as well as rows, so a failure in any stage
            // undoes all of them and the handler below only has to drop the connection.
            sql::inTransaction(db, [&] {
                fillSuite(db, options,
                          {QStringLiteral("tables"), QStringLiteral("routines"), QStringLiteral("roles"), QStringLiteral("data")},
                          QStringLiteral("postgresql"), QStringLiteral("korva_priv.papel_senha"));
                // localtimestamp(0) has no fractional seconds, like the text that createSqlite
                // stores.
                exec(db, QStringLiteral("INSERT INTO korva.suite_versao (versao, criada_em) VALUES (%1, localtimestamp(0))")
                             .arg(kSuiteVersion),
                     QStringLiteral("Não foi possível gravar a versão da base"));
                stage(options, QStringLiteral("version"));
            });
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    } catch (...) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        throw;
    }
}

} // namespace

QStringList suiteSchemaFiles()
{
    // Each name serves as both the file's stem and the attached schema's name. It must stay
    // lowercase, because attachSchemaFiles compares it with lowered names.
    return {QStringLiteral("korva_pec"), QStringLiteral("korva_mat"), QStringLiteral("korva_fin"),
            QStringLiteral("korva_ven"), QStringLiteral("korva_fis")};
}

QSqlDatabase openSuiteConnection(const QString& urlText, const QString& connectionName)
{
    // Parsing comes first, so a malformed URL throws before a connection is registered.
    return openSuiteConnection(DatabaseUrl::parse(urlText), connectionName);
}

QSqlDatabase openSuiteConnection(const DatabaseUrl& url, const QString& connectionName, int sqliteBusyTimeoutMs)
{
    QString mainFile;
    if (url.backend == Backend::SQLite) {
        // Folder and main file are checked before addConnection, so these failures leave nothing
        // registered. Opening an absent main file could also create an empty database in its
        // place.
        if (!QFileInfo(url.sqliteDir).isDir())
            throw FileError(QFileInfo::exists(url.sqliteDir)
                                ? QStringLiteral("A pasta da base SQLite não é uma pasta: %1").arg(url.sqliteDir)
                                : QStringLiteral("A pasta da base SQLite não existe: %1").arg(url.sqliteDir));
        mainFile = QDir(url.sqliteDir).filePath(QLatin1String(kSqliteMainFile));
        if (!QFileInfo::exists(mainFile))
            throw SqlError(QStringLiteral("A pasta %1 não contém uma base Korva (falta %2; rode init-db).")
                               .arg(url.sqliteDir, QLatin1String(kSqliteMainFile)));
    }
    QSqlDatabase db = url.addConnection(connectionName);
    if (url.backend == Backend::SQLite) {
        db.setDatabaseName(mainFile);
        // Qt applies connect options while opening, so the timeout must be set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(sqliteBusyTimeoutMs));
    }
    if (!db.open()) {
        // The message is built while `db` still refers to the failed connection; the next line
        // drops that reference so that the name can be removed.
        const QString message = url.connectFailure(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw SqlError(message);
    }
    sql::routeServerNotices(db);
    try {
        // A caller gets either a fully prepared connection or an exception with the name free
        // again, so the same name can be used for another try.
        prepareSuiteConnection(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

void prepareSuiteConnection(QSqlDatabase& db)
{
    // A closed connection is refused up front. This function never opens one, since the host may
    // own it.
    if (!db.isOpen())
        throw SqlError(QStringLiteral("A conexão com a base Korva não está aberta."));
    switch (sql::backendOf(db)) {
    case Backend::SQLite:
        prepareSqlite(db);
        return;
    case Backend::PostgreSQL:
        preparePostgres(db);
        return;
    case Backend::Other:
        break;
    }
    // Reached for Backend::Other only, as both supported cases return.
    throw SqlError(QStringLiteral("Driver de banco de dados não suportado pela base Korva: %1").arg(db.driverName()));
}

void createSuite(const QString& urlText, const SuiteCreateOptions& options)
{
    // Only the URL's backend decides which creation runs. Both start on a connection of their own
    // with a random name and leave none registered when they end.
    const DatabaseUrl url = DatabaseUrl::parse(urlText);
    if (url.backend == Backend::SQLite)
        createSqlite(url, options);
    else if (url.backend == Backend::PostgreSQL)
        createPostgres(url, options);
    else
        throw SqlError(QStringLiteral("Banco de dados sem backend conhecido."));
}

QString rolePasswordFromSettings()
{
    return DeploymentSettings::load().rolePassword;
}

} // namespace korva::data
