/*
 * Turns the state of a running cycle into what its management card offers and sends: who may still
 * be replaced or withdrawn, how the order of hands may move, the start values of the rules dialog,
 * the arguments of each procedure and the lines of the history. The functions share no state and
 * work on the values passed in; the server is read only through evenementsCycle, at the end. A fee
 * must pass lectureFrais before parametresRegles, which sends 0 for a text it cannot read.
 */
#include "tontines/gestion_cycle.h"

#include "core/horsligne.h"
#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "platform/db.h"
#include "tontines/actions.h"

#include <functional>

namespace tontine {

// Compares hands with designated tours member by member; a member missing from the designated map
// counts 0. With 2 hands and 1 designated tour a member stays (2 - 1 = 1), with 2 designated it
// drops out.
QStringList libres(const EtatTontine &etat)
{
    const QHash<QString, int> designes = toursDesignes(etat);
    QStringList r;
    for (const QString &m : etat.membres())
        if (etat.mains(m) - designes.value(m) > 0)
            r << m;
    return r;
}

// Only an actif that is a boolean false excludes a member: a missing, null or non-boolean actif
// counts as active. Anything but an array gives an empty list.
QList<QPair<QString, QString>> candidatsRemplacement(const Json &membres, const QString &remplace)
{
    QList<QPair<QString, QString>> r;
    if (!membres.is_array())
        return r;
    for (const Json &m : membres) {
        if (!m.is_object())
            continue;
        const Json *actif = json::trouver(m, "actif");
        const QString id = json::valeurTexte(m, "id");
        if ((actif && actif->is_boolean() && !actif->get<bool>()) || id == remplace)
            continue;
        r << qMakePair(id, json::valeurTexte(m, "numero") + QStringLiteral(". ") + json::valeurTexte(m, "nom_complet"));
    }
    return r;
}

// Positions are 1-based and the list 0-based, so position 4 swaps indexes 3 and 2. With fixes = 2,
// position 3 does not move up, as that would push a hand into locked position 2.
void OrdreCycle::monter(int position)
{
    if (peutMonter(position))
        entrees.swapItemsAt(position - 1, position - 2);
}

void OrdreCycle::descendre(int position)
{
    if (peutDescendre(position))
        entrees.swapItemsAt(position - 1, position);
}

// Only the number of designated tours is kept, and OrdreCycle locks that many leading positions: 3
// designated tours lock positions 1 to 3, wherever they stand in etat.tours.
OrdreCycle ordreDe(const EtatTontine &etat)
{
    OrdreCycle o;
    o.entrees = etat.participants();
    for (const TourTontine &t : etat.tours)
        if (t.beneficiaireId)
            ++o.fixes;
    return o;
}

bool ordreModifiable(const QString &mode)
{
    return mode == QLatin1String("fixe") || mode == QLatin1String("negocie");
}

ReglesCycle reglesDe(const Json &cycle)
{
    ReglesCycle r;
    // A fee of zero or less leaves the field empty, which parametresRegles turns back into 0.
    if (const double f = regles::_d(json::champ(cycle, "frais")); f > 0)
        r.frais = credits::fmtd(f, 2);
    const Json rg = json::carte(cycle, "regles");
    const auto texte = [&rg](
                           const char *cle) { return json::estNul(rg, cle) ? QString() : json::valeurTexte(rg, cle); };
    r.retard = texte("retard");
    r.defaillance = texte("defaillance");
    r.cloture = texte("cloture");
    return r;
}

// Reads with 2 decimals whatever the currency, as parametresRegles does; the two must keep the
// same number.
QString lectureFrais(const QString &texte, const QString &devise)
{
    return nombres::refusNomme(QStringLiteral("Frais"), Montant::lireChamp(texte, devise, 2, QString(), true).refus);
}

// The three rules are sent each time, trimmed, so a field holding only spaces goes out as an empty
// text.
Json parametresRegles(const QString &cycleId, const ReglesCycle &r)
{
    // Empty: no fee. A text that does not read never comes here (lectureFrais).
    const Montant::Champ frais = Montant::lireChamp(r.frais, QString(), 2, QString(), true);
    return Json{{"p_tontine", u8(cycleId)}, {"p_frais", frais.montant ? frais.montant->valeur() : 0.0},
        {"p_regles",
            {{"retard", u8(r.retard.trimmed())}, {"defaillance", u8(r.defaillance.trimmed())},
                {"cloture", u8(r.cloture.trimmed())}}}};
}

// The array carries the order itself and one entry per hand, so repeated ids must stay.
Json parametresOrdre(const QString &cycleId, const QStringList &entrees, const QString &motif)
{
    Json l = Json::array();
    for (const QString &e : entrees)
        l.push_back(u8(e));
    return Json{{"p_tontine", u8(cycleId)}, {"p_participants", l}, {"p_motif", u8(motif)}};
}

Json parametresRemplacement(const QString &cycleId, const QString &ancien, const QString &nouveau, const QString &motif)
{
    return Json{
        {"p_tontine", u8(cycleId)}, {"p_ancien", u8(ancien)}, {"p_nouveau", u8(nouveau)}, {"p_motif", u8(motif)}};
}

Json parametresRetrait(const QString &cycleId, const QString &membre, const QString &motif)
{
    return Json{{"p_tontine", u8(cycleId)}, {"p_membre", u8(membre)}, {"p_motif", u8(motif)}};
}

Json parametresDefaillance(const QString &cycleId, const QString &membre, const QString &motif)
{
    return Json{
        {"p_tontine", u8(cycleId)}, {"p_type", "defaillance"}, {"p_membre", u8(membre)}, {"p_motif", u8(motif)}};
}

QString libelleEvenement(const QString &type)
{
    static const QHash<QString, QString> t = {{QStringLiteral("remplacement"), QStringLiteral("Remplacement")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait exceptionnel")},
        {QStringLiteral("defaillance"), QStringLiteral("Défaillance")},
        {QStringLiteral("ordre"), QStringLiteral("Changement d'ordre")},
        {QStringLiteral("parametres"), QStringLiteral("Paramètres")}, {QStringLiteral("note"), QStringLiteral("Note")}};
    return t.value(type, type);
}

LigneHistorique ligneHistorique(const Json &e, const QHash<QString, QString> &noms)
{
    LigneHistorique l;
    l.titre = libelleEvenement(json::valeurTexte(e, "type"));
    // The two ids are tested apart: with both set, a replacement reads "Remplacement · 3. A → 7.
    // B" when noms holds such labels; an event without a member keeps the bare type.
    if (!json::estNul(e, "membre_id"))
        l.titre += QStringLiteral(" · ") + noms.value(json::valeurTexte(e, "membre_id"));
    if (!json::estNul(e, "remplacant_id"))
        l.titre += QStringLiteral(" → ") + noms.value(json::valeurTexte(e, "remplacant_id"));
    l.sousTitre = credits::dateFr(json::valeurTexte(e, "le")) + QStringLiteral(" · ") + json::valeurTexte(e, "motif");
    return l;
}

namespace {

// The id is taken by value because a coroutine keeps its parameters across the wait; a reference
// could outlive the caller's string.
QCoro::Task<Json> lireEvenements(QString cycleId)
{
    const Requete requete = appli::db()
                                .table(QStringLiteral("tontine_evenements"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("tontine_id"), u8(cycleId))
                                .order(QStringLiteral("le"), false);
    // Named before the wait (a wait that throws must not destroy the
    // request's temporaries twice).
    auto tache = requete.executer();
    co_return co_await std::move(tache);
}

} // namespace

QCoro::Task<Json> evenementsCycle(QString cycleId)
{
    // A plain lambda, not itself a coroutine: it hands its captured id to lireEvenements, which
    // keeps its own copy, so the task does not depend on the closure staying alive.
    std::function<QCoro::Task<Json>()> lecture = [cycleId]() { return lireEvenements(cycleId); };
    auto t = Local::net<Json>(std::move(lecture), 20);
    const Json r = co_await std::move(t);
    co_return Local::liste(r);
}

} // namespace tontine
