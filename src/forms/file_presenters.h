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
    // are, never through a shell. False when it is not installed or could
    // not start (or, for a launcher that hands over to another program and
    // exits, when it reported failure).
    virtual bool launch(const QString& program, const QStringList& arguments) = 0;
};

class DesktopProgramLauncher : public ProgramLauncher {
public:
    bool launch(const QString& program, const QStringList& arguments) override;
};

// The module-wide instances (the real ones until a test sets its own).
SaveDialogPresenter& saveDialogPresenter();
void setSaveDialogPresenter(std::shared_ptr<SaveDialogPresenter> presenter);
ProgramLauncher& programLauncher();
void setProgramLauncher(std::shared_ptr<ProgramLauncher> launcher);

} // namespace korva::forms
