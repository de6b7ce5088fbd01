// korva-host: the suite's host for the raw-material report module. Connects to
// the suite database, hands its session over, loads the module, opens the
// report window and unloads the module again.
#include "modulo_carregado.h"

#include <data/deployment_settings.h>
#include <data/entrega_sessao.h>
#include <data/session_parameters.h>
#include <data/suite_session.h>
#include <platform/error/error.h>

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

const char* const kUso =
    "uso: korva-host [--db URL] [--language 1|2|3] [--company N] [--modeless] [--library ARQUIVO]\n"
    "     korva-host --help | --version\n"
    "  --db        banco da suíte: sqlite:PASTA ou PostgreSQL (URI ou conninfo); padrão: database/server\n"
    "              das configurações (KORVA_DB_SERVER, ou o arquivo KORVA_SETTINGS ou\n"
    "              ~/.config/korva/korva.conf), com database/user e database/password\n"
    "  --language  idioma da interface: 1 português, 2 espanhol, 3 inglês (padrão 1)\n"
    "  --company   empresa atual da sessão (padrão 1)\n"
    "  --modeless  abre a janela sem esperar (não modal)\n"
    "  --library   o módulo (padrão: libkorva_materia_prima.so junto do executável, na árvore de build\n"
    "              ou em ../lib/korva a partir da pasta do executável)\n";

// Wrong arguments: the message, the usage text and exit status 2.
class UsageError : public korva::OptionError {
public:
    using korva::OptionError::OptionError;
};

struct Opcoes {
    QString db; // empty: the deployment's database
    int idioma = 1;
    int empresa = 1;
    bool modeless = false;
    QString biblioteca;
    bool ajuda = false;
};

int inteiro(const QString& opcao, const QString& texto, int min, int max)
{
    bool ok = false;
    const int v = texto.toInt(&ok);
    if (!ok || v < min || v > max)
        throw UsageError(QStringLiteral("%1 deve ser um número de %2 a %3: %4").arg(opcao).arg(min).arg(max).arg(texto));
    return v;
}

Opcoes lerOpcoes(const QStringList& args)
{
    Opcoes o;
    QStringList vistas;
    for (int i = 1; i < args.size(); ++i) {
        QString nome = args[i];
        std::optional<QString> valor;
        if (const qsizetype eq = nome.indexOf(QLatin1Char('=')); nome.startsWith(QLatin1String("--")) && eq > 0) {
            valor = nome.mid(eq + 1);
            nome = nome.left(eq);
        }
        if (nome == QLatin1String("--help") || nome == QLatin1String("-h")) {
            o.ajuda = true;
            continue;
        }
        if (vistas.contains(nome))
            throw UsageError(QStringLiteral("opção repetida: %1").arg(nome));
        vistas << nome;
        if (nome == QLatin1String("--modeless")) {
            if (valor)
                throw UsageError(QStringLiteral("--modeless não leva valor"));
            o.modeless = true;
            continue;
        }
        const QStringList comValor{QStringLiteral("--db"), QStringLiteral("--language"), QStringLiteral("--company"),
                                   QStringLiteral("--library")};
        if (!comValor.contains(nome))
            throw UsageError(QStringLiteral("opção desconhecida: %1").arg(nome));
        if (!valor) {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("falta o valor de %1").arg(nome));
            valor = args[++i];
        }
        if (valor->isEmpty())
            throw UsageError(QStringLiteral("%1 vazio").arg(nome));
        if (nome == QLatin1String("--db"))
            o.db = *valor;
        else if (nome == QLatin1String("--language"))
            o.idioma = inteiro(nome, *valor, 1, 3);
        else if (nome == QLatin1String("--company"))
            o.empresa = inteiro(nome, *valor, 0, 2'147'483'647);
        else
            o.biblioteca = *valor;
    }
    return o;
}

// Without --db: the database the deployment names (database/server, with its
// user and password on PostgreSQL), the same one the module logs in to by
// itself, so that a desktop entry or a menu opens the plant's suite and not a
// folder relative to wherever it was started.
QString bancoDaInstalacao()
{
    const korva::data::DeploymentSettings s = korva::data::DeploymentSettings::load();
    if (s.serverName.trimmed().isEmpty())
        throw korva::data::SettingsError(
            QStringLiteral("sem --db, e nenhum banco configurado: defina database/server em %1 ou KORVA_DB_SERVER")
                .arg(korva::data::DeploymentSettings::settingsFile()));
    const korva::sql::DatabaseUrl url =
        korva::data::selfConnectionUrl(korva::sql::ParamList(korva::data::designDefaultParameters(s)));
    return url.backend == korva::sql::Backend::SQLite ? QStringLiteral("sqlite:") + url.sqliteDir : url.conninfo();
}

