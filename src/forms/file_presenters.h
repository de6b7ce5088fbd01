#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// The file dialogs and the programs the windows start go through these small
// interfaces, so tests choose the file and see what would be started without
// anything blocking or starting.
namespace korva::forms {

class SaveDialogPresenter {
public:
    virtual ~SaveDialogPresenter() = default;
    // The chosen file name, empty when cancelled. `defaultSuffix` is added
    // when the name typed has no extension.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                    const QString& filter, const QString& defaultSuffix) = 0;
};

// The real one: QFileDialog (asks nothing about overwriting; the caller does).
class QtSaveDialogPresenter : public SaveDialogPresenter {
public:
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& fileName, const QString& filter,
                            const QString& defaultSuffix) override;
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (looked up on PATH) with `arguments` passed as they
    // are, never through a shell. False when it is not installed, could not
    // start, or ended with an error at once (a launcher that hands the file
    // to another program and reports failure, a program that cannot open its
    // display).
    virtual bool launch(const QString& program, const QStringList& arguments) = 0;
};

// Starts the program on its own (it outlives the module and is never waited
// for), then watches it for `moment`: ending within it with a non-zero
// status or by a signal is a failure; ending with 0 (a launcher that handed
// the file over) or still running is a success.
class DesktopProgramLauncher : public ProgramLauncher {
public:
    explicit DesktopProgramLauncher(int momentMs = 2000) : momentMs_(momentMs) {}
    bool launch(const QString& program, const QStringList& arguments) override;

private:
    int momentMs_;
};

// The module-wide instances (the real ones until a test sets its own).
SaveDialogPresenter& saveDialogPresenter();
void setSaveDialogPresenter(std::shared_ptr<SaveDialogPresenter> presenter);
ProgramLauncher& programLauncher();
void setProgramLauncher(std::shared_ptr<ProgramLauncher> launcher);

} // namespace korva::forms
