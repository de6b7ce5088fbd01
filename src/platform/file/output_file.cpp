/*
 * Writes an output file so that the target name changes only once the content is complete, with
 * Linux calls on held descriptors. open() checks the target, clears stale temporaries in its
 * folder and creates a locked temporary; writeData() fills it, and commit() flushes it, checks the
 * target again, gives the temporary a name if it has none and renames it over the target. For "-"
 * commit() copies the temporary to standard output instead. A process-wide slot table holds the
 * names of live temporaries, so that a signal handler can unlink them. commit(), cancelWriting()
 * and the destructor all end in release(), which removes what was not put in place.
 */
#include "output_file.h"

#include <platform/error/error.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::file {

namespace {

constexpr char kTempPrefix[] = ".korva-";
// randomChars() produces this many characters and isOurTemporary() expects exactly as many, so
// that a later run recognises the names made here.
constexpr int kRandomChars = 6;
// ".korva-" + 6 random characters + "-"
constexpr int kTempDecoration = int(sizeof kTempPrefix - 1) + kRandomChars + 1;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString native(const QByteArray& path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path));
}

// ---- named temporaries being written, for OutputFile::removeTemporaries()

struct Slot {
    // dirFd and name are written only while this is 2, and the store of 1 publishes them. A signal
    // handler that sees 1 can therefore read a finished name. The name is a fixed array because a
    // handler must not allocate.
    std::atomic<int> used{0};   // 0 free, 2 being filled, 1 holds a name
    int dirFd = -1;
    char name[OutputFile::kMaxName + 1] = {};
};

constexpr int kSlots = 32;
Slot temporaries_[kSlots];

// Claims the first free slot by an atomic change from 0 to 2, so two threads cannot get the same
// one. The name must be at most kMaxName bytes, since the copy is not checked here; callers cut
// the base name with fitName() first.
int takeSlot(int dirFd, const QByteArray& name)
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (temporaries_[i].used.compare_exchange_strong(expected, 2)) {
            temporaries_[i].dirFd = dirFd;
            std::memcpy(temporaries_[i].name, name.constData(), size_t(name.size()));
            temporaries_[i].name[name.size()] = '\0';
            temporaries_[i].used.store(1);
            return i;
        }
    }
    return -1;   // more files at once than temporaries_: removed at the next run instead
}

// Accepts -1, so release() need not know whether the table had room or the file ever had a name.
void freeSlot(int slot)
{
    if (slot >= 0)
        temporaries_[slot].used.store(0);
}

