#pragma once
// NUVRA_TEST_MAIN(Classe): like QTEST_MAIN, for test sources that include a
// header of the namespace main (core/main.h, core/ui/messages.h…). The
// build gives such a source (one without QTEST_*MAIN or its own main) the
// entry point of tests/support/lanceur/lanceur.cpp.

#include <QtTest>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define NUVRA_TEST_APP QApplication
#else
#include <QGuiApplication>
#define NUVRA_TEST_APP QGuiApplication
#endif

#define NUVRA_TEST_MAIN(Classe)                                                                     \
    int nuvraTests(int argc, char **argv)                                                          \
    {                                                                                              \
        NUVRA_TEST_APP app(argc, argv);                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        Classe t;                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
