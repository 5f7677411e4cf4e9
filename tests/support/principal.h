#pragma once
// NUVRA_TEST_MAIN(Classe): like QTEST_MAIN, for test sources that include a
// header of the namespace appli (core/main.h, pages/messages.h…), which
// cannot share a unit with a function main(): the source's entry goes into
// the table of its program (see lanceur/registre.h).

#include "support/lanceur/inscription.h"
#include "support/peintres.h"

#include <QtTest>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define NUVRA_TEST_APP QApplication
// A widget test fails on a warning of the painter (support/peintres.h).
#define NUVRA_SURVEILLER_PEINTRES nuvra_tests::surveillerPeintres();
#else
#include <QGuiApplication>
#define NUVRA_TEST_APP QGuiApplication
#define NUVRA_SURVEILLER_PEINTRES
#endif

#define NUVRA_TEST_MAIN(Classe)                                                                                        \
    static int nuvraEntree_##Classe(int argc, char **argv)                                                             \
    {                                                                                                                  \
        NUVRA_TEST_APP app(argc, argv);                                                                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        NUVRA_SURVEILLER_PEINTRES                                                                                      \
        Classe t;                                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&t, argc, argv);                                                                           \
    }                                                                                                                  \
    static const nuvra_tests::Inscription nuvraInscription_##Classe(__FILE__, &nuvraEntree_##Classe);