bool isOurTemporary(const char* name)
{
    const size_t prefix = sizeof kTempPrefix - 1;
    // The prefix, random part and dash make 14 characters, and at least one more must follow:
    // ".korva-Ab12Cd-x" can match, ".korva-Ab12Cd-" cannot.
    if (std::strncmp(name, kTempPrefix, prefix) != 0 || std::strlen(name) <= size_t(kTempDecoration))
        return false;
    for (int i = 0; i < kRandomChars; ++i) {
        const char c = name[prefix + size_t(i)];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return name[kTempDecoration - 1] == '-';
}

// Temporaries of our naming, of this user, that no process holds locked: left
// by a run that was killed.
void removeStaleTemporaries(int dirFd)
{
    // closedir() closes the descriptor given to fdopendir(), so a duplicate is handed over and the
    // caller's dirFd stays open. The duplicate shares its read position with dirFd, hence the
    // rewind before listing.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!isOurTemporary(e->d_name))
            continue;
        // O_NOFOLLOW refuses a symbolic link under such a name, and O_NONBLOCK keeps the open from
        // waiting on a FIFO. Reading access is enough to take the lock.
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // A live writer holds the exclusive lock, so the non-blocking attempt fails and its file
        // stays. Once the lock is ours, the name is looked up again: between openat() and flock()
        // it may have been given to another file, which must not be unlinked.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t currentUmask()
{
    // Linux lists the mask here in octal ("0022" gives 18), and reading it leaves the mask of the
    // process as it is.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    // umask() tells the old mask only by setting a new one, so this is the fallback when /proc
    // gives no answer. The mask belongs to the whole process and is 022 between the two calls.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The part of `name` that fits `bytes`, not cutting a UTF-8 sequence.
QByteArray fitName(const QByteArray& name, int bytes)
{
    if (name.size() <= bytes)
        return name;
    // name[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back to the lead byte: "aé" is 61 C3 A9, and a limit of
    // 2 steps from A9 to C3 and leaves "a".
    int end = bytes;
    while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

QByteArray randomChars()
{
    // isOurTemporary() accepts exactly these 62 letters and digits; a character added here alone
    // would make temporaries that are never cleared as stale.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray r(kRandomChars, Qt::Uninitialized);
    for (int i = 0; i < kRandomChars; ++i)
        r[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))];
    return r;
}

struct Target {
    QByteArray folder;   // absolute, encoded
    QByteArray name;     // encoded
};

Target split(const QString& target)
{
    // A relative target is resolved against the working folder: "saida/x.pdf" in /tmp gives
    // "/tmp/saida" and "x.pdf". A target ending in a slash has an empty name, which
    // targetProblem() refuses.
    const QFileInfo info(target);
    return {QFile::encodeName(QDir::cleanPath(info.absolutePath())), QFile::encodeName(info.fileName())};
}

// A path that names one of the process's open descriptors: the standard
// streams as /dev gives them, or /proc's descriptor links.
bool namesADescriptor(const QByteArray& path)
{
    static const QRegularExpression re(QStringLiteral(
        "^(/dev/(stdin|stdout|stderr|fd/\\d+)|/proc/(self|thread-self|\\d+)(/task/\\d+)?/fd/\\d+)$"));
    return re.match(QString::fromLatin1(path)).hasMatch();
}

// What to say of a symbolic link so that the advice can be followed: where
// the chain of links ends, and whether that may be given instead.
QString linkAdvice(const QByteArray& link)
{
    QByteArray path = link;
    // The limit on hops ends a loop of links, which then gets the general answer at the bottom.
    for (int hops = 0; hops < 40; ++hops) {
        // Tested before the path is followed, because the link text of a descriptor under /proc
        // may be something like "pipe:[123]", which is no path.
        if (namesADescriptor(path))
            return QStringLiteral("é um link simbólico para um descritor aberto (a saída padrão, um pipe); "
                                  "para gravar na saída padrão, use -");
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                break;
            // A name that does not exist yet in a folder that does.
            const QFileInfo info(QFile::decodeName(path));
            if (!QFileInfo(info.absolutePath()).isDir())
                break;
            return QStringLiteral("é um link simbólico; informe o arquivo para onde ele aponta: \"%1\"").arg(native(path));
        }
        if (S_ISREG(st.st_mode))
            return QStringLiteral("é um link simbólico; informe o arquivo para onde ele aponta: \"%1\"").arg(native(path));
        if (!S_ISLNK(st.st_mode))
            return QStringLiteral("é um link simbólico para \"%1\", que não é um arquivo comum; informe um arquivo "
                                  "comum, ou use - para gravar na saída padrão")
                .arg(native(path));
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            break;
        // readlink() adds no terminating zero, so the length comes from n. A relative link counts
        // from the folder of the link itself: "/a/b/l" pointing to "../c.pdf" becomes
        // "/a/b/../c.pdf", then "/a/c.pdf".
        QByteArray next(buf, n);
        if (!next.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            next = (slash >= 0 ? path.left(slash + 1) : QByteArray()) + next;
        }
        path = QFile::encodeName(QDir::cleanPath(QFile::decodeName(next)));
    }
    return QStringLiteral("é um link simbólico que não leva a um arquivo comum; informe um arquivo comum");
}

// Why the process's standard output cannot take a file, or empty.
QString standardOutputProblem()
{
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0)
        return QStringLiteral("a saída padrão está fechada");
    // The access mode is a field and not a set of flags, and O_RDONLY is 0, so it has to be masked
    // and compared.
    if ((flags & O_ACCMODE) == O_RDONLY)
        return QStringLiteral("a saída padrão não aceita escrita");
    if (::isatty(STDOUT_FILENO))
        return QStringLiteral("a saída padrão é um terminal; redirecione-a para um arquivo ou um programa "
                              "(korva-report ... - > arquivo, ou | programa)");
    return {};
}

