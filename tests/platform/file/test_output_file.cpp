// The one output-file writer: what it refuses, what it keeps of the file it
// replaces, and what it leaves behind after a signal, with real files, real
// signals and a second user.
#include <platform/error/error.h>
#include <platform/file/output_file.h>
#include <platform/xlsx/workbook.h>

#include "refuse_unnamed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using korva::file::OutputFile;

// Gives the name as the bytes the system calls take. The array is a temporary, so a constData()
// pointer taken from it lasts only to the end of the full expression; callers use it inside the
// call itself.
QByteArray enc(const QString& path)
{
    return QFile::encodeName(path);
}

// A file that cannot be opened yields a marker instead of empty bytes, so a comparison with the
// expected content fails and shows why.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE returns from this helper alone: the failure is recorded, but the calling test goes
// on. Truncating keeps the owner and mode of a file already there; a new one gets its mode from
// the umask, which is why tests that care call chmod() afterwards.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

// Hidden is needed because the names begin with a dot, and System so that a link leading nowhere
// is listed too.
QStringList temporaries(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".korva-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Looks at a link itself, not at what it points to. When nothing is there the structure stays
// zeroed, so a missing target compares equal before and after.
struct stat lstatOf(const QString& path)
{
    struct stat st {};
    ::lstat(enc(path).constData(), &st);
    return st;
}

// Runs the whole sequence of open, write and commit on one object. The result of write() is not
// looked at; success is what commit() says. On a refused open() the function leaves before
// writing, and `error` is filled only on failure.
bool writeThrough(const QString& target, const QByteArray& content, QString* error = nullptr)
{
    OutputFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    out.write(content);
    const bool ok = out.commit();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}

// ---- targets that are not replaced

struct Refused {
    // Label for SCOPED_TRACE, to tell which row failed.
    const char* what;
    // Creating a device node takes privileges that an ordinary user lacks.
    bool needsRoot;
    // Makes the target inside `dir` and returns its path.
    std::function<QString(const QString& dir)> make;
    // A UTF-8 fragment, not the full text: it is searched for both in problem() and in the error
    // of a real write.
    const char* message;
};

// Each row builds its target in a folder of its own, records what lstat() and the listing say,
// then tries problem(), a full write and check(). The three must agree on refusing, and the
// records must match afterwards.
TEST(OutputFileTargets, AnythingButARegularFileOrANewNameIsRefusedAndLeftAsItWas)
{
    const Refused cases[] = {
        {"a character device (a private copy of /dev/full)", true,
         [](const QString& d) {
             // The node is made inside the test's folder so that a writer that did replace it
             // would destroy this copy and not the system's device.
             const QString p = d + QStringLiteral("/full");
             EXPECT_EQ(::mknod(enc(p).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
             return p;
         },
         "não é um arquivo comum"},
        {"a FIFO", false,
         [](const QString& d) {
             const QString p = d + QStringLiteral("/fifo");
             EXPECT_EQ(::mkfifo(enc(p).constData(), 0666), 0);
             return p;
         },
         "não é um arquivo comum"},
        {"a socket", false,
         [](const QString& d) {
             const QString p = d + QStringLiteral("/sock");
             // bind() is what creates the name in the folder, and closing the descriptor does not
             // remove it, so the socket file is still there for the test.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             // The structure starts zeroed and at most size minus one bytes are copied, so the
             // path always ends in a null byte.
             std::strncpy(a.sun_path, enc(p).constData(), sizeof a.sun_path - 1);
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(fd);
             return p;
         },
         "não é um arquivo comum"},
        {"a folder", false,
         [](const QString& d) {
             QDir(d).mkdir(QStringLiteral("pasta"));
             return d + QStringLiteral("/pasta");
         },
         "já existe uma pasta"},
        {"a link to a file", false,
         [](const QString& d) {
             // The linked file has known content, which the end of the loop reads back to show
             // that nothing was written through the link.
             writeFile(d + QStringLiteral("/precioso"), "PRECIOUS DATA");
             QFile::link(d + QStringLiteral("/precioso"), d + QStringLiteral("/link.pdf"));
             return d + QStringLiteral("/link.pdf");
         },
         "link simbólico"},
        {"a link to nothing yet", false,
         [](const QString& d) {
             // A writer that followed this link would create "ainda-nao", and the listing taken
             // before and after would differ.
             QFile::link(d + QStringLiteral("/ainda-nao"), d + QStringLiteral("/link.xlsx"));
             return d + QStringLiteral("/link.xlsx");
         },
         "link simbólico"},
        {"a file in a missing folder", false, [](const QString& d) { return d + QStringLiteral("/falta/r.pdf"); },
         "/falta\" não existe"},
        {"a file under a file", false,
         [](const QString& d) {
             // A regular file stands where the path needs a folder, which is a different refusal
             // from a folder that does not exist.
             writeFile(d + QStringLiteral("/arquivo"), "x");
             return d + QStringLiteral("/arquivo/r.pdf");
         },
         "/arquivo\" não é uma pasta"},
        {"a name of 256 bytes", false, [](const QString& d) { return d + QLatin1Char('/') + QString(256, QLatin1Char('n')); },
         "mais de 255 bytes"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root this row counts as a failure, not as a skip, and the loop goes on so the
        // other rows are still tested.
        if (c.needsRoot && ::geteuid() != 0) {
            ADD_FAILURE() << "needs root (mknod)";
            continue;
        }
        QTemporaryDir dir;
        const QString target = c.make(dir.path());
        const struct stat before = lstatOf(target);
        // Hidden and special entries are included, so a leftover temporary or a file created
        // through a link shows up as a difference.
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        EXPECT_TRUE(OutputFile::problem(target).contains(QString::fromUtf8(c.message))) << OutputFile::problem(target).toStdString();
        QString error;
        EXPECT_FALSE(writeThrough(target, "workbook bytes", &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        // check() reports by throwing, so reaching the line after it is the failure. Only
        // korva::FileError is caught; another exception type would end the test as failed.
        try {
            OutputFile::check(target);
            ADD_FAILURE() << "check() accepted it";
        } catch (const korva::FileError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo \""))) << e.message().toStdString();
        }

        const struct stat after = lstatOf(target);
        // The mode also holds the file type, the inode number shows that the entry was not
        // replaced by another file, and st_rdev covers the device row.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
        if (QFile::exists(dir.path() + QStringLiteral("/precioso"))) {
            EXPECT_EQ(readAll(dir.path() + QStringLiteral("/precioso")), "PRECIOUS DATA");
        }
    }
}

// Every legal name length, the temporary's decoration included, up to the
// file system's longest; a name cut inside a two-byte character stays valid.
TEST(OutputFileTargets, NamesUpToTheLongestAreWritten)
{
    QTemporaryDir dir;
    QStringList names;
    // From 200 on, n is the full length in bytes: 255 is 251 times "r" plus the 4 of ".pdf". For 1
    // the count is negative, which Qt turns into an empty string, so the name is just ".pdf".
    for (int n : {1, 200, 242, 243, 244, 250, 254, 255})
        names << QString(n - 4, QLatin1Char('r')) + QStringLiteral(".pdf");
    names << QString(125, QChar(0xE9)) + QStringLiteral(".pdf");   // 254 bytes of "é" and ".pdf"
    // The leading "r" moves each two-byte character by one position, so a cut at a given byte that
    // falls between characters in the name above falls inside one here, and the reverse.
    names << QStringLiteral("r") + QString(125, QChar(0xE9)) + QStringLiteral(".pdf");   // 255
    for (const QString& name : names) {
        SCOPED_TRACE(enc(name).size());
        // Guards the list itself: a longer name would be refused for its length, and the failure
        // would say nothing about the writer.
        ASSERT_LE(enc(name).size(), 255);
        const QString target = dir.filePath(name);
        QString error;
        // The name serves as the content, so each file differs from the others in the shared
        // folder and a mix-up would show in the comparison below.
        EXPECT_TRUE(writeThrough(target, name.toUtf8(), &error)) << error.toStdString();
        EXPECT_EQ(readAll(target), name.toUtf8());
        EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(QLatin1Char(' ')).toStdString();
    }
}

// ---- the temporary file cannot be swapped for a link

// Where the folder takes no unnamed file, the named temporary exists while the
// file is written.
TEST(OutputFileTemporary, ASwappedTemporaryNeverWritesThroughTheLink)
{
    // Must exist before any output is opened, since the choice of a named temporary is made by
    // openat() at that point. It covers both halves of the test, and its destructor restores the
    // flag for the tests that follow.
    const RefusingUnnamedFiles named;
    QTemporaryDir dir;
    const QString precious = dir.filePath(QStringLiteral("precioso"));
    // Plays another process that removes the temporary and puts a link to the precious file under
    // the same name. It needs exactly one temporary in the folder, and its assertions leave only
    // the lambda, not the test.
    const auto swap = [&] {
        const QStringList temps = temporaries(dir.path());
        ASSERT_EQ(temps.size(), 1);
        const QString temp = dir.filePath(temps.first());
        ASSERT_TRUE(QFile::remove(temp));
        ASSERT_TRUE(QFile::link(precious, temp));
    };

    writeFile(precious, "PRECIOUS DATA");
    {
        OutputFile out(dir.filePath(QStringLiteral("r.pdf")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The swap falls between open() and the write, so a writer that went back to its file by
        // name would now be writing into "precioso".
        swap();
        out.write("%PDF-1.5 report bytes");
        EXPECT_FALSE(out.commit());
        EXPECT_TRUE(out.errorString().contains(QStringLiteral("trocado"))) << out.errorString().toStdString();
    }
    // Read only after the block has ended, so what the destructor of `out` does is covered as well
    // as the failed commit().
    EXPECT_EQ(readAll(precious), "PRECIOUS DATA");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.pdf"))));
    // The link put in its place is someone else's: left alone, still a link.
    const QStringList links = temporaries(dir.path());
    ASSERT_EQ(links.size(), 1);
    EXPECT_TRUE(QFileInfo(dir.filePath(links.first())).isSymLink());
    // The link matches the pattern of temporaries(), and swap() below would count two entries if
    // it stayed.
    QFile::remove(dir.filePath(links.first()));

    // The workbook: swapped after its rows are written, before it is saved.
    {
        korva::xlsx::Workbook book(dir.filePath(QStringLiteral("r.xlsx")));
        korva::xlsx::Worksheet& sheet = book.addWorksheet(QStringLiteral("Relatório"));
        sheet.writeText(0, 0, QStringLiteral("workbook bytes"));
        // Finding exactly one temporary here also shows that the workbook has its output open
        // before save() is called.
        swap();
        EXPECT_THROW(book.save(), korva::xlsx::XlsxError);
    }
    EXPECT_EQ(readAll(precious), "PRECIOUS DATA");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.xlsx"))));
}

// ---- what the replaced file keeps

TEST(OutputFileReplaced, KeepsModeAndOwnerOfTheFileItReplaces)
{
    // Giving files to another user takes root. It also lets the 0444 row be written, since root is
    // not held back by a missing write permission; an ordinary user is refused in the second-user
    // test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own files of another user";
    // getpwnam() returns storage that a later call may overwrite, so the ids are copied into the
    // table right away.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    QTemporaryDir dir;
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {
        {"de-outro-0640.xlsx", nobody->pw_uid, nobody->pw_gid, 0640},
        {"so-leitura-0444.pdf", 0, 0, 0444},
        {"grupo-0660.pdf", 0, nobody->pw_gid, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        writeFile(target, "old");
        ASSERT_EQ(::chown(enc(target).constData(), c.uid, c.gid), 0);
        // The mode is set explicitly after the file is created, because creation is subject to the
        // umask and could not give 0660 under a umask such as 022.
        ASSERT_EQ(::chmod(enc(target).constData(), c.mode), 0);
        QString error;
        ASSERT_TRUE(writeThrough(target, "new", &error)) << error.toStdString();
        const struct stat st = lstatOf(target);
        EXPECT_EQ(readAll(target), "new");
        // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
        // file with st_mode 0100640 compares as 0640.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
    }
    // A new file: the mode of any new file under the umask.
    const mode_t old = ::umask(027);
    // The result is stored and asserted only after the umask is restored; an assertion here would
    // return early and leave 027 in force for the tests that follow.
    const bool ok = writeThrough(dir.filePath(QStringLiteral("novo.pdf")), "new");
    ::umask(old);
    ASSERT_TRUE(ok);
    // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
    EXPECT_EQ(lstatOf(dir.filePath(QStringLiteral("novo.pdf"))).st_mode & 07777, 0640u);
}

// ---- a second user

struct WriterRun {
    // The exit code, or -1 for a run ended by a signal. The writer returns 1 when open() or
    // commit() is refused, 3 when no line arrives during a pause and 4 when it abandons the file.
    int status = -1;
    QString err;
};

// Runs the writer to its end in a separate process. `asUser` is a command prefix: with it, the
// first program started is setpriv, which then runs the writer as the other user.
WriterRun runWriter(const QStringList& args, const QStringList& asUser = {})
{
    QProcess p;
    QStringList all = asUser;
    all << QStringLiteral(OUTPUT_FILE_WRITER) << args;
    // takeFirst() removes the program from the same list that start() receives by reference, so
    // whichever argument is evaluated first, the arguments do not repeat the program.
    p.start(all.takeFirst(), all);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Dropping the supplementary groups matters as much as changing the ids: a group kept from root
// could still grant access. The "--" ends setpriv's options, so those of the writer pass through
// untouched.
const QStringList kAsNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups"), QStringLiteral("--")};

// Replacing a file needs permission on the folder, not on the file, so a plain rename could
// overwrite what the user may not write. Here the writer must ask for both: write permission on
// the existing file and a folder that lets the user replace it.
TEST(OutputFileSecondUser, RefusesWhatTheUserCouldNotWriteInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a second user";
    QTemporaryDir root;
    // QTemporaryDir creates its folder for the owner alone; without this the second user could not
    // reach the folders inside it.
    ASSERT_EQ(::chmod(enc(root.path()).constData(), 0755), 0);
    const QString open = root.filePath(QStringLiteral("aberta"));     // world-writable, no sticky bit
    const QString sticky = root.filePath(QStringLiteral("tmp"));      // like /tmp
    ASSERT_TRUE(QDir().mkdir(open) && QDir().mkdir(sticky));
    // mkdir() is subject to the umask, so the wide-open modes are set afterwards.
    ASSERT_EQ(::chmod(enc(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(enc(sticky).constData(), 01777), 0);

    // The last two rows share mode 0666 and differ only in the folder: in the sticky one a user
    // may not rename over root's file, in the open one the same write succeeds.
    struct Case {
        QString target;
        mode_t mode;
        int status;
        const char* message;
    } cases[] = {
        {open + QStringLiteral("/de-root-0644.xlsx"), 0644, 1, "sem permissão para gravar o arquivo existente"},
        {open + QStringLiteral("/de-root-0444.pdf"), 0444, 1, "sem permissão para gravar o arquivo existente"},
        {sticky + QStringLiteral("/de-root-0666.pdf"), 0666, 1, "só deixa o dono"},
        {open + QStringLiteral("/de-root-0666.pdf"), 0666, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        writeFile(c.target, "ROOT'S DATA");
        ASSERT_EQ(::chmod(enc(c.target).constData(), c.mode), 0);
        const WriterRun r = runWriter({c.target, QStringLiteral("nobody's bytes")}, kAsNobody);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(readAll(c.target), c.status == 0 ? QByteArray("nobody's bytes") : QByteArray("ROOT'S DATA"));
        // The mode must survive on success too. The owner is not compared, because a process
        // without privileges cannot give its new file to root.
        EXPECT_EQ(lstatOf(c.target).st_mode & 07777, c.mode);
    }
    // A new file is the user's own.
    const QString fresh = sticky + QStringLiteral("/novo.pdf");
    ASSERT_EQ(runWriter({fresh, QStringLiteral("x")}, kAsNobody).status, 0);
    EXPECT_EQ(lstatOf(fresh).st_uid, ::getpwnam("nobody")->pw_uid);
    EXPECT_TRUE(temporaries(open).isEmpty());
    EXPECT_TRUE(temporaries(sticky).isEmpty());
}

// ---- signals

struct Paused {
    // Held by pointer because a QProcess cannot be copied or moved. Destroying one that still runs
    // kills it, so a test that returns early leaves no writer waiting.
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    // Returns once the writer has reported "written", so the caller finds it stopped between write
    // and commit(). `named` becomes a command-line option because the flag in this process has no
    // effect on the child.
    explicit Paused(const QString& target, bool named = true)
    {
        // waitForReadyRead() and readLine() act on the current channel, which is standard output
        // by default, while the writer reports on stderr.
        p->setReadChannel(QProcess::StandardError);
        QStringList args{QStringLiteral("--pause")};
        if (named)
            args << QStringLiteral("--named");
        p->start(QStringLiteral(OUTPUT_FILE_WRITER), args << target << QStringLiteral("partial bytes"));
        EXPECT_TRUE(p->waitForReadyRead(30000));
        EXPECT_EQ(p->readLine().trimmed(), "written");
    }
};

// A folder without unnamed files: the program's own handlers (as korva-report
// has) remove the named temporaries; the stale sweep those of a killed run.
TEST(OutputFileSignals, CatchableSignalsRemoveTheTemporaryAndAKilledRunsIsRemovedNextTime)
{
    QTemporaryDir dir;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Paused w(dir.filePath(QStringLiteral("r.xlsx")));
        // Shows that there is a temporary to remove; without it the empty folder below would prove
        // nothing.
        ASSERT_EQ(temporaries(dir.path()).size(), 1);
        ::kill(pid_t(w.p->processId()), sig);
        ASSERT_TRUE(w.p->waitForFinished(30000));
        // The writer's handler is installed with SA_RESETHAND and raises the signal again, so the
        // default action ends the process. The parent must see a death by signal, not an ordinary
        // exit.
        EXPECT_EQ(w.p->exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }

    // SIGKILL cannot be caught: its temporary stays until the next run into
    // the folder, which leaves a temporary still being written alone.
    Paused killed(dir.filePath(QStringLiteral("morto.pdf")));
    ::kill(pid_t(killed.p->processId()), SIGKILL);
    ASSERT_TRUE(killed.p->waitForFinished(30000));
    const QStringList left = temporaries(dir.path());
    ASSERT_EQ(left.size(), 1);
    // Opening this output is the next run into the folder: it has to remove the dead writer's
    // temporary and create its own.
    Paused alive(dir.filePath(QStringLiteral("vivo.pdf")));
    const QStringList both = temporaries(dir.path());
    // One entry means the old one went and the new one is there; the next check makes sure the
    // survivor is not the dead run's.
    EXPECT_EQ(both.size(), 1) << both.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(both.contains(left.first()));
    // Nor does another run take the live one for stale.
    ASSERT_EQ(runWriter({QStringLiteral("--named"), dir.filePath(QStringLiteral("outro.pdf")), QStringLiteral("x")}).status, 0);
    // Comparing names and not just the count shows that the live temporary is the same one,
    // neither removed nor replaced.
    EXPECT_EQ(temporaries(dir.path()), both);
    // Nor does one that writes unnamed.
    ASSERT_EQ(runWriter({dir.filePath(QStringLiteral("terceiro.pdf")), QStringLiteral("x")}).status, 0);
    EXPECT_EQ(temporaries(dir.path()), both);
    // The newline completes the line the writer is waiting for, so it goes on to commit() and puts
    // the file in place.
    alive.p->write("\n");
    ASSERT_TRUE(alive.p->waitForFinished(30000));
    EXPECT_EQ(alive.p->exitCode(), 0);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("vivo.pdf"))), "partial bytes");
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());
}

// ---- the temporary has no name until the file is complete

QStringList everything(const QString& dir)
{
    // QDir sorts by name, so expected lists must be in that order: "r.pdf" before
    // "vira-pasta.pdf".
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Leaves the flag off, so it depends on a temporary folder whose file system takes O_TMPFILE;
// elsewhere a named temporary would appear in the listing.
TEST(OutputFileTemporary, UnnamedUntilCompleteSoAKilledRunLeavesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r.pdf"));
    writeFile(target, "OLD");
    {
        OutputFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("new bytes");
        // Taken while the output is open and written: the only entry is the old target, with no
        // temporary beside it.
        EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("r.pdf")});
        ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
    }
    EXPECT_EQ(readAll(target), "new bytes");
    EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("r.pdf")});

    // Abandoned, and killed where no handler can run: nothing is left either.
    {
        OutputFile out(dir.filePath(QStringLiteral("abandonado.pdf")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    Paused killed(dir.filePath(QStringLiteral("morto.xlsx")), /*named*/ false);
    // Checks two things at once: the abandoned output above left nothing, and the paused writer,
    // still alive, shows no name.
    EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("r.pdf")});
    ::kill(pid_t(killed.p->processId()), SIGKILL);
    ASSERT_TRUE(killed.p->waitForFinished(30000));
    EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("r.pdf")});
    EXPECT_EQ(readAll(target), "new bytes");
}

// Abandoned before commit(), cancelled, or refused at commit(): the
// temporary goes, named or not, and the target stays as it was.
TEST(OutputFileTemporary, AnAbandonedFileLeavesNothingNamedOrNot)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        // A pointer lets the guard exist in only one of the two passes; leaving the pass destroys
        // it and clears the flag.
        std::unique_ptr<RefusingUnnamedFiles> refusing;
        if (named)
            refusing = std::make_unique<RefusingUnnamedFiles>();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("r.pdf"));
        writeFile(target, "OLD");
        {
            OutputFile out(target);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("abandoned");
            // Confirms that each pass really tests its own kind: one visible temporary when named,
            // none when unnamed.
            EXPECT_EQ(temporaries(dir.path()).size(), named ? 1 : 0);
        }
        {
            OutputFile out(target);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("cancelled");
            out.cancelWriting();
            // After cancelWriting() a commit() has to fail, even though open() succeeded and
            // nothing else went wrong.
            EXPECT_FALSE(out.commit());
        }
        {
            // The target became a folder meanwhile: refused at commit().
            OutputFile out(dir.filePath(QStringLiteral("vira-pasta.pdf")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("refused");
            // The name was free at open(), so the refusal can only come from a second look at the
            // target during commit().
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vira-pasta.pdf")));
            EXPECT_FALSE(out.commit());
            EXPECT_TRUE(out.errorString().contains(QStringLiteral("pasta"))) << out.errorString().toStdString();
        }
        EXPECT_EQ(readAll(target), "OLD");
        // "vira-pasta.pdf" is the folder made by the test; a temporary left by one of the three
        // outputs would be an extra entry.
        EXPECT_EQ(everything(dir.path()), (QStringList{QStringLiteral("r.pdf"), QStringLiteral("vira-pasta.pdf")}));
    }
}

// The class lives in a library loaded by programs that own their signals.
TEST(OutputFileSignals, NeverTouchesTheProcessSignalDispositions)
{
    struct Disposition {
        int sig;
        struct sigaction sa;
    };
    // Passing a null new action makes sigaction() report the current one without changing it.
    // Signal numbers for which the call fails are left out of the snapshot.
    const auto dispositions = [] {
        std::vector<Disposition> all;
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction sa {};
            if (::sigaction(sig, nullptr, &sa) == 0)
                all.push_back({sig, sa});
        }
        return all;
    };
    const auto same = [](const std::vector<Disposition>& a, const std::vector<Disposition>& b) {
        if (a.size() != b.size())
            return false;
        // Compares handler and flags, not the signal mask. On Linux sa_handler shares its storage
        // with sa_sigaction, so handlers of either form are covered.
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].sig != b[i].sig || a[i].sa.sa_handler != b[i].sa.sa_handler || a[i].sa.sa_flags != b[i].sa.sa_flags)
                return false;
        return true;
    };
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        std::unique_ptr<RefusingUnnamedFiles> refusing;
        if (named)
            refusing = std::make_unique<RefusingUnnamedFiles>();
        QTemporaryDir dir;
        const auto before = dispositions();
        OutputFile out(dir.filePath(QStringLiteral("r.xlsx")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_EQ(temporaries(dir.path()).size(), named ? 1 : 0);
        // Checked while the output is open, since a handler installed for the life of the
        // temporary and removed at commit() would escape the check at the end.
        EXPECT_TRUE(same(dispositions(), before));
        out.write("bytes");
        ASSERT_TRUE(out.commit());
        EXPECT_TRUE(same(dispositions(), before));
        EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("r.xlsx")});
    }
}

