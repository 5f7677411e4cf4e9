#pragma once
// Qt Test's QTRY_* macros without a bound of their own wait up to a minute
// for their condition instead of five seconds: on a small loaded machine a
// page's load or a sync run can take many seconds where an idle one takes
// milliseconds. The wait still ends as soon as the condition holds.

#include <QtTest>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE

#define NUVRA_ATTENTE_MS 60000
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, NUVRA_ATTENTE_MS)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, NUVRA_ATTENTE_MS)