// Why the target (whose folder and name are given) cannot be written, or empty.
// Why the target (whose folder and name are given) cannot be written, or empty.
// `existing` receives the target's lstat when it exists.
QString targetProblem(const Target& t, struct stat* existing, bool* exists)
{
    *exists = false;
    // `existing` may be null, `exists` may not. `exists` turns true as soon as the name is found,
    // even when a refusal follows.
    if (t.name.isEmpty())
        return QStringLiteral("o nome do arquivo está vazio");
    if (t.name.size() > OutputFile::kMaxName)
        return QStringLiteral("o nome do arquivo tem mais de %1 bytes").arg(OutputFile::kMaxName);
    // stat() follows links, so the folder itself may be reached through one; the lstat() of the
    // target below does not, which is how a link in the last place is noticed.
    struct stat dir {};
    if (::stat(t.folder.constData(), &dir) != 0) {
        if (errno == ENOENT)
            return QStringLiteral("a pasta \"%1\" não existe").arg(native(t.folder));
        if (errno == ENOTDIR)
            return QStringLiteral("\"%1\" não é uma pasta").arg(native(t.folder));
        return QStringLiteral("a pasta \"%1\": %2").arg(native(t.folder), errnoText(errno));
    }
    if (!S_ISDIR(dir.st_mode))
        return QStringLiteral("\"%1\" não é uma pasta").arg(native(t.folder));
    const QByteArray path = t.folder + '/' + t.name;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        *exists = true;
        if (existing)
            *existing = st;
        if (S_ISLNK(st.st_mode))
            return linkAdvice(path);
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("já existe uma pasta com este nome");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("não é um arquivo comum (é um dispositivo, FIFO ou socket) e não será substituído; "
                                  "para enviar o arquivo a um programa, use - e um pipe");
        // Renaming over a file needs rights on the folder only, so without this check a
        // write-protected file would be replaced. AT_EACCESS asks for the effective user, the one
        // the later calls run as.
        if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("sem permissão para gravar o arquivo existente");
        const uid_t me = ::geteuid();
        // In a sticky folder only the file's owner, the folder's owner or a privileged process may
        // replace a name. Testing it here reports the refusal before the content is written, not
        // at the rename.
        if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me)
            return QStringLiteral("o arquivo é de outro usuário numa pasta que só deixa o dono substituí-lo");
    } else if (errno != ENOENT) {
        return errnoText(errno);
    }
    // Creating or renaming an entry needs both write and search permission on the folder, whether
    // or not the target exists.
    if (::faccessat(AT_FDCWD, t.folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("sem permissão para criar arquivos na pasta \"%1\"").arg(native(t.folder));
    return {};
}

QString cannotWrite(const QString& target, const QString& cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(target), cause);
}


// An unnamed file in the folder `dirFd` (O_TMPFILE), or -1 with errno set.
// Kernels and file systems without it answer EOPNOTSUPP, EISDIR or EINVAL.
int openUnnamed(int dirFd)
{
    // Opened for reading too because copyToStandardOutput() reads it back. O_EXCL is left out on
    // purpose of the later linkat(), which it would forbid for an unnamed file.
    return ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0600);
}

