/*
 * Computes what a tontine card and calendar display, as ready-made French texts and flags.
 * carteCycle takes the round in progress from an EtatTontine and derives the other lines from it,
 * with delai, membresAJour and progression supplying the parts; without such a round it stops at a
 * closing title. premierCycle covers the case where a cycle is to be started, and calendrier walks
 * through all the rounds. Nothing is stored between calls, and today's date is passed in rather
 * than read from the clock.
 */
#include "tontines/accueil_tontine.h"
#include "base/extrait.h"

#include "engine/credits.h"

namespace tontine {

namespace {

QString deuxAccueil(double x)
{
    return credits::fmtd(credits::sansResidu(x), 2);
}

QString dateAccueil(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

} // namespace

// daysTo counts from today, so the sign tells the side: 10 March seen from 8 March gives 2, "dans
// 2 jours"; 5 March gives -3, "en retard de 3 jours".
QString delai(const QDate &date, const QDate &aujourdhui)
{
    // Calendar days: a daylight-saving change never shortens "dans 2 jours".
    const qint64 d = aujourdhui.daysTo(date);
    if (d == 0)
        return QStringLiteral("aujourd'hui");
    if (d == 1)
        return QStringLiteral("demain");
    if (d > 1)
        return QStringLiteral("dans ") + QString::number(d) + QStringLiteral(" jours");
    if (d == -1)
        return QStringLiteral("depuis hier");
    return QStringLiteral("en retard de ") + QString::number(-d) + QStringLiteral(" jours");
}

// A remainder no larger than kZero counts as paid, so a trace left by the arithmetic does not hold
// a member back.
int membresAJour(const EtatTontine &etat, const TourTontine &tour)
{
    int n = 0;
    for (const QString &m : etat.membres())
        if (etat.reste(tour, m) <= kZero)
            ++n;
    return n;
}

double progression(const EtatTontine &etat, const TourTontine &tour)
{
    const double attendu = etat.attenduParTour();
    // Written this way the test also catches NaN, and no division by zero follows. With 200
    // expected, 150 collected gives 0.75 and 250 is held at 1.
    if (!(attendu > 0))
        return 0;
    return std::clamp(tour.collecte() / attendu, 0.0, 1.0);
}

CarteCycle carteCycle(const EtatTontine &etat, const QHash<QString, QString> &noms, int actifs, const QDate &aujourdhui)
{
    CarteCycle c;
    // The hub's card: the cycle's and the members' names as a list shows them.
    c.nom = extrait::pourListe(json::valeurTexte(etat.tontine, "nom"));
    c.suspendue = json::valeurTexte(etat.tontine, "statut") == QLatin1String("suspendue");
    const TourTontine *t = etat.enCours();
    // Without a round in progress only the name, the suspended flag and the closing title are
    // filled; the other fields keep their defaults, so a caller must look at termine first.
    if (!t) {
        c.termine = true;
        c.titreTermine = c.nom + QStringLiteral(" : tous les tours sont versés");
        return c;
    }
    if (c.nom.isEmpty())
        c.nom = QStringLiteral("Cycle");
    const QDate prevue = etat.datePrevue(t->numero);
    c.ligneTour = QStringLiteral("Tour ") + QString::number(t->numero) + QStringLiteral(" sur ")
        + QString::number(etat.tours.size()) + QStringLiteral(" · ") + dateAccueil(prevue) + QStringLiteral(" (")
        + delai(prevue, aujourdhui) + QLatin1Char(')');
    // A round due today is not late yet, and the red ends as soon as a beneficiary is designated,
    // even if the payout is still to come.
    c.tourRouge = prevue < aujourdhui && !t->beneficiaireId;
    const QString devise = etat.devise();
    // The name carries "prévu" as long as the round itself has no designated beneficiary; with
    // nobody to announce, the mode of ordering is given in place of a name.
    if (const std::optional<QString> b = etat.prochainBeneficiaire())
        c.ligneBeneficiaire = QStringLiteral("Bénéficiaire")
            + (t->beneficiaireId ? QString() : QStringLiteral(" prévu")) + QStringLiteral(" : ")
            + extrait::pourListe(noms.value(*b));
    else
        c.ligneBeneficiaire = QStringLiteral("Bénéficiaire : à désigner (")
            + libelle(libellesModeOrdre(), json::valeurTexte(etat.tontine, "mode_ordre")) + QLatin1Char(')');
    c.progression = progression(etat, *t);
    c.ligneArgent = QStringLiteral("Collecté ") + deuxAccueil(t->collecte()) + QStringLiteral(" sur ")
        + deuxAccueil(etat.attenduParTour()) + QLatin1Char(' ') + devise + QStringLiteral(" · ")
        + QString::number(membresAJour(etat, *t)) + QStringLiteral(" sur ") + QString::number(etat.membres().size())
        + QStringLiteral(" ont cotisé");
    if (t->beneficiaireId && t->aVerser() > kZero)
        c.ligneArgent += QStringLiteral(" · à verser ") + deuxAccueil(t->aVerser()) + QLatin1Char(' ') + devise;
    const QStringList risques = etat.risques();
    if (!risques.isEmpty()) {
        QStringList n;
        for (const QString &r : risques)
            n << extrait::pourListe(noms.value(r, r));
        c.ligneRisques = QStringLiteral("À surveiller : ") + n.join(QStringLiteral(", "))
            + (n.size() > 1 ? QStringLiteral(" (déjà servis, pas encore cotisé)")
                            : QStringLiteral(" (déjà servi, pas encore cotisé)"));
    }
    if (etat.membres().size() < actifs)
        c.ligneAbsents = QString::number(actifs - etat.membres().size())
            + QStringLiteral(" membre(s) du groupe ne participent pas à ce cycle.");
    // The label follows the round's progress: first designate, then pay out while more than kZero
    // remains to be paid, then simply open it.
    c.bouton = !t->beneficiaireId ? QStringLiteral("Cotisations et désignation")
        : t->aVerser() > kZero    ? QStringLiteral("Cotisations et versement")
                                  : QStringLiteral("Ouvrir le tour");
    return c;
}

// cycles counts those already held, so 2 gives "Lancer le cycle 3" and a line about the 2 earlier
// ones. Without peutCreer there is the note and no button text; with it, the button has its text
// but stays inactive below 2 members.
EtapesCycle premierCycle(int actifs, int cycles, bool peutCreer, bool droitMembres)
{
    EtapesCycle e;
    e.titre =
        cycles == 0 ? QStringLiteral("Organiser la tontine") : QStringLiteral("Cycle terminé : lancer le suivant");
    e.sousTitreMembres = QString::number(actifs) + QStringLiteral(" membre(s) inscrit(s) · il en faut au moins 2");
    e.membresFaits = actifs >= 2;
    e.ajouter = droitMembres;
    e.creer = peutCreer;
    if (peutCreer) {
        e.bouton = cycles == 0 ? QStringLiteral("Créer le premier cycle")
                               : QStringLiteral("Lancer le cycle ") + QString::number(cycles + 1);
        e.boutonActif = actifs >= 2;
    } else {
        e.note = QStringLiteral("Le président ou le trésorier crée le cycle.");
    }
    if (cycles > 0)
        e.precedents = QStringLiteral("Voir les ") + QString::number(cycles) + QStringLiteral(" cycle(s) précédent(s)");
    return e;
}

QString titreCalendrier(const EtatTontine &etat)
{
    return QStringLiteral("Calendrier · ") + json::valeurTexte(etat.tontine, "nom");
}

QString sousTitreCalendrier(const EtatTontine &etat)
{
    return libelle(libellesFrequence(), json::valeurTexte(etat.tontine, "frequence")) + QStringLiteral(" · ")
        + libelle(libellesModeOrdre(), json::valeurTexte(etat.tontine, "mode_ordre"));
}

QList<LigneCalendrier> calendrier(const EtatTontine &etat, const QHash<QString, QString> &noms)
{
    QList<LigneCalendrier> r;
    const TourTontine *courant = etat.enCours();
    const QString mode = json::valeurTexte(etat.tontine, "mode_ordre");
    // Only these two modes fix the order ahead; in the others a future round has no name until it
    // is designated.
    const bool ordonne = mode == QLatin1String("fixe") || mode == QLatin1String("negocie");
    const QStringList participants = etat.participants();
    const QString devise = etat.devise();
    for (const TourTontine &t : etat.tours) {
        LigneCalendrier l;
        l.numero = t.numero;
        std::optional<QString> b = t.beneficiaireId;
        // A designation takes precedence over the order. Rounds count from 1 and the list from 0,
        // so round 3 goes to participants.at(2); the range test matters because at() requires a
        // valid index.
        if (!b && ordonne && t.numero >= 1 && t.numero <= participants.size())
            b = participants.at(t.numero - 1);
        l.titre = dateAccueil(etat.datePrevue(t.numero)) + QStringLiteral(" · ")
            + (b ? noms.value(*b) : QStringLiteral("bénéficiaire à désigner"));
        if (t.verse) {
            l.etat = LigneCalendrier::Verse;
            l.sousTitre = QStringLiteral("Versé : ") + deuxAccueil(t.montantVerse) + QLatin1Char(' ') + devise;
        } else if (courant && courant->numero == t.numero) {
            l.etat = LigneCalendrier::Courant;
            l.sousTitre = QStringLiteral("Tour en cours · collecté ") + deuxAccueil(t.collecte())
                + QStringLiteral(" sur ") + deuxAccueil(etat.montant() * participants.size()) + QLatin1Char(' ')
                + devise;
        } else {
            l.sousTitre = QStringLiteral("À venir");
        }
        r << l;
    }
    return r;
}

// A suspended cycle is kept, since only terminee excludes one.
Json cyclesEnCours(const Json &cycles)
{
    Json r = Json::array();
    if (cycles.is_array())
        for (const Json &c : cycles)
            if (json::valeurTexte(c, "statut") != QLatin1String("terminee"))
                r.push_back(c);
    return r;
}

} // namespace tontine
