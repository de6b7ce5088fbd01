// The error dialog's two branches against the suite's routines, the
// inconsistency listing and its report, on both backends.
#include <errors/tf_erro.h>
#include <errors/tf_processarcontabilizacaoinconsistencia.h>

#include <platform/error/error.h>
#include <platform/report/recording_renderer.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <platform/ui/silent_abort.h>
#include <platform/report/report_output.h>
#include <support/suite_fixture.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QClipboard>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

// googletest finds this overload by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. Inside korva or the unnamed namespace a failing comparison would not
// print the text readably.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace korva;
using namespace korva::errors;
using korva::test::SuiteTest;

namespace {

// The literals hold accented Portuguese in UTF-8, so they are decoded explicitly.
QString u(const char* t) { return QString::fromUtf8(t); }

// What the module writes to the log while one is alive (Qt's warnings).
class LogCapturado {
public:
    // Qt hands back the handler that was active, and it is kept for the destructor. Captured
    // messages are not passed on to it, so they do not show in the test's output while the capture
    // lasts.
    LogCapturado() { anterior_ = qInstallMessageHandler(&LogCapturado::guardar); }
    // The handler goes back first and the shared list is emptied after it, so the next capture
    // starts with no lines from this one.
    ~LogCapturado() { qInstallMessageHandler(anterior_); linhas().clear(); }
    // Qt takes a plain function as handler, with no object attached, so the lines live in a static
    // list that guardar can reach without an instance.
    static QStringList& linhas()
    {
        static QStringList l;
        return l;
    }
    QString texto() const { return linhas().join(u("\n")); }

private:
    // The message type is ignored: debug output and warnings are collected alike.
    static void guardar(QtMsgType, const QMessageLogContext&, const QString& m) { linhas() << m; }
    QtMessageHandler anterior_ = nullptr;
};

// Answers the print dialog with OK and counts the calls.
struct DialogoImpressao : report::PrintDialogPresenter {
    int chamadas = 0;
    // Returning true stands for the user's OK, so printing goes on without a window that would
    // block the test.
    bool exec(QPrinter&, int, bool, QWidget*) override
    {
        ++chamadas;
        return true;
    }
};

// A description of exactly `n` characters made of numbered words.
QString descricaoLonga(int n)
{
    // Each word takes 11 characters with its space. For n = 250 the loop stops after 23 words, at
    // 253 characters, and the cut leaves "palavra0" at the end. A shorter text is thus the exact
    // beginning of a longer one, which the listing test uses to check truncation.
    QString s;
    for (int i = 1; s.size() < n; ++i)
        s += QStringLiteral("palavra%1 ").arg(i, 3, 10, QLatin1Char('0'));
    return s.left(n);
}

class ErroDialog : public SuiteTest {
protected:
    void SetUp() override
    {
        SuiteTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be asked for here. Going on would use a suite that was not set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The expected texts are in Brazilian format, such as "Total:1.234" and "09/03/2026". The
        // default locale is global to the process, so TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app = std::make_unique<ui::ModuleApplication>();
        presenter = std::make_shared<ui::ScriptedMessagePresenter>();
        app->setMessagePresenter(presenter);
        // The fixture keeps a bare pointer and never deletes the dialog itself; it is handed to
        // the application by adopt. Installing it as handler is what makes handleException lead to
        // this dialog in the tests.
        erro = new TF_Erro();
        erro->definirBanco(&suite().database());
        app->adopt(erro);
        erro->instalarComoTratador(*app);
    }
    void TearDown() override
    {
        // The application goes before the base class takes the suite down, because the dialog was
        // given the address of the suite's database.
        app.reset();
        QLocale::setDefault(QLocale::c());
        SuiteTest::TearDown();
    }

