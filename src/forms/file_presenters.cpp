#include "file_presenters.h"

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace korva::forms {

QString QtSaveDialogPresenter::getSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                               const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dlg(parent, caption, fileName, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

namespace {

// Runs `path` as a grandchild: the child in between waits up to `momentMs`
// for it and exits 0 (still running, or ended with 0) or 1 (ended with an
// error or a signal, or could not be run). The program is then the init
// process's child, so nothing is left to reap or to kill when the module goes.
// Between fork and exec only async-signal-safe calls are made.
bool runWatched(const QString& path, const QStringList& arguments, int momentMs)
{
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const pid_t watcher = fork();
    if (watcher < 0)
        return false;
    if (watcher == 0) {
        const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t program = fork();
        if (program < 0)
            _exit(1);
        if (program == 0) {
            setsid();
            if (devnull >= 0)
                dup2(devnull, STDIN_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        const timespec step{0, 20 * 1000 * 1000};
        for (int waited = 0; waited < momentMs; waited += 20) {
            int status = 0;
            const pid_t r = waitpid(program, &status, WNOHANG);
            if (r == program)
                _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            if (r < 0)
                _exit(1);
            nanosleep(&step, nullptr);
        }
        _exit(0);
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(watcher, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == watcher && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool DesktopProgramLauncher::launch(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    return runWatched(path, arguments, momentMs_);
}

namespace {
std::shared_ptr<SaveDialogPresenter>& saveDialogSlot()
{
    static std::shared_ptr<SaveDialogPresenter> p = std::make_shared<QtSaveDialogPresenter>();
    return p;
}
std::shared_ptr<ProgramLauncher>& launcherSlot()
{
    static std::shared_ptr<ProgramLauncher> p = std::make_shared<DesktopProgramLauncher>();
    return p;
}
} // namespace

SaveDialogPresenter& saveDialogPresenter() { return *saveDialogSlot(); }
void setSaveDialogPresenter(std::shared_ptr<SaveDialogPresenter> presenter)
{
    saveDialogSlot() = presenter ? std::move(presenter) : std::make_shared<QtSaveDialogPresenter>();
}
ProgramLauncher& programLauncher() { return *launcherSlot(); }
void setProgramLauncher(std::shared_ptr<ProgramLauncher> launcher)
{
    launcherSlot() = launcher ? std::move(launcher) : std::make_shared<DesktopProgramLauncher>();
}

} // namespace korva::forms