// Only these errors lead to the named fallback; others, such as a full disk or a missing
// permission, are reported as they are.
bool unnamedRefused(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// A new file named ".korva-XXXXXX-" + base in `dirFd`, or -1 with errno set.
int openNamed(int dirFd, const QByteArray& base, QByteArray* name)
{
    // O_EXCL makes a name already taken fail with EEXIST, and only that is tried again with new
    // random characters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = kTempPrefix + randomChars() + '-' + base;
        const int fd = ::openat(dirFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                0600);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

QByteArray temporaryFolder()
{
    return QFile::encodeName(QDir::cleanPath(QDir::tempPath()));
}

} // namespace

// Only stores the target; checks and file creation wait for open().
OutputFile::OutputFile(QString target, QObject* parent) : QIODevice(parent), target_(std::move(target)) {}

OutputFile::~OutputFile()
{
    release();
}

void OutputFile::removeTemporaries() noexcept
{
    for (Slot& s : temporaries_) {
        // A slot in state 2 is skipped, as its name may be half written. The slots are not freed
        // here; release() does that.
        if (s.used.load() == 1)
            ::unlinkat(s.dirFd, s.name, 0);
    }
}

QString OutputFile::problem(const QString& target)
{
    if (isStandardOutput(target))
        return standardOutputProblem();
    bool exists = false;
    return targetProblem(split(target), nullptr, &exists);
}

void OutputFile::check(const QString& target)
{
    const QString cause = problem(target);
    if (!cause.isEmpty())
        throw FileError(cannotWrite(isStandardOutput(target) ? QStringLiteral("-") : target, cause));
    // The folder must take a file indeed (a read-only or special file system
    // may say yes to the permission check): a temporary one is made and
    // removed again (unnamed where the folder allows, so nothing is left if
    // the process ends meanwhile).
    const QByteArray folder = isStandardOutput(target) ? temporaryFolder() : split(target).folder;
    // For "-" the folder tried is the temporary one, where open() will collect the data.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = dirFd < 0 ? -1 : openUnnamed(dirFd);
    QByteArray probe;
    if (dirFd >= 0 && fd < 0 && unnamedRefused(errno))
        fd = openNamed(dirFd, "probe", &probe);
    // Kept before close() and unlinkat() can overwrite errno. When the folder itself could not be
    // opened, this is still the error of that open().
    const int err = errno;
    if (fd >= 0) {
        ::close(fd);
        if (!probe.isEmpty())
            ::unlinkat(dirFd, probe.constData(), 0);
    }
    if (dirFd >= 0)
        ::close(dirFd);
    if (fd < 0)
        throw FileError(cannotWrite(target, QStringLiteral("a pasta \"%1\" não aceita arquivos novos: %2")
                                                .arg(native(folder), errnoText(err))));
}

void OutputFile::fail(const QString& cause)
{
    setErrorString(cause);
}

bool OutputFile::open(OpenMode mode)
{
    // One object handles one file at a time; after release() both tests are false again and it can
    // be reopened.
    if (isOpen() || fd_ >= 0) {
        fail(QStringLiteral("o arquivo já está aberto"));
        return false;
    }
    // ReadWrite is refused through its read bit, and Append and Text because they are outside the
    // accepted set.
    if ((mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly)) {
        fail(QStringLiteral("só se grava um arquivo novo"));
        return false;
    }
    toStandardOutput_ = isStandardOutput(target_);
    if (toStandardOutput_) {
        if (const QString cause = standardOutputProblem(); !cause.isEmpty()) {
            fail(cause);
            return false;
        }
        folder_ = temporaryFolder();
        name_.clear();
    } else {
        const Target t = split(target_);
        bool exists = false;
        if (const QString cause = targetProblem(t, nullptr, &exists); !cause.isEmpty()) {
            fail(cause);
            return false;
        }
        folder_ = t.folder;
        name_ = t.name;
    }
    // Held until release(). The temporary is created, linked, renamed and unlinked relative to
    // this descriptor, so these steps stay in the same folder even if its path comes to mean
    // another one.
    dirFd_ = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        fail(QStringLiteral("a pasta \"%1\": %2").arg(native(folder_), errnoText(errno)));
        return false;
    }
    if (!toStandardOutput_)
        removeStaleTemporaries(dirFd_);
    // openTemporary() has already set the error text; closing the folder here leaves the object
    // ready for another open().
    if (!openTemporary()) {
        ::close(dirFd_);
        dirFd_ = -1;
        return false;
    }
    writeFailed_ = false;
    // Unbuffered sends writes straight to writeData(), so commit() has no bytes waiting in Qt's
    // buffer to account for.
    QIODevice::open(mode | Unbuffered);
    return true;
}

