/*
 * Carries the form that creates a cycle from its start values to the arguments sent to the server.
 * formulaireInitial fills the fields, from a preceding cycle if there is one, and preremplir then
 * adds the participants. The participants list is the state the form's methods share: one entry
 * per hand, in order. verifierFormulaire must accept the form before parametresCreation, since a
 * figure that does not read becomes 0 there; the id idCree takes from the answer then goes to
 * parametresParametrage.
 */
#include "tontines/nouvelle_tontine.h"

#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "tontines/tontine.h"

#include <QSet>

#include <tuple>

namespace tontine {

namespace {

// Guards the codes copied from a preceding cycle: when the table does not hold one,
// formulaireInitial keeps the form's default.
bool connu(const Table &table, const QString &code)
{
    return std::any_of(table.begin(), table.end(), [&](const auto &p) { return p.first == code; });
}

const QString kCotisationVide = QStringLiteral("Indique la cotisation par tour.");

// A figure of the form once verifierFormulaire took it: 0 when left empty.
double lu(const FormulaireTontine &f, const QString &texte)
{
    // A currency without an entry counts 2 decimals. lectureMontant uses the same fallback, so a
    // text is read here by the decimals it was checked with.
    const Montant::Champ c =
        Montant::lireChamp(texte, f.devise, f.decimalesDevises.value(f.devise, 2), QString(), true);
    return c.montant ? c.montant->valeur() : 0;
}

QString texteRegle(const Json &regles, const char *cle)
{
    const Json *v = json::trouver(regles, cle);
    if (!v || v->is_null())
        return {};
    return json::valeurTexte(regles, cle);
}

} // namespace

// Hands are the repeats of an id in the list: in [A, B, A], A has 2 hands, membresDistincts gives
// 2, and positions gives 1 and 3 for A.
int FormulaireTontine::mains(const QString &membreId) const
{
    return int(participants.count(membreId));
}

int FormulaireTontine::membresDistincts() const
{
    return int(QSet<QString>(participants.begin(), participants.end()).size());
}

QList<int> FormulaireTontine::positions(const QString &membreId) const
{
    QList<int> r;
    for (int i = 0; i < participants.size(); ++i)
        if (participants[i] == membreId)
            r << i + 1;
    return r;
}

// Ticking a member who already has hands adds none, so a repeated tick is harmless; unticking
// drops all the member's hands at once.
void FormulaireTontine::cocher(const QString &membreId, bool oui)
{
    if (oui) {
        if (mains(membreId) == 0)
            participants << membreId;
    } else {
        participants.removeAll(membreId);
    }
}

// At kMainsMax the call does nothing. It also gives a first hand to a member who has none.
void FormulaireTontine::plus(const QString &membreId)
{
    if (mains(membreId) < kMainsMax)
        participants << membreId;
}

// Takes the last hand, so the member's earlier positions hold: [A, B, A] becomes [A, B]. Removing
// the first one would move B from 1 to 2's predecessor and change the order chosen.
void FormulaireTontine::moins(const QString &membreId)
{
    const qsizetype i = participants.lastIndexOf(membreId);
    if (i >= 0)
        participants.removeAt(i);
}

// Positions are shown only in the two modes where the order of touch decides the tours; the other
// modes show the number of hands.
QString FormulaireTontine::sousTitre(const QString &membreId) const
{
    const int n = mains(membreId);
    if (n == 0)
        return {};
    if (modeOrdre == QLatin1String("fixe") || modeOrdre == QLatin1String("negocie")) {
        QStringList p;
        for (int i : positions(membreId))
            p << QString::number(i);
        return QStringLiteral("Tour(s) n° ") + p.join(QStringLiteral(", "));
    }
    return QString::number(n) + (n > 1 ? QStringLiteral(" mains") : QStringLiteral(" main"));
}

QString FormulaireTontine::resume() const
{
    const QString n = QString::number(participants.size());
    return QStringLiteral("Participants : ") + QString::number(membresDistincts()) + QStringLiteral(" membres, ") + n
        + QStringLiteral(" mains (donc ") + n + QStringLiteral(" tours)");
}

namespace {
// The tuple holds references into the form, not copies, so it must not outlive it. prerempli and
// decimalesDevises are left out and never count as typed input, but participants are in: a
// starting copy taken before preremplir added members differs from the form afterwards.
auto champsSaisis(const FormulaireTontine &f)
{
    return std::tie(f.nom, f.montant, f.penalite, f.frais, f.retard, f.cloture, f.devise, f.frequence, f.modeOrdre,
        f.participants, f.dateDebut);
}
} // namespace

bool saisieFaite(const FormulaireTontine &depart, const FormulaireTontine &f)
{
    return champsSaisis(depart) != champsSaisis(f);
}

// The currency is settled in three steps: the organisation's, CDF when that is empty, then the
// preceding cycle's if it has one. The name comes from nomPropose alone, and the participants are
// left to preremplir.
FormulaireTontine formulaireInitial(const Json &org, const std::optional<QString> &nomPropose,
    const std::optional<Json> &precedent, const QDate &aujourdhui)
{
    FormulaireTontine f;
    f.dateDebut = aujourdhui;
    f.devise = json::valeurTexte(org, "devise_reference");
    if (f.devise.isEmpty())
        f.devise = QStringLiteral("CDF");
    if (nomPropose)
        f.nom = *nomPropose;
    if (!precedent || !precedent->is_object())
        return f;
    const Json &p = *precedent;
    f.montant = credits::fmtd(regles::_d(json::champ(p, "montant")), 2);
    if (const QString d = json::valeurTexte(p, "devise_code"); !d.isEmpty())
        f.devise = d;
    if (const QString q = json::valeurTexte(p, "frequence"); connu(libellesFrequence(), q))
        f.frequence = q;
    if (const QString m = json::valeurTexte(p, "mode_ordre"); connu(libellesModeOrdre(), m))
        f.modeOrdre = m;
    // Zero stays an empty field for the penalty and the fee, while the contribution above is
    // written whatever its value.
    if (const double pen = regles::_d(json::champ(p, "penalite_retard")); pen > 0)
        f.penalite = credits::fmtd(pen, 2);
    if (const double fr = regles::_d(json::champ(p, "frais")); fr > 0)
        f.frais = credits::fmtd(fr, 2);
    const Json regles = json::carte(p, "regles");
    f.retard = texteRegle(regles, "retard");
    f.cloture = texteRegle(regles, "cloture");
    return f;
}

// Same test as candidatsRemplacement: only a boolean false in actif removes a member. The result
// is an array even for unusable input.
Json membresActifs(const Json &membres)
{
    Json r = Json::array();
    if (!membres.is_array())
        return r;
    for (const Json &m : membres) {
        if (!m.is_object())
            continue;
        const Json *actif = json::trouver(m, "actif");
        if (!(actif && actif->is_boolean() && !actif->get<bool>()))
            r.push_back(m);
    }
    return r;
}

// Works once per form. The flag is set before the other exits, so a later call cannot bring back
// members the user has removed; it also means the call must wait until actifs is loaded, as an
// empty list uses up the single run.
void preremplir(FormulaireTontine &f, bool suivant, const std::optional<Json> &precedent, const Json &actifs)
{
    if (f.prerempli)
        return;
    f.prerempli = true;
    if (!suivant || !f.participants.isEmpty())
        return;
    QSet<QString> ids;
    QStringList ordre;
    if (actifs.is_array())
        for (const Json &m : actifs) {
            const QString id = json::valeurTexte(m, "id");
            ids.insert(id);
            ordre << id;
        }
    QStringList liste;
    // Keeps the preceding order and its repeated hands, dropping those no longer active: [A, B, A]
    // with B inactive gives [A, A].
    if (precedent && precedent->is_object())
        if (const Json *p = json::trouver(*precedent, "participants"); p && p->is_array())
            for (const Json &e : *p) {
                const QString id = json::enTexte(e);
                if (ids.contains(id))
                    liste << id;
            }
    // With nobody left from the preceding cycle, each active member gets one hand, in the order of
    // the list.
    if (liste.isEmpty())
        liste = ordre;
    f.participants << liste;
}

// The auction text is the fallback, so any code other than the four tested gets it too.
QString aideMode(const QString &mode)
{
    if (mode == QLatin1String("fixe"))
        return QStringLiteral("Les participants reçoivent dans l'ordre où tu les touches ci-dessous.");
    if (mode == QLatin1String("negocie"))
        return QStringLiteral(
            "Les membres se mettent d'accord sur l'ordre (touche-les dans cet ordre) ; il pourra changer "
            "d'un commun accord pour les tours à venir.");
    if (mode == QLatin1String("priorite"))
        return QStringLiteral("À chaque tour, l'assemblée vote qui est prioritaire (maladie, urgence…) ; la décision "
                              "adoptée est liée au tour.");
    if (mode == QLatin1String("tirage"))
        return QStringLiteral(
            "À chaque tour, le serveur tire au sort parmi ceux qui n'ont pas encore reçu. Personne ne "
            "peut truquer le tirage.");
    return QStringLiteral(
        "À chaque tour, celui qui propose la plus forte enchère reçoit la cagnotte moins son enchère ; "
        "l'enchère reste au groupe.");
}

// Gives an empty text when the figure is accepted, which verifierFormulaire relies on. Refusals of
// size go out unchanged, because putting the field's name before them would name the amount twice.
QString lectureMontant(const FormulaireTontine &f, const QString &champ, const QString &texte)
{
    const int decimales = f.decimalesDevises.value(f.devise, 2);
    const bool cotisation = champ == u"montant";
    const Montant::Champ c =
        Montant::lireChamp(texte, f.devise, decimales, cotisation ? kCotisationVide : QString(), true);
    // Too large or too fine says "Montant…" itself.
    if (!c.ok() && Montant::refusDeTaille(Montant::saisir(texte, f.devise, decimales).refus))
        return c.refus;
    // "0" reads as a valid amount, so the contribution needs this test of its own; a penalty or a
    // fee of 0 passes.
    if (cotisation && c.ok() && !c.montant->estPositif())
        return kCotisationVide;
    const QString libelle = cotisation ? QStringLiteral("Cotisation par tour")
        : champ == u"penalite"         ? QStringLiteral("Pénalité de retard")
                                       : QStringLiteral("Frais");
    return nombres::refusNomme(libelle, c.refus, kCotisationVide);
}

// The first refusal wins, in the order name, figures, members. Spaces around the name do not
// count, and neither do extra hands: one member with 3 hands is still refused.
std::optional<QString> verifierFormulaire(const FormulaireTontine &f)
{
    if (f.nom.trimmed().size() < 2)
        return QStringLiteral("Donne un nom à la tontine.");
    // The cycle keeps its figures as decimals, but what is typed must still
    // be an amount of the currency: never rounded, never cut to fit.
    for (const auto &[champ, texte] : {std::pair{QStringLiteral("montant"), &f.montant},
             std::pair{QStringLiteral("penalite"), &f.penalite}, std::pair{QStringLiteral("frais"), &f.frais}})
        if (const QString r = lectureMontant(f, champ, *texte); !r.isEmpty())
            return r;
    if (f.membresDistincts() < 2)
        return QStringLiteral("Choisis au moins 2 membres.");
    return std::nullopt;
}

// Participants go out one per hand in the form's order, so duplicates are meant. The penalty is
// sent even when empty, as 0; the fee and the rules travel apart, through parametresParametrage.
Json parametresCreation(const QString &orgId, const FormulaireTontine &f)
{
    Json p = Json::object();
    p["p_org"] = u8(orgId);
    p["p_nom"] = u8(f.nom.trimmed());
    p["p_montant"] = lu(f, f.montant);
    p["p_devise"] = u8(f.devise);
    p["p_frequence"] = u8(f.frequence);
    p["p_mode"] = u8(f.modeOrdre);
    Json participants = Json::array();
    for (const QString &m : f.participants)
        participants.push_back(u8(m));
    p["p_participants"] = std::move(participants);
    p["p_date_debut"] = u8(credits::jour(f.dateDebut));
    p["p_penalite"] = lu(f, f.penalite);
    return p;
}

// Accepts the id as a bare string or as the id of an object. Any other answer gives an empty id,
// for which parametresParametrage returns nothing.
QString idCree(const Json &reponse)
{
    if (reponse.is_string())
        return json::enTexte(reponse);
    if (reponse.is_object())
        return json::valeurTexte(reponse, "id");
    return {};
}

// Returns nothing when there is nothing to set: no id, or a fee of 0 with both rules blank. One
// filled rule is enough to send everything, so a lone late-payment rule goes out with p_frais 0
// and an empty cloture.
std::optional<Json> parametresParametrage(const QString &cycleId, const FormulaireTontine &f)
{
    const double frais = lu(f, f.frais);
    if (cycleId.isEmpty() || !(frais > 0 || !f.retard.trimmed().isEmpty() || !f.cloture.trimmed().isEmpty()))
        return std::nullopt;
    Json p = Json::object();
    p["p_tontine"] = u8(cycleId);
    p["p_frais"] = frais;
    p["p_regles"] = Json{{"retard", u8(f.retard.trimmed())}, {"cloture", u8(f.cloture.trimmed())}};
    return p;
}

} // namespace tontine
