// Creating and opening the suite: refusals, clear errors, and nothing left
// half-created when the creation fails.
#include <support/suite_fixture.h>

#include <data/suite_database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using korva::test::ScratchDatabase;
using korva::test::TestBackend;

namespace {

// Returns an empty string when nothing was thrown, so a check for an expected text also fails if
// the call unexpectedly succeeds. Exceptions of other types pass through and are reported by
// gtest.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const korva::Error& e) {  // SqlError, or FileError for a folder
        return e.message();
    }
    return {};
}

// Qt registers connections by name for the whole process, and adding a name twice replaces the
// earlier connection; a fresh UUID avoids that.
QString newName()
{
    return QStringLiteral("c-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Serves as the test for a usable suite: openSuiteConnection throws when something is missing. The
// inner block destroys the handle before removeDatabase, because Qt warns about a connection still
// in use if a copy is alive.
void openAndClose(const QString& url)
{
    const QString name = newName();
    {
        QSqlDatabase db = data::openSuiteConnection(url, name);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class SuiteCreation : public ::testing::TestWithParam<TestBackend> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the bodies can use scratch_
        // without checking it for null.
        if (!test::backendAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test cluster";
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
    }
    // Owned by the fixture; gtest builds a new fixture for each test, so no test sees the suite
    // created by another.
    std::unique_ptr<ScratchDatabase> scratch_;
};

TEST_P(SuiteCreation, AnExistingSuiteIsRefusedAndKept)
{
    data::createSuite(scratch_->url());
    const QString e = errorOf([&] { data::createSuite(scratch_->url()); });
    EXPECT_TRUE(e.contains(QStringLiteral("já contém"))) << e.toStdString();
    // The refused second call must not have damaged the first suite, so it still has to open.
    EXPECT_NO_THROW(openAndClose(scratch_->url()));
}

TEST_P(SuiteCreation, AFailureHalfWayLeavesNothingThatLooksLikeASuite)
{
    // The three rounds share one place. If a round left anything behind that looks like a suite,
    // the next createSuite would be refused for that reason and the comparison with "falha
    // simulada" would fail.
    for (const char* failingStage : {"tables", "data", "version"}) {
        SCOPED_TRACE(failingStage);
        data::SuiteCreateOptions o;
        // Throws from inside the creation once the named stage is reported, which stands in for a
        // real failure at that point.
        o.afterStage = [&](const QString& stage) {
            if (stage == QLatin1String(failingStage))
                throw sql::SqlError(QStringLiteral("falha simulada"));
        };
        // Compares the whole message: cleaning up must not replace the error that caused it.
        EXPECT_EQ(errorOf([&] { data::createSuite(scratch_->url(), o); }), QStringLiteral("falha simulada"));
        const QString e = errorOf([&] { openAndClose(scratch_->url()); });
        EXPECT_TRUE(e.contains(QStringLiteral("não contém uma base Korva"))) << e.toStdString();
    }
    if (GetParam() == TestBackend::SQLite) {
        const sql::DatabaseUrl u = sql::DatabaseUrl::parse(scratch_->url());
        // Hidden entries have to be asked for, since QDir leaves them out by default and a
        // forgotten dot file would go unnoticed.
        EXPECT_TRUE(QDir(u.sqliteDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // No temporary folder left next to it either.
        const QStringList leftovers = QDir(QFileInfo(u.sqliteDir).absolutePath())
                                          .entryList({QStringLiteral(".") + QFileInfo(u.sqliteDir).fileName() + QStringLiteral(".init-*")},
                                                     QDir::Dirs | QDir::Hidden);
        // For a target folder named abc the pattern looked up in its parent is ".abc.init-*".
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
    }
    // A later creation works on the same place.
    EXPECT_NO_THROW(data::createSuite(scratch_->url()));
    EXPECT_NO_THROW(openAndClose(scratch_->url()));
}

TEST_P(SuiteCreation, AMissingPieceIsNamedWhenOpening)
{
    data::createSuite(scratch_->url());
    if (GetParam() == TestBackend::SQLite) {
        const sql::DatabaseUrl u = sql::DatabaseUrl::parse(scratch_->url());
        // Takes away one schema file while suite.sqlite stays, so the folder still looks like a
        // suite at first sight.
        ASSERT_TRUE(QFile::remove(QDir(u.sqliteDir).filePath(QStringLiteral("korva_fin.sqlite"))));
        const QString e = errorOf([&] { openAndClose(scratch_->url()); });
        EXPECT_TRUE(e.contains(QStringLiteral("korva_fin"))) << e.toStdString();
        // Opening did not recreate the missing file as an empty one.
        EXPECT_FALSE(QFile::exists(QDir(u.sqliteDir).filePath(QStringLiteral("korva_fin.sqlite"))));
    } else {
        const QString name = newName();
        {
            QSqlDatabase db = test::openPlainConnection(scratch_->url(), name);
            QSqlQuery q(db);
            // The PostgreSQL counterpart of the missing file: the tables stay, but one routine is
            // gone, and the error has to name it.
            ASSERT_TRUE(q.exec(QStringLiteral("DROP FUNCTION korva.data_texto(timestamp)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        const QString e = errorOf([&] { openAndClose(scratch_->url()); });
        EXPECT_TRUE(e.contains(QStringLiteral("data_texto"))) << e.toStdString();
    }
}

TEST_P(SuiteCreation, AnEmptyDatabaseIsNoSuite)
{
    // The scratch place starts without a suite, and the answer must be the same as after a
    // creation that failed half-way.
    const QString e = errorOf([&] { openAndClose(scratch_->url()); });
    EXPECT_TRUE(e.contains(QStringLiteral("não contém uma base Korva"))) << e.toStdString();
}


TEST(SuiteCreationErrors, MalformedOrUnreachableUrlsGiveClearErrorsWithoutThePassword)
{
    struct Case {
        QString url;
        QString mustContain;
    };
    QTemporaryDir tmp;
    // An ordinary file where a folder is expected, for the row that must answer "não é uma pasta".
    const QString file = tmp.path() + QStringLiteral("/arquivo");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The last two rows give the same password in both notations of libpq, keywords and URL. A
    // host that begins with a slash is a socket directory, and as this one does not exist, the
    // connection fails without any network.
    const Case cases[] = {
        {QString(), QStringLiteral("vazia")},
        {QStringLiteral("sqlite:") + file, QStringLiteral("não é uma pasta")},
        {QStringLiteral("mysql://x"), QStringLiteral("não reconhecida")},
        {QStringLiteral("sqlite:"), QStringLiteral("sem pasta")},
        {QStringLiteral("sqlite:") + tmp.path() + QStringLiteral("/nao-existe"), QStringLiteral("não existe")},
        {QStringLiteral("host=/nonexistent/korva port=1 dbname=x user=u password=s3cr3t"), QStringLiteral("Não foi possível conectar")},
        {QStringLiteral("postgresql://u:s3cr3t@/x?host=/nonexistent/korva&port=1"), QStringLiteral("Não foi possível conectar")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const QString e = errorOf([&] { openAndClose(c.url); });
        EXPECT_TRUE(e.contains(c.mustContain)) << e.toStdString();
        EXPECT_FALSE(e.contains(QStringLiteral("s3cr3t"))) << e.toStdString();
    }
}

TEST(SuiteCreationErrors, SqliteRefusesAFolderWithOtherFilesAndCreatesANewOne)
{
    QTemporaryDir tmp;
    // A single unrelated file is enough for the refusal, so init-db cannot mix its files with
    // somebody else's.
    QFile f(QDir(tmp.path()).filePath(QStringLiteral("notas.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString e = errorOf([&] { data::createSuite(QStringLiteral("sqlite:") + tmp.path()); });
    EXPECT_TRUE(e.contains(QStringLiteral("não está vazia"))) << e.toStdString();

    // Does not exist yet, so createSuite has to make the folder itself. It lies inside the folder
    // just refused: only the target has to be empty, not its parent.
    const QString fresh = QDir(tmp.path()).filePath(QStringLiteral("nova"));
    data::createSuite(QStringLiteral("sqlite:") + fresh);
    EXPECT_TRUE(QFile::exists(QDir(fresh).filePath(QStringLiteral("suite.sqlite"))));
    for (const QString& schema : data::suiteSchemaFiles())
        EXPECT_TRUE(QFile::exists(QDir(fresh).filePath(schema + QStringLiteral(".sqlite")))) << schema.toStdString();
    EXPECT_NO_THROW(openAndClose(QStringLiteral("sqlite:") + fresh));
}

} // namespace

namespace {

// The host opens its own connection: on PostgreSQL the routines are reached
// through the database's search_path without any preparation; on SQLite
// prepareSuiteConnection attaches the schemas and registers the routines.
TEST_P(SuiteCreation, AConnectionOpenedElsewhereIsPreparedForTheSuite)
{
    data::createSuite(scratch_->url());
    const QString name = newName();
    {
        QSqlDatabase host;
        if (GetParam() == TestBackend::SQLite) {
            host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // Opens just the main file, so the other schemas are out of reach until
            // prepareSuiteConnection attaches them.
            host.setDatabaseName(QDir(sql::DatabaseUrl::parse(scratch_->url()).sqliteDir).filePath(QStringLiteral("suite.sqlite")));
            ASSERT_TRUE(host.open());
        } else {
            host = test::openPlainConnection(scratch_->url(), name);
            QSqlQuery before(host);
            EXPECT_TRUE(before.exec(QStringLiteral("select data_texto(localtimestamp), get_empresa() from dual")))
                << before.lastError().text().toStdString();
        }
        data::prepareSuiteConnection(host);
        data::prepareSuiteConnection(host); // again: no change, no error
        QSqlQuery q(host);
        // The company is set in one statement and read in the next, so the value has to last on
        // the connection between them.
        ASSERT_TRUE(q.exec(QStringLiteral("select set_empresa(4) from dual"))) << q.lastError().text().toStdString();
        // count(*) without GROUP BY returns one row even when lote_abate is empty, so next()
        // succeeds on a new suite.
        ASSERT_TRUE(q.exec(QStringLiteral("select get_empresa(), count(*) from korva_pec.lote_abate, dual")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 4);
        // The name with its schema in front must work on both backends, and the table must accept
        // writes over a connection the host opened.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)")));
        host.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

namespace {
// Runs each test of the fixture once for every backend, including the one in the second namespace
// block, as reopened unnamed namespaces in one file are the same namespace.
INSTANTIATE_TEST_SUITE_P(B, SuiteCreation, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());
// init-db into a folder: the folder stays the same folder (inode, owner, mode),
// the file with the role password's hash is the owner's alone, and the staging
// folders of killed runs go.
struct FolderState {
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
};

// Gives all zeros when stat fails, so a missing path shows up as a mismatch in the comparisons.
// The mask drops the file type but keeps the sticky bit: a folder with st_mode 041777 becomes
// 01777, which the shared case needs.
FolderState folderState(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_uid, mode_t(st.st_mode & 07777)};
}

// Staging folders begin with a dot, so the Hidden flag is needed to see them at all.
QStringList hiddenEntries(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(SqliteSuiteFolder, InitDbKeepsTheFolderItsOwnerAndMode)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner; // chown to another user first (only when running as root)
    };
    const Case cases[] = {
        {"owner only", 0700, false},
        {"group may enter", 0750, false},
        {"shared, sticky", 01777, false},
        {"another owner's private folder", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root may give a folder to another user; without that right this row is passed over
        // and the others still count.
        if (c.otherOwner && ::geteuid() != 0)
            continue;
        QTemporaryDir tmp;
        const QString folder = QDir(tmp.path()).filePath(QStringLiteral("suite"));
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        // mkdir applies the umask to the mode it is given, whereas chmod sets exactly the mode
        // asked for.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        // Taken after chmod and chown, so it records the state the creation has to preserve.
        const FolderState before = folderState(folder);

        data::SuiteCreateOptions o;
        o.rolePassword = QStringLiteral("papel-secreto");
        data::createSuite(QStringLiteral("sqlite:") + folder, o);

        const FolderState after = folderState(folder);
        // An equal inode shows that the files were put into the existing folder. Building a new
        // folder and renaming it over the old one would pass a check of the path but change the
        // inode, and possibly the owner.
        EXPECT_EQ(after.inode, before.inode) << "the folder was replaced";
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.mode, c.mode);
        // Expected whatever the folder allows: in the 01777 row other users can enter, and only
        // the file's own mode keeps them from reading it.
        EXPECT_EQ(folderState(QDir(folder).filePath(QStringLiteral("suite.sqlite"))).mode, mode_t(0600));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << hiddenEntries(folder).join(QLatin1Char(' ')).toStdString();
        // The parent is checked as well, because a staging folder could also have been made beside
        // the target.
        EXPECT_TRUE(hiddenEntries(tmp.path()).isEmpty()) << hiddenEntries(tmp.path()).join(QLatin1Char(' ')).toStdString();
        EXPECT_NO_THROW(openAndClose(QStringLiteral("sqlite:") + folder));
    }
}

TEST(SqliteSuiteFolder, AFailedRunLeavesTheFolderAsItWasAndANewFolderNotAtAll)
{
    QTemporaryDir tmp;
    const QString existing = QDir(tmp.path()).filePath(QStringLiteral("existente"));
    ASSERT_EQ(::mkdir(QFile::encodeName(existing).constData(), 0710), 0);
    const QString fresh = QDir(tmp.path()).filePath(QStringLiteral("nova"));
    data::SuiteCreateOptions o;
    // Fails at the version stage, after the tables and data stages have been let through, so there
    // is work to undo.
    o.afterStage = [](const QString& stage) {
        if (stage == QLatin1String("version"))
            throw sql::SqlError(QStringLiteral("falha simulada"));
    };
    const FolderState before = folderState(existing);
    EXPECT_EQ(errorOf([&] { data::createSuite(QStringLiteral("sqlite:") + existing, o); }), QStringLiteral("falha simulada"));
    EXPECT_EQ(errorOf([&] { data::createSuite(QStringLiteral("sqlite:") + fresh, o); }), QStringLiteral("falha simulada"));
    const FolderState after = folderState(existing);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mode, mode_t(0710));
    EXPECT_TRUE(QDir(existing).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The run made this folder itself and has to take it away again, while the folder that existed
    // before stays, empty and with its mode.
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(SqliteSuiteFolder, LeftoversOfKilledRunsAreRemovedAndARunningOneIsRespected)
{
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).filePath(QStringLiteral("suite"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The lambda must return void, because a failed ASSERT leaves it with a plain return; the test
    // itself then goes on.
    const auto makeFile = [](const QString& path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    // A killed run of this version: a staging folder inside, lock free.
    const QString stale = QDir(folder).filePath(QStringLiteral(".korva-init-0badf00d"));
    ASSERT_TRUE(QDir().mkdir(stale));
    makeFile(QDir(stale).filePath(QStringLiteral("suite.sqlite")), 300000);
    // The lock file exists but nobody holds a lock on it. The kernel releases an flock lock when
    // its holder dies, so a free lock marks a dead run without any need for process numbers or
    // times.
    makeFile(QDir(stale).filePath(QStringLiteral(".lock")), 0);
    // A killed run of an earlier version: a folder next to the target.
    const QString old = QDir(tmp.path()).filePath(QStringLiteral(".suite.init-0a1b2c3d"));
    ASSERT_TRUE(QDir().mkdir(old));
    makeFile(QDir(old).filePath(QStringLiteral("suite.sqlite")), 4096);
    // This folder has no lock file; what sets it apart from the next one, whose name has the same
    // form, is that it holds just suite files, a leftover journal among them.
    makeFile(QDir(old).filePath(QStringLiteral("korva_pec.sqlite-journal")), 512);
    // Not ours although named alike: stays.
    const QString foreign = QDir(tmp.path()).filePath(QStringLiteral(".suite.init-99999999"));
    ASSERT_TRUE(QDir().mkdir(foreign));
    makeFile(QDir(foreign).filePath(QStringLiteral("notas.txt")), 10);

    // A run in progress holds the lock of its staging folder.
    const QString running = QDir(folder).filePath(QStringLiteral(".korva-init-12345678"));
    ASSERT_TRUE(QDir().mkdir(running));
    // An flock lock belongs to the open file description, not to the process. When createSuite
    // opens the same file itself it therefore meets a conflict, although the test and the creation
    // run in one process.
    const int fd = ::open(QFile::encodeName(QDir(running).filePath(QStringLiteral(".lock"))).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // This call is refused, yet it must already have removed the stale folder, and it must leave
    // the running one alone.
    const QString e = errorOf([&] { data::createSuite(QStringLiteral("sqlite:") + folder); });
    EXPECT_TRUE(e.contains(QStringLiteral("Outro init-db"))) << e.toStdString();
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_FALSE(QFileInfo::exists(stale));
    ::close(fd); // that run was killed

    // With the descriptor closed the lock is free, so the folder that blocked the first call now
    // counts as a leftover and goes too.
    data::createSuite(QStringLiteral("sqlite:") + folder);
    EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << hiddenEntries(folder).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_NO_THROW(openAndClose(QStringLiteral("sqlite:") + folder));
}

// Another program holding SQLite's write lock: the suite is named busy, not
// damaged; only a suite that really lacks its version gets the init-db advice.
TEST(SqliteLock, ALockIsReportedAsALockAndAnIncompleteSuiteAsIncomplete)
{
    struct Case {
        const char* name;
        const char* lockedFile;  // held with BEGIN EXCLUSIVE by another connection; null: none
        bool dropVersion;        // the suite really is incomplete
        bool whileQuerying;      // the lock comes after the suite was opened
        const char* expected;
    };
    // The first three rows differ in which file is locked and when: the lock may surface while
    // opening or only in a later query, and the message must be the same. The last row has no lock
    // but an emptied version table, and only there is the advice to run init-db right.
    const Case cases[] = {
        {"main file locked while opening", "suite.sqlite", false, false, "database is locked (another program is writing)"},
        {"schema file locked while reading", "korva_pec.sqlite", false, true, "database is locked (another program is writing)"},
        {"main file locked while reading", "suite.sqlite", false, true, "database is locked (another program is writing)"},
        {"no version", nullptr, true, false, "rode init-db de novo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString url = QStringLiteral("sqlite:") + tmp.path();
        data::createSuite(url);
        const QString lockerName = newName();
        const QString suiteName = newName();
        QString message;
        {
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockerName);
            // Declared outside the lambda because the same query object later ends the transaction
            // with ROLLBACK; it is made anew after each open.
            QSqlQuery lq(locker);
            if (c.dropVersion) {
                locker.setDatabaseName(QDir(tmp.path()).filePath(QStringLiteral("suite.sqlite")));
                ASSERT_TRUE(locker.open());
                lq = QSqlQuery(locker);
                // Empties the table but leaves it in place, so the suite has all its files and
                // lacks only its version.
                ASSERT_TRUE(lq.exec(QStringLiteral("DELETE FROM suite_versao")));
            }
            const auto lock = [&] {
                locker.setDatabaseName(QDir(tmp.path()).filePath(QString::fromLatin1(c.lockedFile)));
                ASSERT_TRUE(locker.open());
                lq = QSqlQuery(locker);
                // Takes the lock at once instead of at the first write, and with SQLite's rollback
                // journal it shuts out readers too.
                ASSERT_TRUE(lq.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << lq.lastError().text().toStdString();
            };
            try {
                if (c.lockedFile && !c.whileQuerying)
                    lock();
                QSqlDatabase db = data::openSuiteConnection(sql::DatabaseUrl::parse(url), suiteName, 200);
                if (c.lockedFile && c.whileQuerying) {
                    // The suite is already open, so the lock can only show up in the query that
                    // follows.
                    lock();
                    sql::Database database(QStringLiteral("Lock_Test"));
                    database.bind(&db);
                    sql::Query q(database);
                    // Reads dual and a table of korva_pec in one statement, so the same query
                    // serves both rows that lock a file after opening.
                    q.setSql(QStringLiteral("select (select count(*) from dual) + (select count(*) from korva_pec.param_reporting_materiaprima) from dual"));
                    // Caught here rather than by the outer handler, so that unbinding and closing
                    // below still take place.
                    try {
                        q.open();
                    } catch (const sql::SqlError& e) {
                        message = e.message();
                    }
                    // The binding was made with the address of a local variable, so it is undone
                    // before db is closed and goes out of scope.
                    database.bind(nullptr);
                }
                db.close();
            } catch (const sql::SqlError& e) {
                message = e.message();
            }
            if (locker.isOpen()) {
                lq.exec(QStringLiteral("ROLLBACK"));
                // Assigning an empty query releases the statement; one still alive would keep
                // SQLite from closing the connection and make Qt report it as in use.
                lq = QSqlQuery();
                locker.close();
            }
        }
        // Both handles and the queries on them ended with the block above, as removeDatabase
        // requires.
        QSqlDatabase::removeDatabase(lockerName);
        QSqlDatabase::removeDatabase(suiteName);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        if (c.lockedFile) {
            // Creating the suite again would be the wrong advice for one that is merely busy, so
            // the text must not appear in the locked rows.
            EXPECT_FALSE(message.contains(QStringLiteral("init-db"))) << message.toStdString();
        }
        // Once the other program is done, the suite opens (when it is whole).
        if (!c.dropVersion) {
            // Opened under a new name after the ROLLBACK, which shows that the lock left no
            // lasting trace in the suite.
            EXPECT_NO_THROW(openAndClose(url));
        }
    }
}

} // namespace
