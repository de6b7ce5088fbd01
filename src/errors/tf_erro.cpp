/*
 * Shows errors in a frameless modal dialog and keeps their technical text for copying. The
 * application's error handler enters at tratar(), which picks a path by the exception's type: SQL
 * errors go through traduzir(), where a database routine supplies the user's message, other korva
 * errors go straight to mostrar(), and what remains goes to Translate(). A text carrying the
 * accounting marker opens the listing of inconsistencies instead of the message. The message paths
 * end in mostrar(), which blocks until the user closes the dialog.
 */
#include "tf_erro.h"
#include "tf_processarcontabilizacaoinconsistencia.h"

#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <platform/error/error.h>
#include <platform/ui/guarded.h>
#include <platform/ui/module_application.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <exception>

namespace korva::errors {

namespace {

QColor kNavy()
{
    return QColor(0, 0, 128);
}
QString kCrLf()
{
    return QStringLiteral("\r\n");
}

// The dialog's pictures (the suite's artwork is not part of the module): a
// white card with a navy frame and a pale band on the left, and a warning sign.
QPixmap fundo()
{
    QPixmap pm(479, 209);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 150, 209), QColor(226, 232, 245));
    p.setPen(QPen(kNavy(), 2));
    p.drawRect(QRectF(1, 1, 477, 207));
    p.setPen(QPen(QColor(180, 190, 215), 1));
    p.drawLine(150, 12, 150, 196);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy());
    p.drawText(QRect(12, 150, 130, 40), Qt::AlignCenter, QStringLiteral("Korva"));
    return pm;
}

QPixmap icone()
{
    QPixmap pm(48, 49);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(24, 3);
    tri.lineTo(46, 44);
    tri.lineTo(2, 44);
    tri.closeSubpath();
    p.fillPath(tri, QColor(235, 170, 20));
    p.setPen(QPen(QColor(120, 80, 0), 1.5));
    p.drawPath(tri);
    p.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 16), QPointF(24, 31));
    p.drawPoint(QPointF(24, 38));
    return pm;
}

// The cast is unchecked: callers test first that the event is a KeyPress or ShortcutOverride, both
// of which Qt delivers as QKeyEvent.
bool ehEnter(QEvent* e)
{
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

// The translation and the listing both get their database here, so a missing one surfaces as a
// ModuleError and not as a null dereference.
sql::Database& TF_Erro::banco() const
{
    if (!banco_)
        throw ModuleError(QStringLiteral("O diálogo de erro não tem banco de dados: o módulo foi liberado."));
    return *banco_;
}

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(fundo());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(icone());
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, kNavy());
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    // Replaces the editor's built-in menu: a right click only emits customContextMenuRequested,
    // which opens PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The memo holds the focus and sees keys before the dialog does, so Enter has to be caught on
    // its way there.
    Memo1->installEventFilter(this);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    // Clicking the button leaves the focus in the memo, where eventFilter() listens for Enter.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, kNavy());
    SpeedButton1->setPalette(bp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));

    connect(SpeedButton1, &QToolButton::clicked, this, ui::guarded(this, &TF_Erro::SpeedButton1Click));
    connect(Fechar1, &QAction::triggered, this, ui::guarded(this, &TF_Erro::SpeedButton1Click));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            ui::guarded(this, &TF_Erro::Copiarinformaestcnicas1Click));
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            ui::guarded(this, [this](const QPoint& p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); }));
    Memo1->setFocus();
}

void TF_Erro::instalarComoTratador(ui::ModuleApplication& app)
{
    // The handler stays with the application and can outlive the dialog. A captured QPointer turns
    // null when the dialog is destroyed; a captured this would dangle.
    QPointer<TF_Erro> self(this);
    app.setErrorHandler([self](QObject* sender, const ui::CaughtError& error) {
        if (!self) {
            // The dialog is gone (after LibExit): the error goes on as it came.
            if (error.exception)
                std::rethrow_exception(error.exception);
            throw ModuleError(error.message);
        }
        self->tratar(sender, error);
    });
}

// The marker is tested before the type, so an accounting error that arrives as an SqlError still
// reaches the listing. Without an exception object only the text is left to go by.
void TF_Erro::tratar(QObject* sender, const ui::CaughtError& error)
{
    if (!error.message.contains(marcadorContabil(), Qt::CaseSensitive) && error.exception) {
        try {
            // Rethrowing is how the type behind an exception_ptr is recovered. A failure inside
            // one of the first two handlers is not caught by the catch (...) beside them; it
            // leaves tratar().
            std::rethrow_exception(error.exception);
        } catch (const sql::SqlError& e) {
            qWarning("korva: %s", qUtf8Printable(e.message()));
            traduzir(e.message(), e.databaseText());
            return;
        } catch (const korva::Error& e) {
            mostrar(e.userMessage(), e.message());
            return;
        } catch (...) {
        }
    }
    // Reached with the marker, without an exception object, or with an exception of a type not
    // named above.
    Translate(sender, error.message);
}