    // Runs `passo` on the modal window once one is open and its loop runs
    // (nullptr when none opened within half a second); a window left open is
    // closed so that nothing hangs. esperarPasso() waits for it to have run.
    void quandoModal(std::function<void(QWidget*)> passo)
    {
        // Has to be called before the action that opens the window: a modal window blocks its
        // caller, so the step can only run from a timer inside the window's own event loop.
        passoFeito = false;
        // The timer outlives this call, hence the heap and the deleteLater in its handler. The
        // clock is shared for the same reason: the lambda keeps its copy alive.
        auto* t = new QTimer();
        auto inicio = std::make_shared<QElapsedTimer>();
        inicio->start();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [this, t, passo, inicio] {
            QWidget* w = QApplication::activeModalWidget();
            // Without a modal window the timer just tries again 10 ms later. After 500 ms it falls
            // through with w null, which is how a test learns that nothing opened.
            if (!w && inicio->elapsed() < 500)
                return;
            // Stopped before anything else, because the waits below run the event loop and another
            // tick would start the step a second time.
            t->stop();
            t->deleteLater();
            if (w) {
                // Key presses and hasFocus() checks in the step depend on the window being shown
                // and active, which the window system may bring about with a delay.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
                w->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            }
            passo(w);
            // An ASSERT failing inside the step only returns from the step's lambda, so this line
            // and the closing of the window below are still reached.
            passoFeito = true;
            // The pointer is compared before it is used: a step may have closed the window and
            // caused its destruction, and then w must not be dereferenced.
            if (w && QApplication::activeModalWidget() == w && w->isVisible()) {
                ADD_FAILURE() << "window left open";
                // The cast is unchecked, so quandoModal is meant for modal windows derived from
                // QDialog. Rejecting ends the blocking call, and the test goes on with a failure
                // noted.
                static_cast<QDialog*>(w)->reject();
            }
        });
        t->start();
    }
    void esperarPasso()
    {
        // Needed when the tested call returns without opening a window, since nothing has run the
        // event loop and the timer is still waiting. The steps capture the test's locals by
        // reference, so they must have run before those go out of scope. Five seconds leaves ample
        // room for the half-second search.
        QElapsedTimer e;
        e.start();
        while (!passoFeito && e.elapsed() < 5000)
            QTest::qWait(10);
        EXPECT_TRUE(passoFeito);
    }
    bool passoFeito = false;

    // Dates run against the ids: id 1 gets 9 March and id 2 gets 8 March, so the row inserted
    // later sorts first by date. The id has to stay between 1 and 9 for the day to be valid. The
    // key is 5000 + id, which lets a printed row be traced back to its insert.
    void pendente(int id, const QString& descricao, const QString& situacao = u("P"))
    {
        suite().insert(u("korva_fis.contabilizacao_pendencia"),
                       {{u("id_contabilizacao_pendencia"), id}, {u("codigo_empresa"), 7},
                        {u("data"), QDateTime(QDate(2026, 3, 10 - id), QTime(0, 0))}, {u("chave"), 5000 + id},
                        {u("especie"), u("NF ENTRADA")}, {u("documento"), QStringLiteral("NF %1").arg(id)},
                        {u("descricao_erro"), descricao}, {u("situacao"), situacao}});
    }
    int contar(const char* tabela)
    {
        // A table name cannot be a bound parameter, so it is put into the statement's text;
        // callers pass fixed names.
        return suite().scalar(QStringLiteral("select count(*) from %1").arg(u(tabela))).toInt();
    }

    std::unique_ptr<ui::ModuleApplication> app;
    std::shared_ptr<ui::ScriptedMessagePresenter> presenter;
    TF_Erro* erro = nullptr;
};

struct TraducaoCase {
    const char* erro;
    const char* memo;
};

