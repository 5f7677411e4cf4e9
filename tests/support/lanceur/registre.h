#pragma once
// The test sources of a folder are compiled together, as one translation
// unit, into one program: the headers and templates they share are compiled
// once instead of once per source. One unit rather than several, so that two
// sources defining one name fail to compile instead of silently sharing one
// definition at link time.
// Each source keeps its QTEST_*MAIN or NUVRA_TEST_MAIN line: here they make
// an entry of the program's table instead of main(). The program runs the
// entry named by its first argument (the source's name, as ctest passes it),
// with the rest of the arguments given to Qt Test; each ctest entry is still
// its own process.

#include "support/delais.h"
#include "support/lanceur/inscription.h"
#include "support/principal.h"

#include <QtTest>

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    static int nuvraEntree_##TestObject(int argc, char *argv[])                                                        \
    {                                                                                                                  \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        NUVRA_SURVEILLER_PEINTRES                                                                                      \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    static const nuvra_tests::Inscription nuvraInscription_##TestObject(__FILE__, &nuvraEntree_##TestObject);
