/*
 * Describes a loan schedule editor as plain values and applies the editor's gestures to the
 * settings behind it. vue() has the lines made again inside the ReglageEch it receives, then reads
 * them to fill the choices, the table, the summary and the error. The other functions that write
 * to the settings are of two kinds: a change of setting clears `modifie`, while an edit of a line
 * rewrites r.lignes and either raises `modifie` or stores the typed totals. A change reaches the
 * screen only through the next vue(), and a line index means a position in r.lignes as it stands
 * at that moment. Amounts are whole minor units until they become text.
 */
#include "credits/editeur_echeancier_modele.h"

#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"
#include "engine/echeancier_credit.h"

namespace editeur_ech {

namespace {

using echeancier_credit::Libelles;

// Keeps the order of the table. If `garder` rejects the current code, the result has no chosen
// entry.
QList<Choix> choix(const Libelles &table, const QString &courant, const std::function<bool(const QString &)> &garder)
{
    QList<Choix> r;
    for (const auto &[code, libelle] : table)
        if (garder(code))
            r.append({code, libelle, code == courant});
    return r;
}

// The fee that the first line must carry. Fees withheld when the loan is handed over give 0 here,
// otherwise the debtor would be charged for them a second time through the lines.
qint64 fraisPremiere(const ReglageEch &r)
{
    return r.fraisQuand == u"premiere" ? r.frais : 0;
}

} // namespace

const QStringList &colonnes()
{
    static const QStringList c{QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Capital"),
        QStringLiteral("Intérêt"), QStringLiteral("Frais"), QStringLiteral("À payer"),
        QStringLiteral("Capital restant")};
    return c;
}

QString montant(qint64 unites, int decimales)
{
    return echeancier_credit::_f(unites, decimales);
}

QString m(const Hote &h, qint64 unites)
{
    return montant(unites, h.decimales) + u' ' + h.devise;
}

// The day after the grant: for a grant on 3 March the first day offered is 4 March.
QDate premierJour(const Hote &h)
{
    return h.octroi.addDays(1);
}
QDate dernierJour()
{
    return QDate(2100, 1, 1);
}

VueEditeur vue(ReglageEch &r, const Hote &h)
{
    // This must come first and it writes to `r`: the table, the sums and the checks below all read
    // the lines it leaves there.
    r.generer(h.capital, h.decimales, h.interetTotal, h.tauxPeriode);
    VueEditeur v;
    v.modes = choix(echeancier_credit::modes(), r.mode, [&h](const QString &c) {
        return (c != u"classique" || h.classiquePermis) && (c != u"interets_seuls" || h.interetsSeuls);
    });
    // A classic loan stops here with only the modes filled. Its lines are not checked, so `erreur`
    // stays empty.
    if (r.mode == u"classique") {
        v.classique = true;
        return v;
    }
    // The same 1 to 360 as the clamp in choisirNombre(); change both together.
    v.nombre = {QStringLiteral("Nombre d'échéances"), r.n, 1, 360};
    v.frequences = choix(echeancier_credit::frequences(), r.frequence, [](const QString &) { return true; });
    v.premiere = QStringLiteral("Première échéance : ")
        + (r.premiere.isValid() ? echeancier_credit::_fr(r.premiere) : QStringLiteral("—"));
    const bool degressif = r.mode == u"degressif" || r.mode == u"degressif_marque";
    const bool montants = r.mode == u"montants";
    const bool personnalise = r.mode == u"personnalise";
    // Declining modes impose their method, so a sentence replaces the choices. With typed totals,
    // "manuel" is left out because the interest is worked out from each total.
    if (degressif)
        v.interetsTexte = QStringLiteral("Calculés sur le capital restant dû : ils baissent à chaque échéance.");
    else
        v.methodes = choix(echeancier_credit::methodes(), r.methode,
            [montants](const QString &c) { return !(montants && c == u"manuel"); });
    // At least one line must remain to repay the capital: 12 lines allow a deferral of up to 11,
    // and a single line allows 0, which disables both buttons.
    if (degressif || r.mode == u"constant")
        v.differe = Compteur{QStringLiteral("Différé (échéances sans capital)"), r.differe, 0, std::max(r.n - 1, 0)};
    if (h.avecFrais) {
        v.libelleFrais = QStringLiteral("Frais de dossier (") + h.devise + QStringLiteral(", facultatif)");
        // When the fees are paid is asked only once there is a fee to place.
        if (r.frais > 0)
            v.fraisQuand = {{QStringLiteral("decaissement"), QStringLiteral("Retenus à la remise"),
                                r.fraisQuand == u"decaissement"},
                {QStringLiteral("premiere"), QStringLiteral("Payés avec la 1re échéance"),
                    r.fraisQuand == u"premiere"}};
    }
    if (r.modifie || montants)
        v.recalculer = montants ? QStringLiteral("Proposition de départ") : QStringLiteral("Recalculer");
    if (personnalise)
        v.aide = QStringLiteral("Touche un montant pour le changer ; touche une date pour la déplacer.");
    else if (montants)
        v.aide = QStringLiteral(
            "Touche un montant « À payer » pour le changer (ex. 300, 250, 200…) : NUVRA calcule le capital "
            "et l'intérêt de chaque échéance.");

    // One balance per line, in the same order, so that restants[i] belongs to r.lignes[i].
    const QList<qint64> restants = echeancier_credit::capitalRestantApres(r.lignes, h.capital);
    const bool manuel = r.methode == u"manuel";
    qint64 capitaux = 0, interets = 0, fraisLignes = 0;
    for (qsizetype i = 0; i < r.lignes.size(); ++i) {
        const LigneEch &l = r.lignes[i];
        capitaux += l.capital;
        interets += l.interet;
        fraisLignes += l.frais;
        const qint64 reste = restants[i];
        // The cells must follow the order of colonnes(). What can be edited depends on the
        // settings: capital and the spreading gesture in "personnalise", interest with the method
        // "manuel", the total in "montants", and the date in all of them. A negative balance, when
        // the capitals add up to more than the loan, takes the loss colour.
        v.tableau.append({
            Cellule{QString::number(l.n)},
            Cellule{echeancier_credit::_fr(l.date), Teinte::normale, false, Geste::date},
            Cellule{montant(l.capital, h.decimales), personnalise ? Teinte::action : Teinte::normale, personnalise,
                personnalise ? Geste::capital : Geste::aucun},
            Cellule{montant(l.interet, h.decimales), manuel ? Teinte::action : Teinte::normale, false,
                manuel ? Geste::interet : Geste::aucun},
            Cellule{l.frais == 0 ? QString() : montant(l.frais, h.decimales)},
            Cellule{montant(l.capital + l.interet + l.frais, h.decimales), montants ? Teinte::action : Teinte::normale,
                true, montants ? Geste::total : Geste::aucun},
            Cellule{montant(reste, h.decimales), reste < 0 ? Teinte::perte : Teinte::grise, false,
                personnalise ? Geste::repartir : Geste::aucun},
        });
    }
    // With a single line there is nothing after it to spread over, and repartirApres() would
    // return false.
    if (personnalise && r.lignes.size() >= 2)
        v.aideAppuiLong =
            QStringLiteral("Appui long sur « capital restant » : répartir le reste à parts égales sur les "
                           "échéances suivantes.");

    // Withheld fees are on no line, so they are added to the fees shown but not to the total to
    // repay. With a capital of 1000, interest of 100 and 20 withheld, the summary shows fees of
    // 20, a total of 1100 and a net amount of 980.
    const bool retenus = r.fraisQuand == u"decaissement";
    const qint64 frais = fraisLignes + (retenus ? r.frais : 0);
    QString premiereLigne =
        QStringLiteral("Capital : ") + m(h, capitaux) + QStringLiteral(" · intérêts : ") + m(h, interets);
    if (frais > 0)
        premiereLigne += QStringLiteral(" · frais : ") + m(h, frais);
    v.sommaire.append({premiereLigne});
    v.sommaire.append({QStringLiteral("Total à rembourser : ") + m(h, capitaux + interets + fraisLignes),
        Teinte::action, LigneSommaire::total});
    if (retenus && r.frais > 0)
        v.sommaire.append({QStringLiteral("Montant net remis : ") + m(h, h.capital - r.frais)
            + QStringLiteral(" (frais retenus à la remise)")});
    if (!r.lignes.isEmpty())
        v.sommaire.append({QStringLiteral("Dernière échéance : ") + echeancier_credit::_fr(r.lignes.last().date)});
    if (h.interetTotal)
        v.sommaire.append(
            {QStringLiteral("Intérêt total fixé par le taux pour toute la durée : ") + m(h, *h.interetTotal)});
    // Comparing a line with the one before it needs at least two lines.
    if ((degressif || montants) && r.lignes.size() >= 2) {
        if (const std::optional<int> n = echeancier_credit::premiereHausse(r.lignes))
            v.sommaire.append(
                {QStringLiteral("Attention : l'échéance %1 est plus élevée que la précédente (pas dégressif).").arg(*n),
                    Teinte::perte});
        else
            v.sommaire.append(
                {QStringLiteral("✓ Dégressif : chaque échéance est plus petite que la précédente."), Teinte::action});
    }
    // The typed totals are compared only while there is one for each line, since they can be left
    // over from another count. The last line absorbs the difference: if 200 was typed and its
    // capital and interest come to 230, the warning gives 230 instead of 200. Fees are left out
    // because the typed totals do not hold them.
    if (montants && r.totaux && r.totaux->size() == r.lignes.size() && !r.lignes.isEmpty()) {
        const LigneEch &derniere = r.lignes.last();
        const qint64 paye = derniere.capital + derniere.interet;
        if (paye != r.totaux->last())
            v.sommaire.append(
                {QStringLiteral("Les montants saisis ne tombent pas juste : la dernière échéance devient ") + m(h, paye)
                        + QStringLiteral(" (au lieu de ") + m(h, r.totaux->last())
                        + QStringLiteral(") pour solder capital et intérêts."),
                    Teinte::perte});
    }
    v.sommaire.append({QStringLiteral("Les intérêts ne sont jamais ajoutés au capital (pas d'intérêts composés)."),
        Teinte::grise, LigneSommaire::petit});
    // The message goes along with a complete view, so the person can still see and correct the
    // lines it is about.
    if (const std::optional<QString> e = echeancier_credit::verifierLignes(r.lignes, h.capital, h.octroi, h.decimales))
        v.erreur = *e;
    return v;
}

void changer(ReglageEch &r)
{
    r.modifie = false;
}

void choisirMode(ReglageEch &r, const QString &mode)
{
    // The mode is set before the method is adjusted. Declining and typed-total modes force
    // "degressif"; interest-only replaces "degressif" with "fixe" but keeps another method, and
    // the remaining modes leave the method as it was.
    r.mode = mode;
    if (mode == u"degressif" || mode == u"degressif_marque" || mode == u"montants")
        r.methode = QStringLiteral("degressif");
    else if (mode == u"interets_seuls" && r.methode == u"degressif")
        r.methode = QStringLiteral("fixe");
    changer(r);
}

void choisirNombre(ReglageEch &r, int n)
{
    n = std::clamp(n, 1, 360);
    r.n = n;
    // A shorter schedule pulls the deferral down with it: going from 12 lines to 6 with a deferral
    // of 8 leaves 5.
    if (r.differe >= n)
        r.differe = std::max(n - 1, 0);
    changer(r);
}

void choisirFrequence(ReglageEch &r, const QString &frequence)
{
    r.frequence = frequence;
    changer(r);
}

void choisirPremiere(ReglageEch &r, const QDate &jour)
{
    // An invalid day keeps the previous date, yet the hand edits are still dropped below.
    if (jour.isValid())
        r.premiere = jour;
    changer(r);
}

void choisirMethode(ReglageEch &r, const QString &methode)
{
    r.methode = methode;
    changer(r);
}

void choisirDiffere(ReglageEch &r, int differe)
{
    r.differe = std::clamp(differe, 0, std::max(r.n - 1, 0));
    changer(r);
}

void choisirFraisQuand(ReglageEch &r, const QString &quand)
{
    r.fraisQuand = quand;
    changer(r);
}

namespace {
// The fees' one reading: lectureFrais says its refusal, fraisDe takes its
// amount.
Montant::Champ champFrais(const QString &texte, int decimales)
{
    return Montant::lireChamp(texte, QString(), decimales, QString(), true);
}
} // namespace

QString lectureFrais(const QString &texte, int decimales)
{
    return nombres::refusNomme(QStringLiteral("Frais de dossier"), champFrais(texte, decimales).refus);
}

qint64 fraisDe(const QString &texte, int decimales)
{
    return champFrais(texte, decimales).unites();
}

void saisirFrais(ReglageEch &r, const QString &texte, int decimales)
{
    r.frais = fraisDe(texte, decimales);
    changer(r);
}

void recalculer(ReglageEch &r)
{
    // Typed totals are forgotten here and not in changer(), so the other changes of setting leave
    // them stored.
    r.totaux.reset();
    changer(r);
}

QString texteFrais(const ReglageEch &r, int decimales)
{
    // No fee opens an empty field rather than a zero to erase.
    return r.frais >= 1 ? montant(r.frais, decimales) : QString();
}

QString texteSaisie(qint64 unites, int decimales)
{
    QString t = montant(unites, decimales);
    // Plain, no-break and narrow no-break spaces can all separate groups of digits, so each is
    // removed before the text is offered for editing.
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    return t;
}

// Shares the capital still to repay after line `i` equally among the lines that follow. Lines up
// to `i` keep their capital, and the interest is then computed again for the whole schedule.
bool repartirApres(ReglageEch &r, const Hote &h, int i)
{
    if (i < 0 || i >= r.lignes.size())
        return false;
    // The number of lines after `i`; 0 on the last line, which would otherwise mean a division by
    // zero below.
    const qsizetype k = r.lignes.size() - 1 - i;
    if (k <= 0)
        return false;
    qint64 s = 0;
    for (int j = 0; j <= i; ++j)
        s += r.lignes[j].capital;
    // If the first lines already repay more than the loan, the following ones get 0 rather than a
    // negative capital.
    const qint64 reste = std::max<qint64>(0, h.capital - s);
    const qint64 q = reste / k;
    QList<LigneEch> lignes = r.lignes;
    // The last line takes what the division leaves, so the sum stays exact. With 700 left over 3
    // lines, q is 233 and the last one gets 700 - 2 × 233 = 234.
    for (qsizetype j = i + 1; j < lignes.size(); ++j)
        lignes[j].capital = j + 1 == lignes.size() ? reste - (k - 1) * q : q;
    r.lignes = echeancier_credit::recalculerInterets(lignes, h.capital, r.methode, h.interetTotal, h.tauxPeriode);
    // Marks the lines as edited by hand, so that the next vue() keeps them instead of making them
    // from the settings.
    r.modifie = true;
    return true;
}

Montant::Champ lireChiffre(const QString &texte, const Hote &h)
{
    return Montant::lireChamp(texte, h.devise, h.decimales, QStringLiteral("Indique le montant."), true);
}

QString titreChiffre(Chiffre c, int numero)
{
    switch (c) {
    case Chiffre::capital: return QStringLiteral("Capital de l'échéance %1").arg(numero);
    case Chiffre::interet: return QStringLiteral("Intérêt de l'échéance %1").arg(numero);
    case Chiffre::total: break;
    }
    return QStringLiteral("Montant à payer · échéance %1").arg(numero);
}

QString libelleChiffre(Chiffre c, const Hote &h)
{
    return (c == Chiffre::total ? QStringLiteral("Capital + intérêt (") : QStringLiteral("Montant (")) + h.devise
        + u')';
}

QString texteChiffre(const ReglageEch &r, const Hote &h, int i, Chiffre c)
{
    if (i < 0 || i >= r.lignes.size())
        return {};
    const LigneEch &l = r.lignes[i];
    // The total leaves out the fees, as saisirChiffre() does when it stores it. A line with 100 of
    // capital, 10 of interest and 5 of fees shows 115 in the table but opens its dialog with 110.
    const qint64 u = c == Chiffre::capital ? l.capital : c == Chiffre::interet ? l.interet : l.capital + l.interet;
    return texteSaisie(u, h.decimales);
}

QString noteChiffre(Chiffre c)
{
    if (c != Chiffre::total)
        return {};
    return QStringLiteral(
        "NUVRA sépare lui-même le capital et l'intérêt. La dernière échéance s'ajuste pour solder le crédit.");
}

// A total is stored and all the lines are split again from the totals; a capital or an interest is
// written into the line itself and raises `modifie`. A bad index or a negative amount returns
// false with nothing changed.
bool saisirChiffre(ReglageEch &r, const Hote &h, int i, Chiffre c, qint64 unites)
{
    if (i < 0 || i >= r.lignes.size() || unites < 0)
        return false;
    if (c == Chiffre::total) {
        QList<qint64> totaux;
        // Starts from the totals already typed when they match the lines in number, otherwise from
        // what each line pays now, so that the lines not touched keep their amount.
        if (r.totaux && r.totaux->size() == r.lignes.size())
            totaux = *r.totaux;
        else
            for (const LigneEch &l : r.lignes)
                totaux.append(l.capital + l.interet);
        totaux[i] = unites;
        r.totaux = totaux;
        // The dates come from the current lines, so days moved by hand survive the new split.
        QList<QDate> jours;
        for (const LigneEch &l : r.lignes)
            jours.append(l.date);
        // The totals change, not the hand-edit flag: the next drawing makes
        // the lines again from them.
        r.lignes = echeancier_credit::repartirMontants(
            h.capital, jours, fraisPremiere(r), h.interetTotal, r.methode, totaux, h.tauxPeriode);
        return true;
    }
    QList<LigneEch> lignes = r.lignes;
    if (c == Chiffre::interet) {
        lignes[i].interet = unites;
    } else {
        // A new capital changes what remains due on later lines, so the interest is computed
        // again. The interest branch above skips this, which would overwrite the typed figure.
        lignes[i].capital = unites;
        lignes = echeancier_credit::recalculerInterets(lignes, h.capital, r.methode, h.interetTotal, h.tauxPeriode);
    }
    r.lignes = lignes;
    r.modifie = true;
    return true;
}

bool saisirMontant(ReglageEch &r, const Hote &h, int i, bool interet, const QString &texte)
{
    const Montant::Champ lu = lireChiffre(texte, h);
    // The edit runs only when the text was accepted and holds an amount; the order of the tests
    // protects the access to `montant`.
    return lu.ok() && lu.montant
        && saisirChiffre(r, h, i, interet ? Chiffre::interet : Chiffre::capital, lu.montant->unites());
}

bool saisirTotal(ReglageEch &r, const Hote &h, int i, const QString &texte)
{
    const Montant::Champ lu = lireChiffre(texte, h);
    return lu.ok() && lu.montant && saisirChiffre(r, h, i, Chiffre::total, lu.montant->unites());
}

bool choisirDate(ReglageEch &r, int i, const QDate &jour)
{
    if (i < 0 || i >= r.lignes.size() || !jour.isValid())
        return false;
    // Only the date moves: the amounts stay and the lines are not sorted again here.
    r.lignes[i].date = jour;
    r.modifie = true;
    return true;
}

} // namespace editeur_ech