bool definida(const char* variavel)
{
    const char* v = std::getenv(variavel);
    return v && *v;
}

// Why Qt could not show a window here, or empty when it can. Qt's platform
// plugins for a desktop (xcb, wayland) end the process with abort() when they
// find no display, before any code of ours could catch it, so this is read
// off the platform asked for (-platform NAME, else QT_QPA_PLATFORM, a list
// tried in order, each NAME or NAME:options) and the display variables before
// the application object is made. Platforms that need no display server
// (offscreen, minimal, vnc, linuxfb, eglfs...) pass.
std::string faltaDeTela(int argc, char** argv)
{
    std::string plataformas;
    if (const char* v = std::getenv("QT_QPA_PLATFORM"))
        plataformas = v;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "-platform" || a == "--platform")
            plataformas = argv[i + 1];
    }
    const bool x11 = definida("DISPLAY");
    const bool wayland = definida("WAYLAND_DISPLAY");
    if (plataformas.empty()) {
        if (x11 || wayland)
            return {};
    } else {
        std::string_view resto(plataformas);
        while (!resto.empty()) {
            const std::size_t fim = resto.find(';');
            std::string_view nome = resto.substr(0, fim);
            resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
            nome = nome.substr(0, nome.find(':'));
            if (nome.empty())
                continue;
            if (nome == "xcb") {
                if (x11)
                    return {};
            } else if (nome.substr(0, 7) == "wayland") {
                if (wayland)
                    return {};
            } else {
                return {};
            }
        }
    }
    const std::string porque = plataformas.empty()
                                   ? std::string("DISPLAY e WAYLAND_DISPLAY vazios")
                                   : "plataforma \"" + plataformas + "\" sem o DISPLAY ou WAYLAND_DISPLAY de que precisa";
    return "precisa de uma tela e não encontrou nenhuma (" + porque +
           "); sem área de trabalho, rode-o sob um servidor X virtual: xvfb-run -a korva-host ...";
}

// A failure at start (the database, the module) also goes to a message box
// when the host runs on a real display: started from a desktop entry, nobody
// reads its stderr. Not on the offscreen and similar platforms, where nobody
// could answer it.
void mostrarFalha(const QString& mensagem)
{
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma != QLatin1String("xcb") && !plataforma.startsWith(QLatin1String("wayland")))
        return;
    QMessageBox caixa(QMessageBox::Critical, QStringLiteral("korva-host"), mensagem, QMessageBox::Ok);
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // --version and --help need no display: answered before the application
    // object connects to one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--version") {
            std::printf("korva-host %s\n", KORVA_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUso, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    if (const std::string falta = faltaDeTela(argc, argv); !falta.empty()) {
        std::fprintf(stderr, "korva-host: %s\n", falta.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korva-host"));

    Opcoes opcoes;
    try {
        opcoes = lerOpcoes(QApplication::arguments());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "korva-host: %s\n%s", qUtf8Printable(e.message()), kUso);
        return 2;
    }
    if (opcoes.ajuda) {
        std::fputs(kUso, stdout);
        return 0;
    }
    const QString biblioteca = opcoes.biblioteca.isEmpty()
                                   ? korva::host::caminhoPadraoModulo(QApplication::applicationDirPath())
                                   : opcoes.biblioteca;
    try {
        if (opcoes.db.isEmpty())
            opcoes.db = bancoDaInstalacao();
        korva::data::SuiteSession sessao(opcoes.db);
        sessao.setCompany(opcoes.empresa);
        korva::data::gravarEntregaSessao(sessao.database(),
                                         korva::data::parametrosEntrega(opcoes.db, opcoes.idioma, opcoes.empresa));

        korva::host::ModuloCarregado modulo(biblioteca);
        modulo.DBSync(0, &sessao.connection(), 0);
        if (opcoes.modeless) {
            modulo.Ex_F_RReportingMateriaPrima(0, false);
            // Until the user closes the last window of the module.
            QApplication::exec();
        } else {
            modulo.Ex_F_RReportingMateriaPrima(0, true);
        }
        modulo.LibExit();
        modulo.descarregar();
    } catch (const korva::Error& e) {
        // A database URL that cannot be read is a wrong argument (2); a
        // failed connection, a missing library or module a failed run (1).
        std::fprintf(stderr, "korva-host: %s\n", qUtf8Printable(e.message()));
        mostrarFalha(e.message());
        return e.kind() == korva::ErrorKind::Option ? 2 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korva-host: %s\n", e.what());
        mostrarFalha(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
