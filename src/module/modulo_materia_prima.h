#pragma once

#include <data/tdatamodule_library.h>
#include <errors/tf_erro.h>
#include <forms/contexto_janelas.h>
#include <lookup/tf_pesquisaglobal.h>
#include <lookup/tf_pesquisaglobal2.h>
#include <lookup/tf_pesquisaglobal5.h>
#include <reports/materia_prima/tf_rreportingmateriaprima.h>
#include <platform/ui/module_application.h>

#include <QDateTime>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

namespace korva::module {

struct OpcoesModulo {
    // The local computer's clock, read by the clock check of a modal opening
    // (by default the current local date and time).
    std::function<QDateTime()> relogioLocal;
    // Options of the data module (deployment settings, folder of the
    // translation file).
    data::DataModuleOptions dataModule;
};

// The loaded module: its application object, the shared objects every window
// uses and the three operations the host calls.
//
//  - construction is the start block: the deferred start-up of the units, the
//    shared search dialogs, the error dialog, the data module and the short
//    date format; then the context every window is handed (the data module's
//    database, the search dialogs, the message presenter, the language
//    dispatcher), the database also handed to the search dialogs and the
//    error dialog;
//  - DBSync(handle) binds the data module's database to the host's
//    connection, takes the host's hand-over rows as its parameter list and
//    sets the language; with a null handle the rows are read over a login of
//    the module's own, closed again (an empty read keeps the parameter list);
//  - Ex_F_RReportingMateriaPrima(modal) opens a new report window;
//  - LibExit() destroys the shared objects and finalises the units;
//  - destruction (unload) destroys the application object with every window
//    it still owns.
// Errors are raised out of the operations to the caller.
class ModuloMateriaPrima {
public:
    explicit ModuloMateriaPrima(OpcoesModulo opcoes = {});
    ~ModuloMateriaPrima();
    ModuloMateriaPrima(const ModuloMateriaPrima&) = delete;
    ModuloMateriaPrima& operator=(const ModuloMateriaPrima&) = delete;

    void DBSync(QSqlDatabase* host);
    void Ex_F_RReportingMateriaPrima(bool modal);
    void LibExit();

    // The clock check's warning.
    static QString MensagemRelogio();  // "Data/hora do servidor é muito diferente do computador local."
    // The module's short date format, set by the start block: "dd/MM/yyyy"
    // with the date separator of the regional settings.
    const QString& formatoDataCurta() const { return formatoDataCurta_; }

    ui::ModuleApplication& application() { return *app_; }
    // What every window the module creates shares, built by the start block
    // (its references go null when LibExit lets the objects go).
    const forms::ContextoJanelas& contexto() const { return contexto_; }

    // Module-wide references (null once LibExit has cleared them).
    QPointer<lookup::TF_PesquisaGlobal> F_PesquisaGlobal;
    QPointer<lookup::TF_PesquisaGlobal2> F_PesquisaGlobal2;
    QPointer<lookup::TF_PesquisaGlobal5> F_PesquisaGlobal5;
    QPointer<errors::TF_Erro> F_Erro;
    QPointer<data::TDataModule_Library> DataModule_Library;
    // The report window created last (not cleared when it goes).
    QPointer<materia_prima::TF_RReportingMateriaPrima> F_RReportingMateriaPrima;

private:
    std::unique_ptr<ui::ModuleApplication> app_;
    OpcoesModulo opcoes_;
    QString formatoDataCurta_;
    forms::ContextoJanelas contexto_;
};

} // namespace korva::module
