#include "gerador_bench.h"

#include <platform/sql/sql_error.h>

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <random>

namespace korva::bench {

namespace {

// Multi-row INSERTs of generated numbers and fixed texts, a few hundred rows each.
class Insercao {
public:
    Insercao(QSqlDatabase& db, QString cabecalho) : db_(db), cabecalho_(std::move(cabecalho)) {}
    ~Insercao()
    {
        try {
            descarregar();
        } catch (...) {
        }
    }
    void linha(const QString& valores)
    {
        linhas_ << QStringLiteral("(") + valores + QStringLiteral(")");
        if (linhas_.size() >= 500)
            descarregar();
    }
    void descarregar()
    {
        if (linhas_.isEmpty())
            return;
        QSqlQuery q(db_);
        const QString sql = cabecalho_ + QStringLiteral(" VALUES ") + linhas_.join(QLatin1Char(','));
        linhas_.clear();
        if (!q.exec(sql))
            throw sql::SqlError(QStringLiteral("gerador: %1: %2").arg(cabecalho_, q.lastError().text()));
    }

private:
    QSqlDatabase& db_;
    QString cabecalho_;
    QStringList linhas_;
};

QString dia(QDate d)
{
    return QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

QString n(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

void gerarDados(QSqlDatabase& db, int linhas, unsigned semente)
{
    std::mt19937 rng(semente);
    auto uniforme = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    if (!db.transaction())
        throw sql::SqlError(QStringLiteral("gerador: não foi possível abrir a transação"));
    const QDate inicio(2026, 1, 1);
    const int dias = 181;
    const int nFazendeiros = qMax(20, linhas / 40);
    const int nFornecedoresMp = qMax(10, linhas / 400);
    const int nCidades = 60;
    {
        Insercao e(db, QStringLiteral("INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) "));
        for (int i = 1; i <= 3; ++i)
            e.linha(QStringLiteral("%1, 'Frigorifico %1'").arg(i));
        Insercao est(db, QStringLiteral("INSERT INTO korva_mat.estado (uf, descricao) "));
        for (const char* uf : {"SP", "MS", "GO", "MT", "MG", "PR"})
            est.linha(QStringLiteral("'%1', 'Estado %1'").arg(QLatin1String(uf)));
        Insercao cid(db, QStringLiteral("INSERT INTO korva_fin.cidade (id_cidade, codigo, descricao, uf) "));
        Insercao cep(db, QStringLiteral("INSERT INTO korva_fin.cep (cep, codigo_cidade) "));
        const char* ufs[] = {"SP", "MS", "GO", "MT", "MG", "PR"};
        for (int i = 1; i <= nCidades; ++i) {
            cid.linha(QStringLiteral("%1, %2, 'Cidade %1', '%3'").arg(i).arg(1000 + i).arg(QLatin1String(ufs[i % 6])));
            cep.linha(QStringLiteral("%1, %2").arg(10000 + i).arg(1000 + i));
        }
        Insercao f(db, QStringLiteral("INSERT INTO korva_mat.fornecedor (codigo_fornecedor, razao_social, cep, cidade, uf) "));
        Insercao pr(db, QStringLiteral("INSERT INTO korva_pec.propriedade_rural (id_propriedade_rural, codigo_fornecedor, descricao, cep) "));
        for (int i = 1; i <= nFazendeiros + nFornecedoresMp; ++i) {
            const int c = 1 + (i % nCidades);
            f.linha(QStringLiteral("%1, 'Fornecedor %1', %2, 'Cidade %3', '%4'").arg(i).arg(10000 + c).arg(c).arg(QLatin1String(ufs[c % 6])));
            if (i <= nFazendeiros)
                pr.linha(QStringLiteral("%1, %1, 'Fazenda %1', %2").arg(i).arg(10000 + c));
        }
        Insercao g(db, QStringLiteral("INSERT INTO korva_pec.genero (id_genero, descricao) "));
        g.linha(QStringLiteral("1, 'Bovino'"));
        g.linha(QStringLiteral("2, 'Bubalino'"));
        Insercao eg(db, QStringLiteral("INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) "));
        Insercao cp(db, QStringLiteral("INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) "));
        const char* especies[] = {"Vaca", "Boi", "Novilha", "Garrote", "Bufala", "Bufalo"};
        for (int i = 1; i <= 6; ++i) {
            eg.linha(QStringLiteral("%1, '%2', '%3', %4").arg(i).arg(QLatin1String(especies[i - 1])).arg(i % 2 ? 'F' : 'M').arg(i <= 4 ? 1 : 2));
            cp.linha(QStringLiteral("%1, %1, '%2 Gordo'").arg(i).arg(QLatin1String(especies[i - 1])));
        }
        Insercao t(db, QStringLiteral("INSERT INTO korva_pec.tipificacao_gado (id_tipificacao_gado, sigla, descricao) "));
        t.linha(QStringLiteral("1, 'N', 'Normal'"));
        t.linha(QStringLiteral("2, 'P', 'Precoce'"));
        Insercao tc(db, QStringLiteral("INSERT INTO korva_pec.tipo_comissao (id_tipo_comissao, descricao, metodo_calculo, valor_cabeca_femea_vivo, "
                                       "valor_cabeca_macho_vivo, valor_cabeca_femea_morto, valor_cabeca_macho_morto, percentual_preco_pago) "));
        tc.linha(QStringLiteral("1, 'P', 'P', 0, 0, 0, 0, 0"));
        tc.linha(QStringLiteral("2, 'K', 'K', 0.1, 0.12, 0.15, 0.18, 0"));
        tc.linha(QStringLiteral("3, 'V', 'V', 10, 12, 15, 18, 0"));
        tc.linha(QStringLiteral("4, 'Outro', 'X', 0, 0, 0, 0, 1.5"));
        Insercao en(db, QStringLiteral("INSERT INTO korva_ven.entidade (id_entidade, nome) "));
        Insercao ap(db, QStringLiteral("INSERT INTO korva_pec.assessor_pecuario (id_entidade, id_tipo_comissao) "));
        for (int i = 1; i <= 20; ++i) {
            en.linha(QStringLiteral("%1, 'Assessor Pecuario Numero %1'").arg(i));
            ap.linha(QStringLiteral("%1, %2").arg(i).arg(1 + i % 4));
        }
        Insercao fp(db, QStringLiteral("INSERT INTO korva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias) "));
        const int prazos[] = {0, 5, 7, 10, 15, 21, 28, 30, 45, 60};
        for (int i = 0; i < 10; ++i)
            fp.linha(QStringLiteral("%1, '%2 dias', %2").arg(i + 1).arg(prazos[i]));
        for (Insercao* i : {&e, &est, &cid, &cep, &f, &pr, &g, &eg, &cp, &t, &tc, &en, &ap, &fp})
            i->descarregar();
    }

    Insercao oc(db, QStringLiteral("INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) "));
    Insercao ac(db, QStringLiteral("INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) "));
    Insercao ne(db, QStringLiteral("INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) "));
    Insercao anf(db, QStringLiteral("INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) "));
    Insercao la(db, QStringLiteral("INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) "));
    Insercao al(db, QStringLiteral("INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) "));
    Insercao lap(db, QStringLiteral("INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) "));
    Insercao fpoc(db, QStringLiteral("INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) "));
    Insercao rg(db, QStringLiteral("INSERT INTO korva_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, data_recebimento, km_negociado, km_negociado_terra, valor_frete) "));
    Insercao cc(db, QStringLiteral("INSERT INTO korva_ven.conta_corrente_entidade (id_conta_corrente_entidade, id_entidade, id_acerto, data, valor) "));

    int feitas = 0, ordem = 0, idAcerto = 0, idNota = 0, idAnf = 0, idLap = 0, idFp = 0, idRg = 0, idCc = 0, idAl = 0;
    while (feitas < linhas) {
        ++ordem;
        const int empresa = 1 + ordem % 3;
        const int fazendeiro = 1 + uniforme(0, nFazendeiros - 1);
        const QDate data = inicio.addDays(uniforme(0, dias - 1));
        const int morto = uniforme(0, 3) == 0 ? 1 : 0;
        const int agente = uniforme(0, 4) == 0 ? 0 : uniforme(1, 20);
        oc.linha(QStringLiteral("%1, %2, %3, %4, %5, %6, %7").arg(ordem).arg(empresa).arg(fazendeiro).arg(dia(data.addDays(-3)))
                     .arg(morto).arg(uniforme(0, 4) == 0 ? 1 : 0).arg(agente ? QString::number(agente) : QStringLiteral("NULL")));
        ++idAcerto;
        ac.linha(QStringLiteral("%1, %2, %3, %4, 0, 1.5").arg(idAcerto).arg(ordem).arg(fazendeiro).arg(dia(data.addDays(1))));
        const int notas = uniforme(1, 2);
        for (int k = 0; k < notas; ++k) {
            ++idNota;
            ++idAnf;
            ne.linha(QStringLiteral("%1, %2, %3, %1, %4, NULL").arg(idNota).arg(empresa).arg(fazendeiro).arg(dia(data)));
            anf.linha(QStringLiteral("%1, %2, %3, %4").arg(idAnf).arg(idAcerto).arg(idNota).arg(k == 0 ? 12 : 7));
        }
        la.linha(QStringLiteral("%1, %1, %2, %3").arg(ordem).arg(dia(data)).arg(uniforme(0, 1)));
        ++idAl;
        al.linha(QStringLiteral("%1, %2, %3").arg(idAl).arg(idAcerto).arg(ordem));
        const int nLinhas = qMin(uniforme(1, 4), linhas - feitas);
        for (int k = 0; k < nLinhas; ++k) {
            const int especie = uniforme(1, 6);
            const int cabecas = uniforme(1, 30);
            const double vivo = cabecas * uniforme(380, 560);
            const double carcaca = vivo * 0.52;
            const double preco = uniforme(250, 330);
            const QString tipificacao = uniforme(0, 5) == 0 ? QStringLiteral("NULL") : QString::number(uniforme(1, 2));
            const double pesoNeg = morto ? carcaca : vivo;
            ++idLap;
            lap.linha(QStringLiteral("%1, %2, %3, %4, '%5', %6, %7, %8, %9").arg(idLap).arg(ordem).arg(especie).arg(tipificacao)
                          .arg(morto ? 'M' : 'V').arg(cabecas).arg(n(pesoNeg * 1.02)).arg(n(pesoNeg)).arg(n(preco)));
            ++idLap;
            lap.linha(QStringLiteral("%1, %2, %3, %4, '%5', %6, %7, %7, 0").arg(idLap).arg(ordem).arg(especie).arg(tipificacao)
                          .arg(morto ? 'V' : 'M').arg(cabecas).arg(n(morto ? vivo : carcaca)));
        }
        feitas += nLinhas;
        const int formas = uniforme(0, 2);
        for (int k = 0; k < formas; ++k)
            fpoc.linha(QStringLiteral("%1, %2, %3").arg(++idFp).arg(ordem).arg(uniforme(1, 10)));
        const int recebimentos = uniforme(0, 2);
        for (int k = 0; k < recebimentos; ++k)
            rg.linha(QStringLiteral("%1, %2, %3, %4, %5, %6, %7").arg(++idRg).arg(ordem).arg(fazendeiro).arg(dia(data.addDays(-1)))
                         .arg(uniforme(10, 400)).arg(uniforme(0, 40)).arg(n(uniforme(200, 3000))));
        if (agente && uniforme(0, 1) == 0)
            cc.linha(QStringLiteral("%1, %2, %3, %4, %5").arg(++idCc).arg(agente).arg(idAcerto).arg(dia(data.addDays(1))).arg(n(uniforme(50, 900))));
    }

    Insercao rmp(db, QStringLiteral("INSERT INTO korva_pec.recepcao_materia_prima (id_recepcao_materia_prima, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, numero_nota_entrada, data_recepcao, tipo_recepcao, prazo_medio, cancelado) "));
    Insercao item(db, QStringLiteral("INSERT INTO korva_pec.recepcao_materia_prima_item (id_recepcao_materia_prima_item, id_recepcao_materia_prima, sequencial_produto, codigo_produto, descricao_produto, qtde_nota, peso_nota, valor_unitario, qtde_recepcao, peso_recepcao, aliquota_icms, valor_frete) "));
    const char* tipos = "RRRRCCMDT";
    const char* produtos[] = {"Sebo", "Couro", "Osso", "Sangue", "Chifre"};
    int idItem = 0;
    const int recepcoes = qMax(1, linhas / 8);
    for (int r = 1; r <= recepcoes; ++r) {
        const QDate data = inicio.addDays(uniforme(0, dias - 1));
        rmp.linha(QStringLiteral("%1, %2, %3, %4, %5, '%6 %7:00:00', '%8', %9, %10").arg(r).arg(1 + r % 3)
                      .arg(nFazendeiros + uniforme(1, nFornecedoresMp)).arg(900000 + r).arg(r)
                      .arg(data.toString(QStringLiteral("yyyy-MM-dd"))).arg(uniforme(6, 18), 2, 10, QLatin1Char('0'))
                      .arg(QLatin1Char(tipos[uniforme(0, 8)])).arg(uniforme(0, 6) * 7).arg(uniforme(0, 20) == 0 ? 1 : 0));
        const int itens = uniforme(1, 3);
        for (int k = 0; k < itens; ++k) {
            const int p = uniforme(0, 4);
            const double peso = uniforme(100, 5000);
            item.linha(QStringLiteral("%1, %2, %3, %4, '%5', %6, %7, %8, %6, %9, %10, %11").arg(++idItem).arg(r).arg(p + 1).arg(700 + p)
                           .arg(QLatin1String(produtos[p])).arg(uniforme(1, 50)).arg(n(peso)).arg(n(uniforme(50, 900) / 100.0))
                           .arg(n(peso - uniforme(0, 20))).arg(uniforme(0, 1) * 12).arg(uniforme(0, 200)));
        }
    }
    for (Insercao* i : {&oc, &ac, &ne, &anf, &la, &al, &lap, &fpoc, &rg, &cc, &rmp, &item})
        i->descarregar();
    if (!db.commit())
        throw sql::SqlError(QStringLiteral("gerador: falha ao gravar: %1").arg(db.lastError().text()));
}

} // namespace korva::bench