// Each text travels as an exception through the application to the installed dialog, which blocks
// until the step closes it. That is why the results can be checked directly after the call. The
// last case has the marker in small letters, so it stays an ordinary database error and gets the
// general heading.
TEST_P(ErroDialog, BranchAShowsTheSuitesMessageAndKeepsTheTechnicalText)
{
    const TraducaoCase cases[] = {
        {"ERROR:  duplicate key value violates unique constraint \"empresa_pkey\"",
         "Registro já cadastrado. Verifique os dados informados."},
        {"Erro ao executar a instrução: permission denied for table empresa",
         "Usuário sem permissão para esta operação. Procure o administrador do sistema."},
        // The marker counts in capitals only.
        {"ORA-20001: ctb_online sem conta", "Ocorreu um erro no banco de dados:\nORA-20001: ctb_online sem conta"},
    };
    for (const TraducaoCase& c : cases) {
        SCOPED_TRACE(c.erro);
        bool mostrado = false;
        quandoModal([&](QWidget* w) {
            // The step runs for whatever modal window appears, or for none, so it first makes sure
            // that this is the dialog. The flag also proves afterwards that the step ran with it.
            mostrado = w == erro;
            if (!mostrado)
                return;
            EXPECT_EQ(erro->Memo1->toPlainText(), u(c.memo));
            EXPECT_EQ(erro->sMensagemTecnica, u(c.erro));
            EXPECT_TRUE(erro->Memo1->hasFocus());
            QTest::keyClick(erro->Memo1, Qt::Key_Return); // Enter closes like OK
        });
        // Through the module application, as an error escaping a handler.
        app->handleException(nullptr, std::make_exception_ptr(std::runtime_error(c.erro)));
        EXPECT_TRUE(mostrado);
        EXPECT_FALSE(erro->isVisible());
    }
    // Calls Translate directly instead of through the application, and closes with the button
    // instead of the keyboard.
    quandoModal([&](QWidget* w) {
        ASSERT_EQ(w, erro);
        QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
    });
    erro->Translate(nullptr, u("divisão"));
    EXPECT_FALSE(erro->isVisible());

    // A silent abort never reaches the dialog.
    erro->sMensagemTecnica.clear();
    bool algoMostrado = false;
    // A silent abort opens nothing, so the call returns at once and the step runs only in
    // esperarPasso, with a null window after the half second. The technical text was cleared
    // beforehand, so leftovers of the earlier cases cannot hide a change.
    quandoModal([&](QWidget* w) { algoMostrado = w != nullptr; });
    app->handleException(nullptr, std::make_exception_ptr(ui::SilentAbort()));
    esperarPasso();
    EXPECT_FALSE(algoMostrado);
    EXPECT_TRUE(erro->sMensagemTecnica.isEmpty());
    EXPECT_TRUE(presenter->shown().isEmpty());
}

// The failure of a real statement on the suite's database.
std::exception_ptr falhaDaInstrucao(sql::Database& banco, const QString& instrucao)
{
    try {
        sql::Query q(banco);
        q.setSql(instrucao);
        q.exec();
    } catch (...) {
        // Keeps the thrown object with its own type, so the dialog later handles the very
        // exception that the database layer raised and not a copy reduced to its text.
        return std::current_exception();
    }
    ADD_FAILURE() << "the statement did not fail: " << instrucao.toStdString();
    return {};
}

// The error is a function, not a ready exception, so that a failing statement runs only when its
// case comes up. A memo with text is compared whole; an empty one switches the test to memoComeca.
struct MensagemCase {
    const char* nome;
    std::function<std::exception_ptr()> erro;
    const char* memo;          // the whole text shown; empty: see memoComeca
    const char* memoComeca;    // the start of the text shown
    const char* tecnicaContem; // kept for "Copiar informações técnicas" and in the log
};

