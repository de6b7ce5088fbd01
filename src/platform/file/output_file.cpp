#include "output_file.h"

#include <platform/error/error.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::file {

namespace {

constexpr char kTempPrefix[] = ".korva-";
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

// ---- temporaries being written, removed by the signal handler

struct Slot {
    std::atomic<int> used{0};
    int dirFd = -1;
    char name[OutputFile::kMaxName + 1] = {};
};

constexpr int kSlots = 32;
Slot temporaries_[kSlots];

extern "C" void removeTemporariesAndDie(int sig)
{
    for (Slot& s : temporaries_) {
        if (s.used.load() == 1)
            ::unlinkat(s.dirFd, s.name, 0);
    }
    // The handler was reset to the default on entry; the signal is blocked
    // until this returns, then ends the process as it would have.
    ::raise(sig);
}

// The handlers are in place only while a temporary file is being written:
// this code may live in a module that is unloaded afterwards, and a handler
// of its own must not outlive it.
struct Handlers {
    std::mutex mutex;
    int users = 0;
    struct Saved {
        int sig;
        bool installed;
        struct sigaction old;
    } saved[3] = {{SIGINT, false, {}}, {SIGTERM, false, {}}, {SIGHUP, false, {}}};
};

Handlers& handlers()
{
    static Handlers h;
    return h;
}

void installHandlers()
{
    Handlers& h = handlers();
    const std::lock_guard lock(h.mutex);
    if (h.users++ > 0)
        return;
    for (auto& s : h.saved) {
        s.installed = false;
        if (::sigaction(s.sig, nullptr, &s.old) != 0 || (s.old.sa_flags & SA_SIGINFO) || s.old.sa_handler != SIG_DFL)
            continue;   // ignored, or the program's own: left alone
        struct sigaction sa {};
        sa.sa_handler = removeTemporariesAndDie;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        s.installed = ::sigaction(s.sig, &sa, nullptr) == 0;
    }
}

void removeHandlers()
{
    Handlers& h = handlers();
    const std::lock_guard lock(h.mutex);
    if (--h.users > 0)
        return;
    for (auto& s : h.saved) {
        if (s.installed)
            ::sigaction(s.sig, &s.old, nullptr);
        s.installed = false;
    }
}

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

void freeSlot(int slot)
{
    if (slot >= 0)
        temporaries_[slot].used.store(0);
}

bool isOurTemporary(const char* name)
{
    const size_t prefix = sizeof kTempPrefix - 1;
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
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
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
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The part of `name` that fits `bytes`, not cutting a UTF-8 sequence.
QByteArray fitName(const QByteArray& name, int bytes)
{
    if (name.size() <= bytes)
        return name;
    int end = bytes;
    while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

QByteArray randomChars()
{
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
    const QFileInfo info(target);
    return {QFile::encodeName(QDir::cleanPath(info.absolutePath())), QFile::encodeName(info.fileName())};
}

// Why the target (whose folder and name are given) cannot be written, or empty.
// `existing` receives the target's lstat when it exists.
QString targetProblem(const Target& t, struct stat* existing, bool* exists)
{
    *exists = false;
    if (t.name.isEmpty())
        return QStringLiteral("o nome do arquivo está vazio");
    if (t.name.size() > OutputFile::kMaxName)
        return QStringLiteral("o nome do arquivo tem mais de %1 bytes").arg(OutputFile::kMaxName);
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
            return QStringLiteral("é um link simbólico; informe o arquivo para onde ele aponta");
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("já existe uma pasta com este nome");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("não é um arquivo comum (é um dispositivo, FIFO ou socket) e não será substituído");
        if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("sem permissão para gravar o arquivo existente");
        const uid_t me = ::geteuid();
        if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me)
            return QStringLiteral("o arquivo é de outro usuário numa pasta que só deixa o dono substituí-lo");
    } else if (errno != ENOENT) {
        return errnoText(errno);
    }
    if (::faccessat(AT_FDCWD, t.folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("sem permissão para criar arquivos na pasta \"%1\"").arg(native(t.folder));
    return {};
}

QString cannotWrite(const QString& target, const QString& cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(target), cause);
}

} // namespace

OutputFile::OutputFile(QString target, QObject* parent) : QIODevice(parent), target_(std::move(target)) {}

OutputFile::~OutputFile()
{
    release();
}

QString OutputFile::problem(const QString& target)
{
    bool exists = false;
    return targetProblem(split(target), nullptr, &exists);
}

void OutputFile::check(const QString& target)
{
    const QString cause = problem(target);
    if (!cause.isEmpty())
        throw FileError(cannotWrite(target, cause));
    // The folder must take a file indeed (a read-only or special file system
    // may say yes to the permission check): a temporary one is made and
    // removed again.
    const Target t = split(target);
    const QByteArray probe = t.folder + '/' + kTempPrefix + randomChars() + '-' + fitName(t.name, kMaxName - kTempDecoration);
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        throw FileError(cannotWrite(target, QStringLiteral("a pasta \"%1\" não aceita arquivos novos: %2")
                                                .arg(native(t.folder), errnoText(errno))));
    ::close(fd);
    ::unlink(probe.constData());
}

void OutputFile::fail(const QString& cause)
{
    setErrorString(cause);
}

bool OutputFile::open(OpenMode mode)
{
    if (isOpen() || fd_ >= 0) {
        fail(QStringLiteral("o arquivo já está aberto"));
        return false;
    }
    if ((mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly)) {
        fail(QStringLiteral("só se grava um arquivo novo"));
        return false;
    }
    const Target t = split(target_);
    bool exists = false;
    if (const QString cause = targetProblem(t, nullptr, &exists); !cause.isEmpty()) {
        fail(cause);
        return false;
    }
    folder_ = t.folder;
    name_ = t.name;
    dirFd_ = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        fail(QStringLiteral("a pasta \"%1\": %2").arg(native(folder_), errnoText(errno)));
        return false;
    }
    removeStaleTemporaries(dirFd_);
    const QByteArray base = fitName(name_, kMaxName - kTempDecoration);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QByteArray name = kTempPrefix + randomChars() + '-' + base;
        const int fd = ::openat(dirFd_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            const int err = errno;
            ::close(dirFd_);
            dirFd_ = -1;
            fail(QStringLiteral("o arquivo temporário na pasta \"%1\" não pôde ser criado: %2")
                     .arg(native(folder_), errnoText(err)));
            return false;
        }
        // Locked for as long as it is written: a later run that finds it
        // unlocked knows its writer is gone. Another run may have taken it for
        // stale in the instant before the lock; then it is no longer there.
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        tempName_ = name;
    }
    if (fd_ < 0) {
        ::close(dirFd_);
        dirFd_ = -1;
        fail(QStringLiteral("nenhum nome livre para o arquivo temporário na pasta \"%1\"").arg(native(folder_)));
        return false;
    }
    slot_ = takeSlot(dirFd_, tempName_);
    installHandlers();
    handlersInstalled_ = true;
    writeFailed_ = false;
    QIODevice::open(mode | Unbuffered);
    return true;
}

