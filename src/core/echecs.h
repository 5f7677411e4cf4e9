#pragma once
// Wrong codes typed in a row, and the moment of the last one: the PIN lock
// and the organisations' protection codes hold tries back for a while after
// a number of them. Both keep their series in the device's store, so that
// quitting and starting the application again gives no fresh tries.

#include <QString>
#include <QtGlobal>

struct SerieEchecs
{
    int echecs = 0; // wrong codes in a row (never more than the limit)
    qint64 dernier = 0; // the last one, in ms since 1970 (UTC); 0 without one
    friend bool operator==(const SerieEchecs &, const SerieEchecs &) = default;
};

// After limite wrong codes in a row, tries wait secondes from the last one.
struct RegleEchecs
{
    int limite;
    int secondes;
};

namespace echecs {

// The milliseconds still to wait at maintenant (ms since 1970), 0 when a
// try may go on. A clock set back before the last wrong code ends the wait:
// it never lasts longer than the rule's seconds.
qint64 attente(const SerieEchecs &s, RegleEchecs r, qint64 maintenant);
// The series after a wrong code at maintenant: one more in a row; once the
// limit was reached, the first of a new series when the wait is over, else
// the wait starts again from this one.
SerieEchecs apresEchec(const SerieEchecs &s, RegleEchecs r, qint64 maintenant);

// The stored form, "<count> <ms>", and back. A damaged value reads as no
// series (anyone able to change the store can as well remove the value).
QString enTexte(const SerieEchecs &s);
SerieEchecs depuisTexte(const QString &texte);

} // namespace echecs