bool OutputFile::openTemporary()
{
    // The decoration takes 14 of the 255 bytes, which leaves 241 for the target's name.
    const QByteArray base = fitName(toStandardOutput_ ? QByteArray("saida") : name_, kMaxName - kTempDecoration);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        QByteArray name;
        int fd = openUnnamed(dirFd_);
        if (fd < 0 && unnamedRefused(errno))
            fd = openNamed(dirFd_, base, &name);
        if (fd < 0) {
            fail(QStringLiteral("o arquivo temporário na pasta \"%1\" não pôde ser criado: %2")
                     .arg(native(folder_), errnoText(errno)));
            return false;
        }
        if (toStandardOutput_ && !name.isEmpty()) {
            // Copied out through the descriptor: the name is not needed at all.
            ::unlinkat(dirFd_, name.constData(), 0);
            name.clear();
        }
        // Locked for as long as it is written: a later run that finds a named
        // one unlocked knows its writer is gone. Another run may have taken it
        // for stale in the instant before the lock; then it is no longer there.
        struct stat st {};
        // A link count of 0 on a named file means that a cleaning run unlinked it before the lock
        // was taken, so another is made. An unnamed file has a count of 0 anyway, hence the test
        // on the name.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || (!name.isEmpty() && st.st_nlink == 0)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        tempName_ = name;
    }
    if (fd_ < 0) {
        fail(QStringLiteral("nenhum nome livre para o arquivo temporário na pasta \"%1\"").arg(native(folder_)));
        return false;
    }
    // An unnamed temporary needs no slot, as it disappears with its last descriptor;
    // linkTemporary() takes one when it gives the file a name.
    if (!tempName_.isEmpty())
        slot_ = takeSlot(dirFd_, tempName_);
    return true;
}