QString OutputFile::handlePath() const
{
    return fd_ < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

qint64 OutputFile::writeData(const char* data, qint64 length)
{
    if (fd_ < 0 || writeFailed_)
        return -1;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, data + done, size_t(length - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailed_ = true;
            fail(errnoText(errno));
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

bool OutputFile::commit()
{
    if (fd_ < 0) {
        fail(QStringLiteral("o arquivo não foi aberto"));
        return false;
    }
    const auto failed = [this](const QString& cause) {
        release();
        fail(cause);
        return false;
    };
    if (writeFailed_)
        return failed(errorString());
    if (::fsync(fd_) != 0)
        return failed(errnoText(errno));

    // The target as it is now: the rules hold at the moment it is replaced.
    struct stat existing {};
    bool exists = false;
    if (const QString cause = targetProblem({folder_, name_}, &existing, &exists); !cause.isEmpty())
        return failed(cause);
    mode_t mode = 0666 & ~currentUmask();
    if (exists) {
        mode = existing.st_mode & 07777;
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            // Owner and group as they were, where this process may set them
            // (root may; a user may keep a group of its own).
            if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
                (void)::fchown(fd_, uid_t(-1), existing.st_gid);
        }
    }
    if (::fchmod(fd_, mode) != 0)
        return failed(errnoText(errno));

    // The name must still be the file written.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) != 0 || ::fstatat(dirFd_, tempName_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return failed(QStringLiteral("o arquivo temporário foi removido ou trocado por outro durante a gravação"));
    if (::renameat(dirFd_, tempName_.constData(), dirFd_, name_.constData()) != 0)
        return failed(errnoText(errno));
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
    freeSlot(slot_);
    slot_ = -1;
    if (handlersInstalled_)
        removeHandlers();
    handlersInstalled_ = false;
    if (fd_ >= 0 && !tempName_.isEmpty()) {
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::fstatat(dirFd_, tempName_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlinkat(dirFd_, tempName_.constData(), 0);
    }
    tempName_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
    if (isOpen())
        QIODevice::close();
}

} // namespace korva::file
