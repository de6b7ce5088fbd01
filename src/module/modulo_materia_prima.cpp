#include "modulo_materia_prima.h"
#include "deferred_startup.h"
#include "relogio.h"

#include <data/query_helpers.h>
#include <platform/report/display_format.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>

#include <platform/error/error.h>

#include <QApplication>

// The units whose start-up the library defers to the start block: the
// resources compiled into the static libraries it carries (the toolbar and
// search pictures, the report's statements), registered before any window
// is made.
static void iniciarRecursos()
{
    Q_INIT_RESOURCE(forms);
    Q_INIT_RESOURCE(materia_prima_sql);
}
KORVA_DEFERRED_UNIT(unidadeRecursos, "recursos", iniciarRecursos, {});

namespace korva::module {

QString ModuloMateriaPrima::MensagemRelogio()
{
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

ModuloMateriaPrima::ModuloMateriaPrima(OpcoesModulo opcoes)
    : app_(std::make_unique<ui::ModuleApplication>()), opcoes_(std::move(opcoes))
{
    app_->setObjectName(QStringLiteral("ModuloMateriaPrima"));
    if (!opcoes_.relogioLocal)
        opcoes_.relogioLocal = [] { return QDateTime::currentDateTime(); };

    // 1. The units' deferred start-up.
    DeferredStartup::instance().initialize();
    // 2-4. The shared search dialogs, hidden.
    F_PesquisaGlobal = app_->create<lookup::TF_PesquisaGlobal>(nullptr);
    F_PesquisaGlobal2 = app_->create<lookup::TF_PesquisaGlobal2>(nullptr);
    F_PesquisaGlobal5 = app_->create<lookup::TF_PesquisaGlobal5>(nullptr);
    // 5. The error dialog.
    F_Erro = app_->create<errors::TF_Erro>(nullptr);
    // 6. The data module (its creation handler loads the translation file).
    DataModule_Library = app_->create<data::TDataModule_Library>(nullptr, opcoes_.dataModule);
    // 7. The short date format: day, month, four-digit year with the
    // separator of the regional settings.
    formatoDataCurta_ = report::shortDateFormat(QLocale());

    // What the windows share, in one place: no window looks it up.
    contexto_.banco = DataModule_Library->Database1;
    contexto_.pesquisaGlobal = F_PesquisaGlobal;
    contexto_.pesquisaGlobal2 = F_PesquisaGlobal2;
    contexto_.pesquisaGlobal5 = F_PesquisaGlobal5;
    ui::ModuleApplication* app = app_.get();
    contexto_.mensagens = [app]() -> ui::MessagePresenter& { return app->messages(); };
    contexto_.idioma = DataModule_Library->siLangDispatcher_Main;
    F_PesquisaGlobal->definirBanco(contexto_.banco);
    F_PesquisaGlobal2->definirBanco(contexto_.banco);
    F_PesquisaGlobal5->definirBanco(contexto_.banco);
    F_Erro->definirBanco(contexto_.banco);
}

ModuloMateriaPrima::~ModuloMateriaPrima() = default;

void ModuloMateriaPrima::DBSync(QSqlDatabase* host)
{
    // 1. The hidden application window.
    app_->ensureApplicationWindow();
    // 2. The error dialog's Translate handles every error that escapes a
    // window's handler (again at every call).
    if (F_Erro)
        F_Erro->instalarComoTratador(*app_);
    if (!DataModule_Library)
        throw ModuleError(QStringLiteral("DBSync: o módulo já foi liberado (LibExit)."));
    // 3-10. The data module takes the session over: the hand-over rows as
    // its parameter list, the language of every window.
    DataModule_Library->AssumirSessao(host);
}

void ModuloMateriaPrima::Ex_F_RReportingMateriaPrima(bool modal)
{
    if (!DataModule_Library)
        throw ModuleError(QStringLiteral("Ex_F_RReportingMateriaPrima: o módulo já foi liberado (LibExit)."));
    auto* janela = app_->create<materia_prima::TF_RReportingMateriaPrima>(contexto_, nullptr);
    F_RReportingMateriaPrima = janela;
    if (!modal) {
        // Closing only hides it; it goes with the application object.
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        janela->show();
        return;
    }
    // The modal window is destroyed before returning, whatever happens.
    std::unique_ptr<QWidget> dono(janela);
    const QDateTime servidor = data::DataHoraServidor(*DataModule_Library->Database1);
    const QDateTime local = opcoes_.relogioLocal();
    if (!relogiosConferem(servidor, local)) {
        contexto_.mensagens().show(MensagemRelogio(), ui::MessageKind::Warning, ui::MessageButtons::Ok, nullptr);
        return;
    }
    janela->exec();
}

namespace {
// Clears a module-wide reference, then destroys what it held.
template <class T>
void liberar(QPointer<T>& referencia)
{
    if (!referencia)
        return;
    T* objeto = referencia.data();
    referencia.clear();
    delete objeto;
}
} // namespace

void ModuloMateriaPrima::LibExit()
{
    liberar(F_PesquisaGlobal);
    liberar(F_PesquisaGlobal2);
    liberar(F_PesquisaGlobal5);
    liberar(F_Erro);
    liberar(DataModule_Library);
    DeferredStartup::instance().finalize();
}

} // namespace korva::module