// A message says what went wrong in the user's words: a check of the
// module's own as it is (not as a database error), a database failure by the
// suite's message or the database's own text, never the statement, which
// goes to the log and the technical details.
TEST_P(ErroDialog, MessagesSayWhatWentWrongInTheUsersWordsAndTheStatementGoesToTheLog)
{
    // This row makes the duplicate case fail: that insert repeats id 1 under another code.
    suite().insert(u("korva_fin.cidade"), {{u("id_cidade"), 1}, {u("codigo"), 10}, {u("descricao"), u("X")},
                                          {u("uf"), u("SP")}});
    const QString checagem = u("O valor \"abc\" não é um número e não pode ser comparado com a coluna CODIGO.");
    const MensagemCase cases[] = {
        {"a check of the module", [&] { return std::make_exception_ptr(InputError(checagem)); },
         "O valor \"abc\" não é um número e não pode ser comparado com a coluna CODIGO.", "", "O valor \"abc\""},
        {"a page that is no whole number", [] { return std::make_exception_ptr(InputError(u("'2,6' não é um valor inteiro válido."))); },
         "'2,6' não é um valor inteiro válido.", "", "'2,6'"},
        {"a duplicate key, known to the suite",
         [&] {
             return falhaDaInstrucao(suite().database(), u("INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) "
                                       "VALUES (1, 11, 'Y', 'SP')"));
         },
         "Registro já cadastrado. Verifique os dados informados.", "", "INSERT INTO korva_fin.cidade"},
        // PostgreSQL quotes the statement under its message ("LINE 1: ..."):
        // that quote is left out as well.
        {"a failure the suite has no message for",
         [&] { return falhaDaInstrucao(suite().database(), u("INSERT INTO korva_fin.cidade (id_cidade, codigo) VALUES (2, 12")); }, "",
         "Ocorreu um erro no banco de dados:\n", "INSERT INTO korva_fin.cidade (id_cidade, codigo) VALUES (2, 12"},
    };
    for (const MensagemCase& c : cases) {
        SCOPED_TRACE(c.nome);
        // The statement fails before the capture begins. What the log holds afterwards was
        // therefore written while the error was being handled, not while the statement ran.
        const std::exception_ptr erroOriginal = c.erro();
        // falhaDaInstrucao returns a null pointer when its statement unexpectedly succeeds, and
        // rethrowing a null exception_ptr is undefined.
        ASSERT_TRUE(erroOriginal);
        LogCapturado log;
        QString memo;
        quandoModal([&](QWidget* w) {
            ASSERT_EQ(w, erro);
            memo = erro->Memo1->toPlainText();
            QTest::keyClick(erro->Memo1, Qt::Key_Return);
        });
        app->handleException(nullptr, erroOriginal);
        esperarPasso();
        // Looks at the first character: zero means an empty memo, so only the beginning is
        // compared. The rest is the database's own wording, which differs between the backends.
        if (*c.memo)
            EXPECT_EQ(memo, u(c.memo));
        else
            EXPECT_TRUE(memo.startsWith(u(c.memoComeca))) << memo.toStdString();
        EXPECT_FALSE(memo.contains(u("INSERT"), Qt::CaseInsensitive)) << memo.toStdString();
        EXPECT_FALSE(memo.contains(u("Erro ao executar"))) << memo.toStdString();
        EXPECT_TRUE(erro->sMensagemTecnica.contains(u(c.tecnicaContem))) << erro->sMensagemTecnica.toStdString();
        // Only the failed statements are required in the log; for the two input checks the
        // technical text is enough.
        if (QString(u(c.tecnicaContem)).startsWith(u("INSERT"))) {
            EXPECT_TRUE(log.texto().contains(u(c.tecnicaContem))) << log.texto().toStdString();
            // The prefix comparison above would also accept the bare heading with nothing after
            // it.
            EXPECT_NE(memo, u("Ocorreu um erro no banco de dados:\n"));   // the database's own words follow
        }
    }
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(ErroDialog, CopyingATwoLineMessageGivesFiveItemsEachEndedByALineBreak)
{
    // The copy is triggered while the dialog is still open, and the clipboard is read after it has
    // closed.
    quandoModal([&](QWidget* w) {
        ASSERT_EQ(w, erro);
        erro->Copiarinformaestcnicas1->trigger();
        QTest::keyClick(erro->Memo1, Qt::Key_Enter);
    });
    erro->Translate(nullptr, u("algo inesperado"));
    // The items are heading, message, empty line, heading and technical text. The line feed inside
    // the message must come out as a carriage return and line feed too, and the last item also
    // ends with one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u("****** Mensagem Exibida ******\r\n"
                "Ocorreu um erro no banco de dados:\r\nalgo inesperado\r\n"
                "\r\n"
                "****** Mensagem Técnica ******\r\n"
                "algo inesperado\r\n"));
}

