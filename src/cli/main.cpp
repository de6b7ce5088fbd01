// korva-report: headless commands of the raw-material report module.
#include "command.h"

#include <platform/file/output_file.h>
#include <platform/sql/database_url.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <exception>
#include <memory>

namespace {

void printUsage(QTextStream& s)
{
    s << "uso: korva-report COMANDO [opções]\n"
         "     korva-report --help | --version\n\ncomandos:\n";
    for (const auto& [name, command] : korva::cli::commands())
        s << "  " << command.usage << "\n      " << command.summary << "\n";
}

// The text given to --db ("--db URL" or "--db=URL"), empty when none.
QString dbArgument(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(QLatin1String("--db=")))
            return args[i].mid(5);
    }
    return {};
}

// Flushes the command's output to the end: false (with a message) when any
// of it could not be written (a full disk, a closed pipe, /dev/full).
bool flushed(QTextStream& out, QTextStream& err, const QString& command)
{
    out.flush();
    const bool ok = out.status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok)
        err << "korva-report " << command << ": não foi possível escrever a saída: "
            << QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)) << "\n";
    return ok;
}

// stderr carries the command's own lines: its one-line error, its progress
// and its warnings ("korva: ..."). What Qt, its drivers or the database
// server say goes there only when asked for (KORVA_VERBOSE=1).
void messageFilter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const bool verbose = !qEnvironmentVariableIsEmpty("KORVA_VERBOSE")
        && qEnvironmentVariable("KORVA_VERBOSE") != QLatin1String("0");
    const bool ours = message.startsWith(QLatin1String("korva"));
    if (type == QtFatalMsg || verbose || (ours && type != QtDebugMsg && type != QtInfoMsg)) {
        const QString line = qFormatLogMessage(type, context, message);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

// An interrupted command leaves no temporary file of its own behind: the
// output files' temporaries are unnamed where the file system allows, and the
// named ones (elsewhere) go here before the signal ends the process as it
// would have.
extern "C" void removeTemporariesAndEnd(int sig)
{
    korva::file::OutputFile::removeTemporaries();
    ::raise(sig);   // the handler was reset to the default on entry
}

void removeTemporariesOnSignals()
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;   // ignored (nohup) or handled by whoever started us: left so
        struct sigaction sa {};
        sa.sa_handler = removeTemporariesAndEnd;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(messageFilter);
    removeTemporariesOnSignals();
    // Commands that paint (render) need a QGuiApplication; they never show a
    // window, so the offscreen platform serves unless another one is asked for.
    // The arguments as given: a QGuiApplication would take options such as
    // "--style" for itself.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    bool gui = false;
    if (argc > 1) {
        const auto found = korva::cli::commands().find(QString::fromLocal8Bit(argv[1]));
        gui = found != korva::cli::commands().end() && found->second.gui;
    }
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (gui && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // A headless session (a service, a terminal without a desktop) has no
        // runtime folder; make the private one Qt would pick itself, so the
        // command's stderr carries only its own lines.
        const QByteArray dir = QByteArray("/tmp/runtime-") + QByteArray::number(uint(getuid()));
        if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) {
            struct stat st {};
            if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
                && (st.st_mode & 0077) == 0)
                qputenv("XDG_RUNTIME_DIR", dir);
        }
    }
    std::unique_ptr<QCoreApplication> app = gui ? std::make_unique<QGuiApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korva-report"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = given;
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "korva-report " << KORVA_VERSION << "\n";
        return flushed(out, err, args.first()) ? 0 : 1;
    }
    const QString name = args.takeFirst();
    const auto& all = korva::cli::commands();
    const auto it = all.find(name);
    if (it == all.end()) {
        err << "korva-report: comando desconhecido: " << name << " (veja korva-report --help)\n";
        return 2;
    }
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << "uso: korva-report " << it->second.usage << "\n    " << it->second.summary << "\n";
        return flushed(out, err, name) ? 0 : 1;
    }
    try {
        const int status = it->second.run(args, out);
        // Output that did not reach its file is a failed run, whatever the command said.
        if (!flushed(out, err, name))
            return 1;
        return status;
    } catch (const korva::cli::UsageError& e) {
        out.flush();
        err << "korva-report " << name << ": " << korva::sql::maskConnectionSecrets(e.message(), dbArgument(args))
            << " (uso: korva-report " << it->second.usage << ")\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        // The last guard: whatever a failure quotes, no secret of --db leaves.
        err << "korva-report " << name << ": "
            << korva::sql::maskConnectionSecrets(QString::fromUtf8(e.what()).simplified(), dbArgument(args)) << "\n";
        return 1;
    }
}