// ---- "-": the process's standard output

struct StdoutRun {
    // The shell's exit code, or -1 if it was ended by a signal. With a pipeline it is that of the
    // last command, so in the rows ending in cat a failed writer shows in the output and not here.
    int status = -1;
    QByteArray out;
    QString err;
};

// The word after the script becomes $0, the writer $1 and its arguments follow, so "$@" runs the
// writer with each argument intact, whatever it contains.
StdoutRun runThroughShell(const QString& script, const QStringList& args, const QString& tmpdir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Gives the child a temporary folder of the test's own, where leftovers can be looked for
    // without interference from other programs.
    env.insert(QStringLiteral("TMPDIR"), tmpdir);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                              QStringLiteral(OUTPUT_FILE_WRITER)}
                                      << args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Standard output cannot be put in place by a rename, so the bytes must be held back until
// commit(). The rows cover pipes, a run that stops before commit(), and descriptors that cannot be
// written.
TEST(OutputFileStandardOutput, DashIsStandardOutputWrittenOnlyWhenComplete)
{
    struct Case {
        const char* what;
        const char* script;   // $1 the writer, then the writer's arguments
        QStringList args;
        int status;
        QByteArray out;
        const char* err;
    };
    // Also more than the 65536 bytes a Linux pipe holds by default, so the writer has to carry on
    // while cat empties the pipe.
    const QByteArray big(100000, 'z');   // under the 128 KiB of one argument
    const Case cases[] = {
        {"a pipe", "\"$@\" | cat", {QStringLiteral("-"), QStringLiteral("report bytes")}, 0, "report bytes", ""},
        {"a long file through a pipe", "\"$@\" | cat", {QStringLiteral("-"), QString::fromLatin1(big)}, 0, big, ""},
        {"no unnamed files in the temporary folder", "\"$@\" | cat",
         {QStringLiteral("--named"), QStringLiteral("-"), QStringLiteral("named bytes")}, 0, "named bytes", ""},
        {"a run that never completes", "\"$@\"", {QStringLiteral("--abandon"), QStringLiteral("-"), QStringLiteral("half")},
         4, "", ""},
        // (The descriptor may be taken by another file the program opens first:
        // then writing there fails, and the run with it.)
        {"a closed standard output", "exec >&-; \"$@\"", {QStringLiteral("-"), QStringLiteral("x")}, 1, "",
         "a saída padrão"},
        {"a read-only standard output", "\"$@\" 1</dev/null", {QStringLiteral("-"), QStringLiteral("x")}, 1, "",
         "não aceita escrita"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        QTemporaryDir tmp;
        // Running inside an empty folder makes a file wrongly named "-" visible. Both values go
        // into a single arg() call, so a percent sign in the first is not taken for a placeholder.
        const QString script = QStringLiteral("cd '%1' && %2").arg(work.path(), QString::fromLatin1(c.script));
        const StdoutRun r = runThroughShell(script, c.args, tmp.path());
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // In the abandoned row "half" must not appear: the writer was given it, but returned 4
        // without calling commit().
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        // No file named "-", nothing left in the temporary folder.
        EXPECT_TRUE(everything(work.path()).isEmpty()) << everything(work.path()).join(' ').toStdString();
        EXPECT_TRUE(everything(tmp.path()).isEmpty()) << everything(tmp.path()).join(' ').toStdString();
    }
    EXPECT_TRUE(OutputFile::isStandardOutput(QStringLiteral("-")));
    // Only the bare dash is special, so a file really called "-" can still be named through its
    // folder.
    EXPECT_FALSE(OutputFile::isStandardOutput(QStringLiteral("./-")));
}

// A link is refused with advice that can be followed.
TEST(OutputFileTargets, ALinkIsRefusedWithAdviceThatWorks)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/final.pdf"), "PRECIOUS DATA");
    QDir(d).mkdir(QStringLiteral("sub"));
    ASSERT_EQ(::mkfifo(enc(d + QStringLiteral("/fifo")).constData(), 0666), 0);
    QFile::link(QStringLiteral("/proc/self/fd/1"), d + QStringLiteral("/saida.pdf"));
    // Two links in a row: the advice for "elo2.pdf" must name "final.pdf" at the end of the chain,
    // since naming "elo1" would only lead to another refusal.
    QFile::link(d + QStringLiteral("/final.pdf"), d + QStringLiteral("/elo1"));
    QFile::link(d + QStringLiteral("/elo1"), d + QStringLiteral("/elo2.pdf"));
    // The link text is relative to the folder that holds the link, not to the current one, so the
    // advice must read "sub/novo.pdf" under `d`. That file does not exist yet, but its folder
    // does, which makes it a usable target.
    ASSERT_EQ(::symlink("sub/novo.pdf", enc(d + QStringLiteral("/relativo.pdf")).constData()), 0);
    QFile::link(d + QStringLiteral("/fifo"), d + QStringLiteral("/para-fifo.pdf"));
    // The folder "falta" does not exist, so there is no path to suggest and the message says only
    // that the link leads to no regular file.
    QFile::link(d + QStringLiteral("/falta/x.pdf"), d + QStringLiteral("/sem-pasta.pdf"));
    // A link may be made before its target exists. These two point at each other, so following
    // them has to stop at some point and not loop forever.
    QFile::link(d + QStringLiteral("/ciclo-b"), d + QStringLiteral("/ciclo-a"));
    QFile::link(d + QStringLiteral("/ciclo-a"), d + QStringLiteral("/ciclo-b"));
    const struct {
        QString target;
        QString advice;
    } cases[] = {
        {QStringLiteral("/dev/stdout"), QStringLiteral("para gravar na saída padrão, use -")},
        {QStringLiteral("/proc/self/fd/1"), QStringLiteral("para gravar na saída padrão, use -")},
        {d + QStringLiteral("/saida.pdf"), QStringLiteral("para gravar na saída padrão, use -")},
        {d + QStringLiteral("/elo2.pdf"), QStringLiteral("informe o arquivo para onde ele aponta: \"%1/final.pdf\"").arg(d)},
        {d + QStringLiteral("/relativo.pdf"), QStringLiteral("informe o arquivo para onde ele aponta: \"%1/sub/novo.pdf\"").arg(d)},
        {d + QStringLiteral("/para-fifo.pdf"), QStringLiteral("\"%1/fifo\", que não é um arquivo comum").arg(d)},
        {d + QStringLiteral("/sem-pasta.pdf"), QStringLiteral("não leva a um arquivo comum")},
        {d + QStringLiteral("/ciclo-a"), QStringLiteral("não leva a um arquivo comum")},
        {d + QStringLiteral("/fifo"), QStringLiteral("use - e um pipe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_TRUE(OutputFile::problem(c.target).contains(c.advice)) << OutputFile::problem(c.target).toStdString();
        QString error;
        // The advice is checked through problem(); here it only matters that a real write to the
        // same target is refused as well.
        EXPECT_FALSE(writeThrough(c.target, "bytes", &error));
    }
    EXPECT_EQ(readAll(d + QStringLiteral("/final.pdf")), "PRECIOUS DATA");
    // A write that followed "relativo.pdf" would have created this file.
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/sub/novo.pdf")));
    // The advice, followed, works.
    EXPECT_TRUE(writeThrough(d + QStringLiteral("/final.pdf"), "replaced"));
    EXPECT_EQ(readAll(d + QStringLiteral("/final.pdf")), "replaced");
    // The links pointing at the replaced file are not part of the replacement and must still be
    // links.
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("/elo1")).isSymLink());
}

} // namespace