TEST_P(ErroDialog, BranchBListsTheRecordedInconsistenciesThenResetsAndDestroysTheListing)
{
    pendente(1, descricaoLonga(600));
    pendente(2, u("Conta contábil não cadastrada"));
    // Marks the dialog with known texts: the listing branch must leave both untouched, which is
    // checked after the call.
    erro->Memo1->setPlainText(u("anterior"));
    erro->sMensagemTecnica = u("técnica anterior");
    // A QPointer turns null when its object is destroyed, so it can witness the end of the
    // listing, where a plain pointer would dangle.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> listagem;
    quandoModal([&](QWidget* w) {
        // The cast gives null for any other window, or for none. The ASSERT then ends the step,
        // and quandoModal closes a window that stayed open.
        listagem = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_TRUE(listagem);
        EXPECT_EQ(listagem->windowTitle(), u("Inconsistências Contábeis"));
        const QAbstractItemModel* m = listagem->cxGrid1->model();
        ASSERT_EQ(m->rowCount(), 2);
        // Ordered by date: the second pending posting has the earlier date.
        EXPECT_EQ(m->data(m->index(0, 4)).toString(), u("NF 2"));
        // The second row is the posting with id 1, dated 10 - 1 = 9 March. Its 600 characters
        // appear in the grid cut to the first 250.
        EXPECT_EQ(m->data(m->index(1, 1)).toString(), u("09/03/2026"));
        EXPECT_EQ(m->data(m->index(1, 5)).toString(), descricaoLonga(250));
        EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), u("Espécie"));
        EXPECT_EQ(listagem->cxGrid1Footer->text(), u("Total:2"));
        // Closing the listing lets the blocked handleException call return; the reset is checked
        // after that.
        QTest::keyClick(listagem->cxGrid1, Qt::Key_Escape);
    });
    app->handleException(nullptr, std::make_exception_ptr(std::runtime_error("ORA-20999: erro CTB_ONLINE no lançamento")));
    EXPECT_FALSE(erro->isVisible());
    EXPECT_EQ(erro->Memo1->toPlainText(), u("anterior"));
    EXPECT_EQ(erro->sMensagemTecnica, u("técnica anterior"));
    EXPECT_EQ(contar("korva_fis.inconsistencia_contabilizacao"), 0);
    EXPECT_EQ(contar("korva_fis.contabilizacao_pendencia"), 0);
    // Objects given to deleteLater wait for an event loop to destroy them, and the test has none
    // running here. Sending the deferred deletions by hand makes the check on the pointer
    // meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listagem.isNull());
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(ErroDialog, BranchBWithoutRowsShowsNothingAndStillResets)
{
    // Already recorded earlier: nothing new to list, but the reset removes it.
    pendente(1, u("antiga"), u("R"));
    bool algoMostrado = false;
    // No window is expected, so the step reports null after the half second.
    quandoModal([&](QWidget* w) { algoMostrado = w != nullptr; });
    erro->Translate(nullptr, u("CTB_ONLINE"));
    esperarPasso();
    EXPECT_FALSE(algoMostrado);
    EXPECT_EQ(contar("korva_fis.contabilizacao_pendencia"), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The modal check would miss a listing that was created but not shown, so the application's
    // windows are searched as well, after pending deletions are carried out.
    for (QWidget* w : app->windows())
        EXPECT_EQ(qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w), nullptr);
}

TEST_P(ErroDialog, FailingTranslationEndsInThePlainMessageBoxWithoutTheDialog)
{
    erro->Memo1->setPlainText(u("anterior"));
    // The translation itself reads from dual, so without that table it fails while the original
    // error is being handled. On PostgreSQL the table is addressed through its schema.
    suite().exec(GetParam() == test::TestBackend::SQLite ? u("DROP TABLE dual") : u("DROP TABLE korva.dual"));
    bool algoMostrado = false;
    LogCapturado log;
    quandoModal([&](QWidget* w) { algoMostrado = w != nullptr; });
    app->handleException(nullptr, std::make_exception_ptr(std::runtime_error("falha original")));
    esperarPasso();
    EXPECT_FALSE(algoMostrado);
    // The technical text is already that of the original error while the memo still has its old
    // text: the first is set before the translation is tried, the second only after it succeeds.
    EXPECT_EQ(erro->sMensagemTecnica, u("falha original"));
    EXPECT_EQ(erro->Memo1->toPlainText(), u("anterior"));
    // Has to stop the test, as the lines below read the first entry.
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].kind, ui::MessageKind::Error);
    // The database's own words, under a title in the language of the text;
    // the failed statement only in the log.
    EXPECT_EQ(presenter->shown()[0].title, u("Erro"));
    EXPECT_TRUE(presenter->shown()[0].text.startsWith(u("Ocorreu um erro no banco de dados:\n")))
        << presenter->shown()[0].text.toStdString();
    EXPECT_TRUE(presenter->shown()[0].text.contains(u("dual"), Qt::CaseInsensitive)) << presenter->shown()[0].text.toStdString();
    // The function's name occurs in the failed statement, so its absence shows that the statement
    // was kept out of the message. The log must contain it instead.
    EXPECT_FALSE(presenter->shown()[0].text.contains(u("mensagem_erro"))) << presenter->shown()[0].text.toStdString();
    EXPECT_TRUE(log.texto().contains(u("select mensagem_erro(:1)"))) << log.texto().toStdString();
}

