#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korva::materia_prima {

// A date typed into a mask of the short date format ("  /  /    " when
// empty, the separator being that of the regional settings) with a drop-down
// calendar offering "Hoje" (today) and "Limpar" (clear). It may be empty.
// Leaving it with a text that is neither empty nor a date beeps and brings
// back the last good text. Alt+Down or F4 opens the calendar.
class MaskedDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit MaskedDateEdit(QWidget* parent = nullptr);

    // The empty mask: two blanks, separator, two blanks, separator, four blanks.
    static QString mascaraVazia();
    // The short date format used: "dd/MM/yyyy" with the regional separator.
    static QString formato();

    // The text as shown, blanks of the mask included.
    QString text() const;
    // The date shown; invalid when empty or not a complete date.
    QDate date() const;
    bool vazio() const { return text() == mascaraVazia(); }
    void setDate(const QDate& date);  // an invalid date empties it
    void clear() { setDate(QDate()); }

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* botaoCalendario() const { return botao_; }

    // The drop-down calendar (made on first use).
    void abrirCalendario();
    QFrame* calendario() const { return popup_; }
    QCalendarWidget* calendarioWidget() const { return calendar_; }
    QPushButton* botaoHoje() const { return hoje_; }
    QPushButton* botaoLimpar() const { return limpar_; }

signals:
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void criarCalendario();
    void escolher(const QDate& date);
    void conferirAoSair();

    QLineEdit* edit_;
    QToolButton* botao_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* hoje_ = nullptr;
    QPushButton* limpar_ = nullptr;
    QString ultimoValido_;
};

} // namespace korva::materia_prima
