// korva-report: headless commands of the raw-material report module.
#include "command.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

void printUsage(QTextStream& s)
{
    s << "uso: korva-report COMANDO [opções]\n\ncomandos:\n";
    for (const auto& [name, command] : korva::cli::commands())
        s << "  " << command.usage << "\n      " << command.summary << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korva-report"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const auto& all = korva::cli::commands();
    const auto it = all.find(name);
    if (it == all.end()) {
        err << "korva-report: comando desconhecido: " << name << " (veja korva-report --help)\n";
        return 2;
    }
    try {
        const int status = it->second.run(args, out);
        out.flush();
        return status;
    } catch (const korva::cli::UsageError& e) {
        out.flush();
        err << "korva-report " << name << ": " << e.message() << " (uso: korva-report " << it->second.usage << ")\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << "korva-report " << name << ": " << QString::fromUtf8(e.what()).simplified() << "\n";
        return 1;
    }
}