void TF_Erro::Translate(QObject*, const QString& message)
{
    if (message.contains(marcadorContabil(), Qt::CaseSensitive))
        listarInconsistencias();
    else
        traduzir(message, message);
}

// `tecnica` is kept for the clipboard, while `consulta` is what mensagem_erro() looks at; for an
// SqlError the latter is the database's own text. When the query gives no row, the message is
// empty.
void TF_Erro::traduzir(const QString& tecnica, const QString& consulta)
{
    // Stored before the query, so the technical text is already in place if the query throws.
    sMensagemTecnica = tecnica;
    QString texto;
    {
        // The block ends the query and its result before mostrar() blocks on the modal dialog.
        sql::Query q(banco());
        q.setSql(QStringLiteral("select mensagem_erro(:1) as mensagem from dual"));
        q.bindValue(QStringLiteral("1"), consulta);
        const sql::DataSet ds = q.open();
        if (!ds.isEmpty())
            texto = ds.text(0, QStringLiteral("mensagem"));
    }
    mostrar(texto, tecnica);
}

void TF_Erro::mostrar(const QString& mensagem, const QString& tecnica)
{
    sMensagemTecnica = tecnica;
    QString texto = mensagem;
    // CR LF has to go first: "a\r\nb" becomes "a\nb", whereas replacing lone CRs first would make
    // it "a\n\nb".
    texto.replace(kCrLf(), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(texto);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Memo1->setFocus();
    exec();
}

void TF_Erro::listarInconsistencias()
{
    sql::Database& db = banco();
    // Recording runs in a transaction of its own, finished before the listing opens. If it fails,
    // the error leaves here and neither the listing nor the clean-up below runs.
    db.inTransaction([&db] {
        sql::Query grava(db);
        grava.setSql(QStringLiteral("select grava_inconsistencia() as gravadas from dual"));
        grava.open();
    });

    // The listing runs a nested event loop, during which this dialog, its parent, may be
    // destroyed; the QPointer then reads null. It is null too when the constructor throws.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> listagem;
    std::exception_ptr falha;
    try {
        // Owned by this dialog (which the module owns): released below, or
        // with the dialog at the latest.
        listagem = new TF_ProcessarContabilizacaoInconsistencia(db, this);
        listagem->abrirInconsistencias();
        if (listagem->Q_Inconsistencia().rowCount() > 0)
            listagem->exec();
    } catch (...) {
        // Held back so that the recorded rows are cleared after a failed listing as well; it is
        // raised again at the end.
        falha = std::current_exception();
    }
    if (listagem)
        listagem->deleteLater();
    db.inTransaction([&db] {
        sql::Query zera(db);
        zera.setSql(QStringLiteral("select zera_inconsistencia() as zeradas from dual"));
        zera.open();
        sql::Query apaga(db);
        apaga.setSql(QStringLiteral("DELETE FROM korva_fis.inconsistencia_contabilizacao"));
        apaga.exec();
    });
    if (falha)
        std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

// Undoes the line-end change of mostrar(): the memo holds "\n", the copied text gets CR LF.
QString TF_Erro::textoMemo() const
{
    return Memo1->toPlainText().replace(QLatin1Char('\n'), kCrLf());
}

QString TF_Erro::informacoesTecnicas() const
{
    // Each item ends with CR LF, so the empty string in the middle becomes the blank line between
    // the two sections.
    const QStringList itens{QStringLiteral("****** Mensagem Exibida ******"), textoMemo(), QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString out;
    for (const QString& i : itens)
        out += i + kCrLf();
    return out;
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(informacoesTecnicas());
}

bool TF_Erro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1) {
        // Qt offers a key as ShortcutOverride before it tries shortcuts. Accepting it makes Enter
        // arrive as an ordinary KeyPress, which the next test turns into closing the dialog.
        if (event->type() == QEvent::ShortcutOverride && ehEnter(event)) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && ehEnter(event)) {
            // Called straight from event delivery and not through a guarded connection, so the
            // guard is applied here.
            ui::runGuarded(this, [this] { SpeedButton1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korva::errors
