/*
 * A date field made of a masked line edit and a button that opens a calendar popup. Typing, the
 * calendar and setDate all lead to the same text, from which date() is parsed on demand.
 * ultimoValido_ remembers the last empty or valid text, and leaving the field with anything else
 * brings that text back.
 */
#include "masked_date_edit.h"

#include <platform/report/display_format.h>
#include <platform/ui/message_presenter.h>

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::materia_prima {

namespace {
// The separator of the short date format ("dd/MM/yyyy" with it).
QChar separador()
{
    const QString f = MaskedDateEdit::formato();
    // Position 2 is the separator only because the format starts with a two-digit day; a shorter
    // format falls back to "/".
    return f.size() > 2 ? f.at(2) : QLatin1Char('/');
}

QString mascaraDeEntrada()
{
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    // A separator that has a meaning in Qt's input masks needs a backslash to be taken literally.
    // With "/" the mask is "99/99/9999; ", where the part after the semicolon makes a space the
    // blank character.
    const QString sep = meta.contains(separador()) ? QStringLiteral("\\") + separador() : QString(separador());
    return QStringLiteral("99") + sep + QStringLiteral("99") + sep + QStringLiteral("9999; ");
}
} // namespace

QString MaskedDateEdit::formato()
{
    return report::shortDateFormat(QLocale());
}

// The text an empty field displays, with the mask's blanks as spaces: "  /  /    " for a "/"
// separator.
QString MaskedDateEdit::mascaraVazia()
{
    const QChar s = separador();
    return QStringLiteral("  ") + s + QStringLiteral("  ") + s + QStringLiteral("    ");
}

MaskedDateEdit::MaskedDateEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), botao_(new QToolButton(this))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setInputMask(mascaraDeEntrada());
    l->addWidget(edit_, 1);
    botao_->setObjectName(QStringLiteral("botaoCalendario"));
    botao_->setArrowType(Qt::DownArrow);
    // Clicking the button leaves the focus in the edit, so it does not by itself trigger the check
    // made on leaving.
    botao_->setFocusPolicy(Qt::NoFocus);
    botao_->setFixedWidth(17);
    l->addWidget(botao_);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    ultimoValido_ = mascaraVazia();
    edit_->installEventFilter(this);
    connect(botao_, &QToolButton::clicked, this, &MaskedDateEdit::abrirCalendario);
    // textEdited fires for the user's typing and not for setText, so setDate emits the change
    // itself. Half-typed dates are not announced; clearing the field is, with an invalid date.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (vazio() || date().isValid()) {
            ultimoValido_ = text();
            emit dateChanged(date());
        }
    });
}

QString MaskedDateEdit::text() const
{
    // displayText keeps the mask's blanks, whereas QLineEdit::text would strip them and no longer
    // match formato() or mascaraVazia().
    return edit_->displayText();
}

QDate MaskedDateEdit::date() const
{
    return QDate::fromString(text(), formato());
}

// An invalid date clears the field. dateChanged is emitted even when the date is the same as
// before.
void MaskedDateEdit::setDate(const QDate& d)
{
    if (d.isValid())
        edit_->setText(d.toString(formato()));
    else
        edit_->setText(QString());
    ultimoValido_ = text();
    emit dateChanged(date());
}

// Typing 31 over the day of 10/02 gives 31/02, which is no date: leaving the field beeps and
// restores 10/02. No signal is emitted, since listeners were last told the restored value.
void MaskedDateEdit::conferirAoSair()
{
    if (vazio() || date().isValid()) {
        ultimoValido_ = text();
        return;
    }
    ui::beep();
    if (ultimoValido_ == mascaraVazia())
        edit_->setText(QString());
    else
        edit_->setText(ultimoValido_);
}

bool MaskedDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        // The event is not consumed, so the line edit still does its own work on losing the focus.
        if (event->type() == QEvent::FocusOut)
            conferirAoSair();
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
                abrirCalendario();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Called once, on the first opening; the popup is then hidden and shown again rather than rebuilt.
void MaskedDateEdit::criarCalendario()
{
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("calendario"));
    popup_->setFrameShape(QFrame::Box);
    auto* v = new QVBoxLayout(popup_);
    v->setContentsMargins(2, 2, 2, 2);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName(QStringLiteral("calendarWidget"));
    calendar_->setGridVisible(true);
    v->addWidget(calendar_);
    auto* h = new QHBoxLayout;
    hoje_ = new QPushButton(QStringLiteral("Hoje"), popup_);
    hoje_->setObjectName(QStringLiteral("botaoHoje"));
    limpar_ = new QPushButton(QStringLiteral("Limpar"), popup_);
    limpar_->setObjectName(QStringLiteral("botaoLimpar"));
    h->addWidget(hoje_);
    h->addStretch(1);
    h->addWidget(limpar_);
    v->addLayout(h);
    connect(calendar_, &QCalendarWidget::clicked, this, &MaskedDateEdit::escolher);
    // Enter in the calendar raises activated without clicked, so both signals are connected.
    connect(calendar_, &QCalendarWidget::activated, this, &MaskedDateEdit::escolher);
    connect(hoje_, &QPushButton::clicked, this, [this] { escolher(QDate::currentDate()); });
    connect(limpar_, &QPushButton::clicked, this, [this] { escolher(QDate()); });
}

void MaskedDateEdit::abrirCalendario()
{
    if (!popup_)
        criarCalendario();
    const QDate d = date();
    // An empty or incomplete field opens the calendar on today without changing the field's text.
    calendar_->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

// Common end of the calendar's choices: a day, Hoje, or Limpar with a null date that clears the
// field. The focus returns to the edit so that typing can go on.
void MaskedDateEdit::escolher(const QDate& d)
{
    setDate(d);
    if (popup_)
        popup_->hide();
    edit_->setFocus();
}

} // namespace korva::materia_prima
