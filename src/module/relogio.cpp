#include "relogio.h"

namespace korva::module {

qint64 instanteEmMs(const QDateTime& dataHora)
{
    const QDate d = dataHora.date();
    const QTime t = dataHora.time();
    return d.toJulianDay() * 86400000LL + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

bool relogiosConferem(const QDateTime& servidor, const QDateTime& local)
{
    const qint64 s = instanteEmMs(servidor);
    const qint64 l = instanteEmMs(local);
    // The server's reading minus the tolerance must not lie after the local
    // one, nor the server's reading plus the tolerance before it.
    return !(s - kToleranciaRelogioMs > l || s + kToleranciaRelogioMs < l);
}

} // namespace korva::module
