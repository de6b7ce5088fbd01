#include "file_presenters.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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

bool DesktopProgramLauncher::launch(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).fileName() == QStringLiteral("xdg-open")) {
        // xdg-open hands the file to the desktop's program and reports
        // whether there was one.
        QProcess p;
        p.setProgram(path);
        p.setArguments(arguments);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        if (!p.waitForStarted(5000))
            return false;
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached();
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
