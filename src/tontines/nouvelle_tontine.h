#pragma once
// What the new-cycle form decides, as plain values: its fields and the
// participants' hands (one entry per hand, in tour order), the copy of a
// previous cycle's settings, the prefill of a launched cycle, the checks
// before creating, and the parameters of the two server calls.

#include "base/json.h"

#include <QDate>
#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tontine {

// A member takes at most this many hands.
inline constexpr int kMainsMax = 5;

struct FormulaireTontine
{
    QString nom, montant, penalite, frais, retard, cloture;
    QString devise;
    // The decimals of the currencies offered; 2 for one not listed.
    QHash<QString, int> decimalesDevises;
    QString frequence = QStringLiteral("mensuelle");
    QString modeOrdre = QStringLiteral("fixe");
    // One entry per hand, in tour order.
    QStringList participants;
    QDate dateDebut;
    bool prerempli = false;

    int mains(const QString &membreId) const;
    int membresDistincts() const;
    // The 1-based positions of the member's hands.
    QList<int> positions(const QString &membreId) const;
    // Ticking appends one hand at the end; unticking removes them all.
    void cocher(const QString &membreId, bool oui);
    // One hand more at the end (while under kMainsMax), or the last one less.
    void plus(const QString &membreId);
    void moins(const QString &membreId);
    // "Tour(s) n° 1, 4" for the fixed and negotiated orders, "2 mains" ("1 main")
    // otherwise; empty without a hand.
    QString sousTitre(const QString &membreId) const;
    // "Participants : 2 membres, 4 mains (donc 4 tours)".
    QString resume() const;
};

// The form as it opens: the proposed name, and the settings of the previous
// cycle when there is one (never its start date, which stays today).
FormulaireTontine formulaireInitial(const Json &org, const std::optional<QString> &nomPropose,
    const std::optional<Json> &precedent, const QDate &aujourdhui);
// Whether the person changed the form since it opened (its fields, choices,
// date or participants): leaving then loses it. The currencies' decimals,
// loaded by the page, do not count.
bool saisieFaite(const FormulaireTontine &depart, const FormulaireTontine &f);
// The organisation's active members (actif not false), in the bundle's order.
Json membresActifs(const Json &membres);
// Fills the participants once, for a cycle launched from the home card with
// nobody chosen yet: the previous cycle's entries of members still active,
// else every active member once.
void preremplir(FormulaireTontine &f, bool suivant, const std::optional<Json> &precedent, const Json &actifs);
// The help line of an order mode.
QString aideMode(const QString &mode);
// An amount field's reading ("montant", "penalite", "frais"): why its text
// is not an amount of the cycle's currency, naming the field, or empty (the
// penalty and the fee may be left empty). Letters, a negative or an
// ambiguous "5.000" are never read as 0 or as 5.
QString lectureMontant(const FormulaireTontine &f, const QString &champ, const QString &texte);
// The first check that fails, in order, or none.
std::optional<QString> verifierFormulaire(const FormulaireTontine &f);
Json parametresCreation(const QString &orgId, const FormulaireTontine &f);
// The id of the created cycle in the server's answer (text, or a map's id).
QString idCree(const Json &reponse);
// The parameters of parametrer_tontine when it must follow (an id came back,
// and a fee above 0 or a rule text), else none.
std::optional<Json> parametresParametrage(const QString &cycleId, const FormulaireTontine &f);

inline const QString kNoticeParametrage = QStringLiteral(
    "Tontine créée. Les frais et règles n'ont pas été enregistrés (script SQL v0.22 ?) : refais-le dans « Gérer le cycle ».");

} // namespace tontine