TEST_P(ErroDialog, ListingFooterCountsWithThousandsSeparators)
{
    // The recursive part adds a row while i is below 1234, so 1233 yields the last one and the
    // table gets exactly 1234 rows. They go straight into the table of recorded inconsistencies,
    // so no pending postings are needed. The number has to exceed 999 for a separator to appear.
    suite().exec(u("INSERT INTO korva_fis.inconsistencia_contabilizacao "
                   "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                   "SELECT 1, '2026-03-01 00:00:00', i, 'NF', 'D', 'erro' FROM n"));
    TF_ProcessarContabilizacaoInconsistencia listagem(suite().database());
    EXPECT_EQ(listagem.Q_Inconsistencia().rowCount(), 1234);
    EXPECT_EQ(listagem.totalRodape(), u("Total:1.234"));
    EXPECT_EQ(listagem.cxGrid1Footer->text(), u("Total:1.234"));
    EXPECT_EQ(listagem.cxGrid1->columnWidth(0), 76);
    // The footer is as wide as the first column, so the total stands under it.
    EXPECT_EQ(listagem.cxGrid1Footer->width(), 76);
}

TEST_P(ErroDialog, ReportPrintsTheWholeWrappedDescriptionWithHeaderAndFooter)
{
    suite().insert(u("korva_fis.empresa"), {{u("codigo_empresa"), 7}, {u("razao_social"), u("Frigorífico Sul")}});
    // The company is set on the connection that the listing will use, before the postings are
    // recorded and before the listing is built, which then shows this company's name.
    suite().scalar(u("select set_empresa(7) from dual"));
    const QString longa = descricaoLonga(600);
    pendente(1, u("curta"));
    pendente(2, longa); // the earlier date: printed first
    // The listing is built directly here and not through the dialog, so the test itself has to
    // turn the pending postings into recorded inconsistencies.
    suite().scalar(u("select grava_inconsistencia() from dual"));

    TF_ProcessarContabilizacaoInconsistencia listagem(suite().database());
    const QString hoje = QDate::currentDate().toString(u("dd/MM/yyyy"));
    EXPECT_EQ(listagem.sEmpresaContabil, u("FRIGORíFICO SUL"));
    EXPECT_EQ(listagem.sPeriodoContabil, hoje + u(" a ") + hoje);
    // Fixes the issue date printed on the report. The period is not governed by this clock and is
    // compared with today's date.
    listagem.Relatorio.setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });

    report::RecordingRenderer rec;
    report::renderReport(listagem.Relatorio, rec);
    ASSERT_EQ(rec.pageCount(), 1);
    EXPECT_NEAR(rec.setup().pageSizeMm().width(), 210.079, 1e-6);
    EXPECT_NEAR(rec.setup().pageSizeMm().height(), 296.863, 1e-6);
    EXPECT_NEAR(rec.setup().margins().bottom(), 19.05, 1e-6);
    ASSERT_EQ(rec.byItem(u("pplbEmpresa")).size(), 1u);
    EXPECT_EQ(rec.byItem(u("pplbEmpresa"))[0].text.text, u("FRIGORíFICO SUL"));
    EXPECT_EQ(rec.byItem(u("pplbPeriodo"))[0].text.text, hoje + u(" a ") + hoje);
    EXPECT_TRUE(rec.first(u("Relação Inconsistências Contabilização")).has_value());
    EXPECT_TRUE(rec.first(u("Korva - Sistemas Corporativos - RB")).has_value());
    EXPECT_TRUE(rec.first(u("Emissão:")).has_value());
    EXPECT_EQ(rec.byItem(u("ppEmissao"))[0].text.text, u("15/03/2026"));
    EXPECT_EQ(rec.byItem(u("ppPagina"))[0].text.text, u("1"));

    // The long description: whole, over several lines; the next row below it.
    const auto descricoes = rec.byItem(u("DESCRICAO_ERRO"));
    QStringList linhas;
    // Start values beyond any position on the page, so the first line of the description replaces
    // both.
    double primeiraTop = 1e9, ultimaBottom = 0;
    for (const auto& t : descricoes) {
        if (t.text.text == u("curta"))
            continue;
        linhas << t.text.text;
        primeiraTop = std::min(primeiraTop, t.text.boxMm.top());
        ultimaBottom = std::max(ultimaBottom, t.text.boxMm.bottom());
    }
    ASSERT_GE(linhas.size(), 1);
    // Joining with spaces and simplifying both sides makes the comparison independent of where the
    // lines break, while a lost or repeated word would still show.
    EXPECT_EQ(linhas.join(u(" ")).simplified(), longa.simplified());
    // 3 × 3.704 is 11.112 mm, so the description has to take up more height than that and cannot
    // have been squeezed into one line.
    EXPECT_GT(ultimaBottom - primeiraTop, 3 * 3.704) << linhas.size() << " lines";
    const auto chaves = rec.byItem(u("CHAVE"));
    ASSERT_EQ(chaves.size(), 2u);
    EXPECT_EQ(chaves[0].text.text, u("5002"));
    // The key stands level with the first line of its own description, and the next row starts
    // only below the last line, with half a millimetre allowed.
    EXPECT_NEAR(chaves[0].text.boxMm.top(), primeiraTop, 0.01);
    EXPECT_GE(chaves[1].text.boxMm.top(), ultimaBottom - 0.5);

    // Printed on the printer, no preview: here a PDF printer read back.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u("inconsistencias.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    listagem.saidaRelatorio.setPrinter(&printer);
    auto dialogo = std::make_shared<DialogoImpressao>();
    // The substitute answers OK at once, so the click below runs through to the finished file. Its
    // counter shows that the user is asked exactly once.
    listagem.saidaRelatorio.setPrintDialogPresenter(dialogo);
    listagem.show();
    QTest::mouseClick(listagem.B_Imprime, Qt::LeftButton);
    EXPECT_EQ(dialogo->chamadas, 1);
    EXPECT_TRUE(presenter->shown().isEmpty());
    QProcess p;
    // The dash sends the extracted text to standard output. Both pdftotext and pdfinfo must be
    // installed; if one cannot be started, waitForFinished gives false and the test stops there.
    p.start(u("pdftotext"), {pdf, u("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(u("Relação Inconsistências Contabilização"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u("FRIGORíFICO SUL")));
    EXPECT_TRUE(texto.contains(u("Korva - Sistemas Corporativos - RB")));
    EXPECT_TRUE(texto.contains(u("Pag.:")));
    // First and last words of the 600 characters both printed.
    EXPECT_TRUE(texto.contains(longa.section(u(" "), 0, 0)));
    EXPECT_TRUE(texto.contains(longa.trimmed().section(u(" "), -1, -1))) << longa.trimmed().section(u(" "), -1, -1).toStdString();
    QProcess info;
    info.start(u("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoTexto = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(infoTexto.contains(QRegularExpression(u("Pages:\\s+1\\n")))) << infoTexto.toStdString();
    // The size is in points, 72 to the inch: 296.863 mm / 25.4 × 72 is about 841.5, so either 841
    // or 842 is accepted for the height.
    EXPECT_TRUE(infoTexto.contains(QRegularExpression(u("Page size:\\s+595(\\.\\d+)? x 84[12]")))) << infoTexto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(B, ErroDialog, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
