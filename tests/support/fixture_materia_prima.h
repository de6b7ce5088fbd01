#pragma once

#include <support/suite_fixture.h>

#include <QStringList>

namespace korva::test {

// A handful of cattle purchase orders and raw-material receptions whose
// report figures were worked out by hand (see the comments in the .cpp and
// the expectations in test_materia_prima_dados.cpp). Period: March 2026.
QStringList fixtureMateriaPrima();

// A suite on each backend holding that fixture.
class MateriaPrimaSuiteTest : public SuiteTest {
protected:
    QStringList suiteSeed() const override { return fixtureMateriaPrima(); }
};

} // namespace korva::test