QString OutputFile::handlePath() const
{
    return fd_ < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

qint64 OutputFile::writeData(const char* data, qint64 length)
{
    // The first failed write is final: later ones are refused, and commit() will not put an
    // incomplete file in place.
    if (fd_ < 0 || writeFailed_)
        return -1;
    qint64 done = 0;
    while (done < length) {
        // write() may take less than asked: if 60 of 100 bytes go out, the next turn sends the
        // other 40 from data + 60.
        const ssize_t n = ::write(fd_, data + done, size_t(length - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailed_ = true;
            fail(errnoText(errno));
            // Bytes already written are reported as a short count; writeFailed_ still records the
            // failure for commit().
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

// Gives the unnamed temporary a name of our naming in the target's folder.
bool OutputFile::linkTemporary()
{
    const QByteArray base = fitName(name_, kMaxName - kTempDecoration);
    const QByteArray self = QFile::encodeName(handlePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = kTempPrefix + randomChars() + '-' + base;
        // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the
        // open file and not that entry. The lock from openTemporary() is already on the file, so a
        // cleaning run finds the new name locked.
        int done = ::linkat(AT_FDCWD, self.constData(), dirFd_, name.constData(), AT_SYMLINK_FOLLOW);
        if (done != 0 && errno == ENOENT)   // no /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH)
            done = ::linkat(fd_, "", dirFd_, name.constData(), AT_EMPTY_PATH);
        if (done == 0) {
            tempName_ = name;
            slot_ = takeSlot(dirFd_, tempName_);
            return true;
        }
        if (errno != EEXIST) {
            fail(QStringLiteral("o arquivo temporário não pôde ser posto na pasta \"%1\": %2")
                     .arg(native(folder_), errnoText(errno)));
            return false;
        }
    }
    fail(QStringLiteral("nenhum nome livre para o arquivo temporário na pasta \"%1\"").arg(native(folder_)));
    return false;
}

bool OutputFile::copyToStandardOutput()
{
    char buf[64 * 1024];
    off_t offset = 0;
    for (;;) {
        // pread() with its own offset starts at byte 0, although the writes left the file position
        // at the end.
        const ssize_t n = ::pread(fd_, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(errnoText(errno));
            return false;
        }
        if (n == 0)
            return true;
        offset += n;
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::write(STDOUT_FILENO, buf + put, size_t(n - put));
            if (w < 0 && errno == EINTR)
                continue;
            // Standard output may be non-blocking, for instance a full pipe. poll() waits without
            // a time limit until it takes data again, and the same bytes are then retried.
            if (w < 0 && errno == EAGAIN) {
                pollfd p{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            // A result of 0 sets no errno and makes no progress, so it is treated as an
            // input/output error instead of looping.
            if (w <= 0) {
                fail(QStringLiteral("a saída padrão: %1").arg(errnoText(w < 0 ? errno : EIO)));
                return false;
            }
            put += w;
        }
    }
}

bool OutputFile::commit()
{
    if (fd_ < 0) {
        fail(QStringLiteral("o arquivo não foi aberto"));
        return false;
    }
    // release() must come before fail(): closing a QIODevice clears its error string, and the
    // cause would be lost.
    const auto failed = [this](const QString& cause) {
        release();
        fail(cause);
        return false;
    };
    if (writeFailed_)
        return failed(errorString());
    if (toStandardOutput_) {
        const bool copied = copyToStandardOutput();
        // Copied before release() for the same reason, then set again if the copy failed.
        const QString cause = errorString();
        release();
        if (!copied)
            fail(cause);
        return copied;
    }
    // The content reaches the disk before the rename, so that a system crash cannot leave the
    // target's name on data that was not yet stored.
    if (::fsync(fd_) != 0)
        return failed(errnoText(errno));

    // The target as it is now: the rules hold at the moment it is replaced.
    struct stat existing {};
    bool exists = false;
    if (const QString cause = targetProblem({folder_, name_}, &existing, &exists); !cause.isEmpty())
        return failed(cause);
    // With a umask of 022 a new file gets 0644, with 027 it gets 0640.
    mode_t mode = 0666 & ~currentUmask();
    if (exists) {
        // 07777 keeps the set-id and sticky bits along with the permissions. The owner is changed
        // before fchmod() because a change of owner can clear the set-id bits.
        mode = existing.st_mode & 07777;
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            // Owner and group as they were, where this process may set them
            // (root may; a user may keep a group of its own).
            if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
                (void)::fchown(fd_, uid_t(-1), existing.st_gid);
        }
    }
    // Until here the file had the owner-only mode 0600 it was created with.
    if (::fchmod(fd_, mode) != 0)
        return failed(errnoText(errno));
    // Linked as late as possible, so a named temporary exists only for the last few steps where
    // O_TMPFILE works.
    if (tempName_.isEmpty() && !linkTemporary())
        return failed(errorString());

    // The name must still be the file written.
    struct stat held {};
    struct stat named {};
    // Device and inode together identify a file. Without this comparison the rename could put in
    // place whatever had taken the temporary name meanwhile.
    if (::fstat(fd_, &held) != 0 || ::fstatat(dirFd_, tempName_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return failed(QStringLiteral("o arquivo temporário foi removido ou trocado por outro durante a gravação"));
    // Replaces the target in one step: other programs see the old file or the new one, not a
    // partial one.
    if (::renameat(dirFd_, tempName_.constData(), dirFd_, name_.constData()) != 0)
        return failed(errnoText(errno));
    // The name no longer exists, so release() has nothing to unlink. The folder is then flushed to
    // store the rename; its result is not checked, as the file is already in place.
    tempName_.clear();
    ::fsync(dirFd_);
    release();
    return true;
}

void OutputFile::cancelWriting()
{
    release();
}

void OutputFile::release() noexcept
{
    // The slot goes first, while dirFd_ is still open. Otherwise a signal handler could unlink
    // through a descriptor number that is closed or already reused.
    freeSlot(slot_);
    slot_ = -1;
    if (fd_ >= 0 && !tempName_.isEmpty()) {
        struct stat held {};
        struct stat named {};
        // The name is removed only if it still leads to the file held open, and while that file is
        // still locked, since closing fd_ gives up the lock.
        if (::fstat(fd_, &held) == 0 && ::fstatat(dirFd_, tempName_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlinkat(dirFd_, tempName_.constData(), 0);
    }
    tempName_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting the descriptors makes a second release() harmless, as when the destructor runs
    // after commit().
    fd_ = -1;
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
    if (isOpen())
        QIODevice::close();
}

} // namespace korva::file
