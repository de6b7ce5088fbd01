/*
 * Keeps an editable copy of the payment-term ranges in memory and writes it back to the table as a
 * whole. An edit lives in a buffer for the current row until gravar checks it, copies it into the
 * data set and has the list of ranges rebuilt. The check in FaixaCadastrada compares the buffer
 * with that list and not with the data set, so the list has to exist and follow the row order.
 * Moving, inserting and saving post a pending edit first and stop when it is refused.
 */
#include "prazo_pagamento.h"
#include "instrucoes_sql.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

namespace korva::materia_prima {

QString PrazoPagamento::MensagemFaixaCadastrada()
{
    return QStringLiteral("Operação não Permitida! Faixa Cadastrada.");
}
QString PrazoPagamento::PerguntaAtualizar()
{
    return QStringLiteral(
    "Deseja atualizar os parâmetros de prazo pagamento  para o relatório reporting faturamento ?");
}

namespace {
QString kDescricao()
{
    return QStringLiteral("DESCRICAO");
}
QString kInicial()
{
    return QStringLiteral("VALOR_INICIAL");
}
QString kFinal()
{
    return QStringLiteral("VALOR_FINAL");
}
QString kLinha()
{
    return QStringLiteral("LINHA");
}

double comoNumero(const QVariant& v)
{
    return sql::DataSet::toNumber(v);
}

QString comoTexto(const QVariant& v)
{
    return sql::DataSet::toText(v);
}
} // namespace

PrazoPagamento::PrazoPagamento(sql::Database& database, Mensagens& mensagens)
    : db_(&database), mensagens_(&mensagens)
{
}

bool PrazoPagamento::vazio(const QVariant& v)
{
    return comoTexto(v).isEmpty();
}

void PrazoPagamento::abrir()
{
    // Closing first means that a query that throws leaves the copy closed and empty, with no old
    // rows or half-finished edit.
    fechar();
    sql::Query q(*db_);
    q.setSql(instrucaoSql(QStringLiteral("prazo_pagamento")));
    dados_ = q.open();
    estado_ = Estado::Navegando;
    atual_ = dados_.isEmpty() ? -1 : 0;
    // Only a list that already exists is refreshed. After the first opening the caller builds it
    // with CarregarListaValores; fechar leaves it in place, so a reopening comes through here.
    if (lista_)
        reconstruirLista();
}

void PrazoPagamento::fechar()
{
    dados_ = sql::DataSet();
    buffer_.clear();
    estado_ = Estado::Fechado;
    atual_ = -1;
}

void PrazoPagamento::reabrir()
{
    abrir();
}

bool PrazoPagamento::irPara(int linha)
{
    if (!aberto() || linha < 0 || linha >= dados_.rowCount())
        return false;
    if (!gravar())
        return false;
    // Posting may have removed a row left wholly empty, so the target is limited again. With three
    // rows, going from an empty row 0 to row 2 leaves two rows and lands on row 1, which is the
    // row that was asked for. With no rows left the result is -1.
    atual_ = qMin(linha, dados_.rowCount() - 1);
    return true;
}

void PrazoPagamento::editar()
{
    if (estado_ != Estado::Navegando || atual_ < 0)
        return;
    buffer_ = dados_.row(atual_);
    estado_ = Estado::Editando;
}

bool PrazoPagamento::inserir(int antesDe)
{
    // A closed copy is a mistake of the caller and throws, while a refused post is an ordinary
    // outcome and returns false.
    if (!aberto())
        throw sql::SqlError(QStringLiteral("Os prazos de pagamento não estão abertos."));
    if (!gravar())
        return false;
    // Worked out after gravar, since the post can shorten the copy. A negative position or one
    // past the end means appending.
    const int pos = (antesDe < 0 || antesDe > dados_.rowCount()) ? dados_.rowCount() : antesDe;
    // The empty row enters the data set at once, so that row numbers already count it while it is
    // being filled in; cancelar takes it out again.
    dados_.insertRow(pos);
    atual_ = pos;
    buffer_ = dados_.row(pos);
    estado_ = Estado::Inserindo;
    return true;
}

void PrazoPagamento::definir(const QString& campo, const QVariant& valor)
{
    // With no current row, or with the copy closed, editar changes nothing and the test below
    // throws.
    if (estado_ == Estado::Navegando)
        editar();
    if (estado_ != Estado::Editando && estado_ != Estado::Inserindo)
        throw sql::SqlError(QStringLiteral("Nenhuma linha de prazo de pagamento em edição."));
    const int col = dados_.fieldIndex(campo);
    QVariant v = valor;
    if (campo.compare(kDescricao(), Qt::CaseInsensitive) != 0 && v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const double d = s.toDouble(&ok);
        v = s.isEmpty() ? QVariant() : (ok ? QVariant(d) : QVariant(s));
    }
    buffer_[size_t(col)] = v;
}

QVariant PrazoPagamento::valor(int linha, const QString& campo) const
{
    const int col = dados_.fieldIndex(campo);
    // Until gravar copies the buffer, the data set still has the values from before the edit.
    if ((estado_ == Estado::Editando || estado_ == Estado::Inserindo) && linha == atual_)
        return buffer_.at(size_t(col));
    return dados_.value(linha, col);
}

bool PrazoPagamento::gravar()
{
    if (estado_ != Estado::Editando && estado_ != Estado::Inserindo)
        return true;
    // A text still present in a limit is one definir could not read as a number. Throwing here,
    // before anything is changed, keeps the row in editing with its buffer intact.
    for (const QString& campo : {kInicial(), kFinal()}) {
        const QVariant& v = buffer_.at(size_t(dados_.fieldIndex(campo)));
        if (!v.isNull() && v.typeId() == QMetaType::QString)
            throw sql::SqlError(QStringLiteral("\"%1\" não é um valor válido para %2.").arg(v.toString(), campo));
    }
    if (!antesDeGravar())
        return false;
    const int linha = atual_;
    for (int c = 0; c < dados_.fieldCount(); ++c)
        dados_.setValue(linha, c, buffer_[size_t(c)]);
    // The edit has to be over before depoisDeGravar runs, because that step may remove the row and
    // works on the data set alone.
    buffer_.clear();
    estado_ = Estado::Navegando;
    depoisDeGravar(linha);
    return true;
}

void PrazoPagamento::cancelar()
{
    // Removing an inserted row leaves atual_ on the row that followed it. If it was the last,
    // atual_ steps back: a row added at position 3 of a copy that had three rows ends with atual_
    // at 2.
    if (estado_ == Estado::Inserindo) {
        dados_.removeRow(atual_);
        if (atual_ >= dados_.rowCount())
            atual_ = dados_.rowCount() - 1;
    }
    if (estado_ == Estado::Editando || estado_ == Estado::Inserindo) {
        buffer_.clear();
        estado_ = Estado::Navegando;
    }
}

void PrazoPagamento::excluir()
{
    if (estado_ == Estado::Inserindo) { // deleting a row not yet posted only drops it
        cancelar();
        return;
    }
    // Drops the edit of an existing row without moving atual_, so the row deleted next is the one
    // that was being edited.
    cancelar();
    if (estado_ != Estado::Navegando || atual_ < 0)
        return;
    dados_.removeRow(atual_);
    if (atual_ >= dados_.rowCount())
        atual_ = dados_.rowCount() - 1;
    depoisDeExcluir();
}

QList<FaixaPrazo> PrazoPagamento::faixas() const
{
    QList<FaixaPrazo> lista;
    for (int r = 0; r < dados_.rowCount(); ++r)
        lista.append(FaixaPrazo{comoTexto(valor(r, kDescricao())), comoNumero(valor(r, kInicial())),
                                comoNumero(valor(r, kFinal()))});
    return lista;
}

// ---- events of the in-memory copy

bool PrazoPagamento::antesDeGravar()
{
    const auto& r = linhaEmEdicao();
    // Only a row with its three fields filled goes through the range check; one still incomplete
    // is posted without it.
    const bool completa = !vazio(r[size_t(dados_.fieldIndex(kDescricao()))]) &&
                          !vazio(r[size_t(dados_.fieldIndex(kInicial()))]) &&
                          !vazio(r[size_t(dados_.fieldIndex(kFinal()))]);
    if (completa && FaixaCadastrada())
        return false;
    return true;
}

void PrazoPagamento::depoisDeGravar(int linha)
{
    // A row posted with its three fields empty is taken out again, so inserting a row and leaving
    // it blank adds nothing to the copy.
    if (vazio(dados_.value(linha, kDescricao())) && vazio(dados_.value(linha, kInicial())) &&
        vazio(dados_.value(linha, kFinal()))) {
        atual_ = linha;
        dados_.removeRow(linha);
        if (atual_ >= dados_.rowCount())
            atual_ = dados_.rowCount() - 1;
        depoisDeExcluir();
        return;
    }
    reconstruirLista();
}

void PrazoPagamento::depoisDeExcluir()
{
    reconstruirLista();
}

void PrazoPagamento::reconstruirLista()
{
    LiberarListaValores();
    CarregarListaValores();
}

// ---- operations

void PrazoPagamento::CriarFaixasPadrao()
{
    // Several runs may find the table empty at once: the insert writes only
    // into an empty table, under a lock that lets one writer in at a time.
    db_->inLockedTransaction(QStringLiteral("KORVA_PEC.PARAM_REPORTING_MATERIAPRIMA"), [this] {
        sql::Query q(*db_);
        q.setSql(instrucaoSql(QStringLiteral("prazo_pagamento_padrao")));
        q.exec();
    });
    // Reads the table back even when the insert found rows there already, so the copy shows the
    // set that was actually stored.
    reabrir();
}

void PrazoPagamento::CarregarListaValores()
{
    // The list always mirrors the rows of the copy, one entry per row in row order.
    lista_.emplace();
    // An index stays valid while the vector grows, which a pointer to an entry might not. It ends
    // at the last row, or at -1 for an empty copy.
    ultimoCriado_ = -1;
    lista_->reserve(size_t(dados_.rowCount()));
    for (int r = 0; r < dados_.rowCount(); ++r) {
        EntradaListaValores e;
        e.chave = comoTexto(dados_.value(r, kLinha()));
        e.valores.ValorInicial = comoNumero(dados_.value(r, kInicial()));
        e.valores.ValorFinal = comoNumero(dados_.value(r, kFinal()));
        lista_->push_back(e);
        ultimoCriado_ = r;
    }
}

void PrazoPagamento::LiberarListaValores()
{
    lista_.reset();
    ultimoCriado_ = -1;
}

const TValoresFormaPgto* PrazoPagamento::ValoresFormaPgto() const
{
    if (!lista_ || ultimoCriado_ < 0 || ultimoCriado_ >= int(lista_->size()))
        return nullptr;
    // Points into the list, so the pointer is good only until the list is rebuilt or released, as
    // happens after a post or a deletion.
    return &(*lista_)[size_t(ultimoCriado_)].valores;
}

bool PrazoPagamento::FaixaCadastrada()
{
    // Without a list there is nothing to compare with, and the row passes.
    if (!lista_)
        return false;
    const bool emEdicao = estado_ == Estado::Editando || estado_ == Estado::Inserindo;
    const double inicio = comoNumero(emEdicao ? buffer_[size_t(dados_.fieldIndex(kInicial()))]
                                              : dados_.value(atual_, kInicial()));
    const double fim = comoNumero(emEdicao ? buffer_[size_t(dados_.fieldIndex(kFinal()))]
                                           : dados_.value(atual_, kFinal()));
    // The row's own entry is the one at its position; a row being inserted has none.
    const int propria = estado_ == Estado::Inserindo ? -1 : atual_;
    for (int i = 0; i < int(lista_->size()); ++i) {
        if (i == propria)
            continue;
        const TValoresFormaPgto& f = (*lista_)[size_t(i)].valores;
        // Refused when either end of the row lies within another range, limits included. Next to a
        // range of 0 to 30, a row of 30 to 45 is refused and one of 31 to 45 passes. The first hit
        // warns and ends the search, so the user sees one message.
        if ((f.ValorInicial <= inicio && inicio <= f.ValorFinal) || (f.ValorInicial <= fim && fim <= f.ValorFinal)) {
            mensagens_->aviso(MensagemFaixaCadastrada());
            return true;
        }
    }
    return false;
}

bool PrazoPagamento::GravarFaixasPrazo()
{
    if (!aberto())
        throw sql::SqlError(QStringLiteral("Os prazos de pagamento não estão abertos."));
    // Brings the pending edit into the rows to be saved. A refusal ends the save before the table
    // is touched.
    if (!gravar())
        return false;
    // The set is replaced whole: under the table's write lock, so that two
    // saves (or a save and a first run writing the defaults) at the same time
    // end with one of the sets, never with both mixed. Without the lock, the
    // second delete waits for the first save and then skips the rows that
    // save inserted, as they were not there when it started.
    db_->inLockedTransaction(QStringLiteral("KORVA_PEC.PARAM_REPORTING_MATERIAPRIMA"), [this] {
        sql::Query excluir(*db_);
        excluir.setSql(instrucaoSql(QStringLiteral("prazo_pagamento_excluir")));
        excluir.exec();
        const QString inserir = instrucaoSql(QStringLiteral("prazo_pagamento_inserir"));
        for (int r = 0; r < dados_.rowCount(); ++r) {
            sql::Query q(*db_);
            q.setSql(inserir);
            QString descricao = comoTexto(dados_.value(r, kDescricao()));
            if (descricao.isNull())
                descricao = QStringLiteral(""); // written as empty, not as null
            q.bindValue(kDescricao(), descricao);
            q.bindValue(kInicial(), comoNumero(dados_.value(r, kInicial())));
            q.bindValue(kFinal(), comoNumero(dados_.value(r, kFinal())));
            q.exec();
        }
    });
    // Reading again puts the rows in the table's reading order and gives added rows their LINHA.
    reabrir();
    return true;
}

bool PrazoPagamento::confirmarEGravar()
{
    // Asked before the pending edit is posted, so answering No leaves that edit open.
    if (!mensagens_->confirmacao(PerguntaAtualizar()))
        return false;
    return GravarFaixasPrazo();
}

} // namespace korva::materia_prima
