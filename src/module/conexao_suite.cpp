// The public preparation of a host's suite connection.
#include <korva/conexao_suite.h>

#include <data/suite_database.h>

#include <QSqlDatabase>
#include <exception>

namespace korva {

bool prepararConexaoSuite(QSqlDatabase& conexao, QString* erro) noexcept
{
    try {
        if (!conexao.isOpen()) {
            if (erro)
                *erro = QStringLiteral("A conexão com o banco de dados não está aberta.");
            return false;
        }
        data::prepareSuiteConnection(conexao);
        // Drops the text of an earlier failed call, so a caller reusing the string finds it empty
        // after success.
        if (erro)
            erro->clear();
        return true;
    } catch (const std::exception& e) {
        if (erro)
            *erro = QString::fromUtf8(e.what());
    } catch (...) {
        if (erro)
            *erro = QStringLiteral("A conexão não pôde ser preparada para a suíte.");
    }
    // Reached only from the two handlers, since the try block returns on both paths that do not
    // throw.
    return false;
}

} // namespace korva
