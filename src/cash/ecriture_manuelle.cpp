/*
 * Turns the lines typed for a manual accounting entry into a journal row, and an existing row into
 * its reversal. A template supplies the starting lines; the totals are then recomputed from the
 * typed texts at each call, and serve the totals text, the balancing line and the final check.
 * Once that check passes, the row is built from the same lines. Amounts are added and compared as
 * whole minor units and become decimal numbers only in the row. The last functions work on stored
 * rows: they sort those of a currency, find the reversed ones and build a reversal.
 */
#include "cash/ecriture_manuelle.h"

#include "base/bornes_textes.h"
#include "base/montant.h"
#include "cash/comptabilite_vue.h"
#include "engine/credits.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ecriture_manuelle {

namespace {

// Minor units in one unit: 100 for 2 decimals, 1 for none.
double dix(int decimales)
{
    return std::pow(10.0, decimales);
}

// Minor units as the decimal number of the row: written with the
// currency's decimals and read back.
double enUnites(qint64 x, int decimales)
{
    // 12345 at 2 decimals passes through the text "123.45" and comes back as the double nearest to
    // it, without a trace of the division.
    return QString::number(double(x) / dix(decimales), 'f', std::max(0, decimales)).toDouble();
}

// A number of a row's line (absent or not a number: 0), kept as it is.
Json montantDe(const Json &ligne, const char *cle)
{
    const Json *v = json::trouver(ligne, cle);
    if (!v || !v->is_number())
        return 0;
    return *v;
}

} // namespace

// A lenient reading: what is unreadable, infinite or negative counts as 0 instead of raising an
// error. 12.5 at 2 decimals gives 1250. The check uses it to tell which lines carry an amount,
// after totaux() has refused the bad ones.
qint64 _u(const QString &montant, int decimales)
{
    const std::optional<double> n = credits::lireNombre(montant);
    if (!n || !std::isfinite(*n) || *n < 0)
        return 0;
    return qint64(std::llround(*n * dix(decimales)));
}

// Stops at the first line that cannot be read or added and names it in erreur. The sums then cover
// only the lines before it, so test erreur before using them.
Totaux totaux(const QList<_LigneSaisie> &lignes, int decimales)
{
    Totaux t;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const _LigneSaisie &l = lignes[i];
        // A blank amount is no error, but its line still counts in the numbering: the number given
        // in a message is the position in the form.
        if (l.montant.trimmed().isEmpty())
            continue;
        const QString ligne = QStringLiteral("Ligne ") + QString::number(i + 1) + QStringLiteral(" — ");
        const Montant::Saisie s = Montant::saisir(l.montant, QString(), decimales);
        if (!s.montant) {
            t.erreur = ligne + s.raison;
            return t;
        }
        // One reference picks the side, and it is only written once the sum is known to fit.
        qint64 &total = l.debit ? t.debit : t.credit;
        const std::optional<qint64> r = Montant::somme(total, s.montant->unites());
        if (!r) {
            t.erreur = ligne + Montant::texteTotalTropGrand(QString(), decimales);
            return t;
        }
        total = *r;
    }
    return t;
}

// Gives the sum alone, without the error: after a refused line it is the part added so far. The
// same holds for totalC().
qint64 totalD(const QList<_LigneSaisie> &lignes, int decimales)
{
    return totaux(lignes, decimales).debit;
}

qint64 totalC(const QList<_LigneSaisie> &lignes, int decimales)
{
    return totaux(lignes, decimales).credit;
}

// The first text of each is the key that aide() and lignesModele() compare; ligneEquilibre() also
// knows "ouverture". A key added here without a branch there gets no help text and two blank
// lines.
const QList<Modele> &modeles()
{
    static const QList<Modele> m = {
        {QStringLiteral("libre"), QStringLiteral("Libre"), QString()},
        {QStringLiteral("ouverture"), QStringLiteral("Soldes d'ouverture"),
            QStringLiteral("Soldes d'ouverture (situation avant Nuvra)")},
        {QStringLiteral("distribution"), QStringLiteral("Répartition du bénéfice"),
            QStringLiteral("Répartition du bénéfice aux membres")},
        {QStringLiteral("frais_banque"), QStringLiteral("Frais bancaires"), QStringLiteral("Frais bancaires")},
    };
    return m;
}

QString aide(const QString &cle)
{
    if (cle == u"ouverture")
        return QStringLiteral(
            "Ce que le groupe avait le jour où il a commencé Nuvra : argent en caisse, en banque, crédits encore dus, "
            "épargne des membres… Laisse vide ce qui ne s'applique pas. La différence va au « report à nouveau ». "
            "Date : la veille du début avec Nuvra.");
    if (cle == u"distribution")
        return QStringLiteral(
            "Bénéfice des périodes précédentes versé aux membres. Si le bénéfice est ajouté à leur épargne, remplace "
            "la caisse par le compte d'épargne.");
    return {};
}

// Accounts come from the plan by role, so the templates follow the numbers of that plan. Amounts
// start empty, and lines left so are ignored by the totals and by the saved row.
QList<_LigneSaisie> lignesModele(const QString &cle, const PlanComptable &plan)
{
    const auto l = [&plan](PlanComptable::Role r, bool debit) {
        return _LigneSaisie{plan.compte(r), QString(), debit};
    };
    using R = PlanComptable::Role;
    // What the group owns is on the debit side, what it owes or has set aside on the credit side,
    // with the carried-forward account last.
    if (cle == u"ouverture")
        return {l(R::Caisse, true), l(R::Banque, true), l(R::Mobile, true), l(R::Credits, true), l(R::Epargne, false),
            l(R::Solidarite, false), l(R::Capital, false), l(R::Report, false)};
    if (cle == u"distribution")
        return {l(R::Report, true), l(R::Caisse, false)};
    if (cle == u"frais_banque")
        return {l(R::Depenses, true), l(R::Banque, false)};
    // Reached by "libre" and by any unknown key: one blank debit and one blank credit.
    return {_LigneSaisie{QString(), QString(), true}, _LigneSaisie{QString(), QString(), false}};
}

_LigneSaisie nouvelleLigne(const QList<_LigneSaisie> &lignes, int decimales)
{
    const Totaux t = totaux(lignes, decimales);
    // The new line goes to the lighter side: with debit 500 and credit 300 it is a credit. Equal
    // totals, as in an empty form, give a debit.
    return _LigneSaisie{QString(), QString(), t.debit <= t.credit};
}

std::optional<_LigneSaisie> ligneEquilibre(
    const QList<_LigneSaisie> &lignes, int decimales, const QString &modele, const PlanComptable &plan)
{
    const Totaux t = totaux(lignes, decimales);
    // No line is offered on an error, since the partial totals would give a false gap.
    if (t.erreur || t.debit == t.credit)
        return std::nullopt;
    const qint64 d = t.debit;
    const qint64 c = t.credit;
    const qint64 ecart = d > c ? d - c : c - d;
    QString montant = compta_vue::mt(ecart, decimales);
    // The amount goes back into a field that is read again, so the plain, no-break and narrow
    // no-break spaces of a displayed figure are taken out.
    montant.remove(u' ');
    montant.remove(QChar(0x00A0));
    montant.remove(QChar(0x202F));
    // Debit 1000 and credit 750 give a credit line of 250. Only the opening template knows where
    // the gap belongs; elsewhere the account is left for the user to fill in.
    return _LigneSaisie{modele == u"ouverture" ? plan.compte(PlanComptable::Report) : QString(), montant, c > d};
}

QString texteTotaux(const QList<_LigneSaisie> &lignes, int decimales)
{
    // An error replaces the whole text, as the sums would be incomplete.
    const Totaux totals = totaux(lignes, decimales);
    if (totals.erreur)
        return *totals.erreur;
    const qint64 d = totals.debit;
    const qint64 c = totals.credit;
    QString t = QStringLiteral("Débit ") + compta_vue::mt(d, decimales) + QStringLiteral(" · Crédit ")
        + compta_vue::mt(c, decimales);
    if (d == c)
        return t + QStringLiteral(" · équilibrée");
    return t + QStringLiteral(" · écart ") + compta_vue::mt(d > c ? d - c : c - d, decimales);
}

QString noteTresorerie(const QList<_LigneSaisie> &lignes, const PlanComptable &plan)
{
    const QString comptes[] = {
        plan.compte(PlanComptable::Caisse), plan.compte(PlanComptable::Banque), plan.compte(PlanComptable::Mobile)};
    for (const _LigneSaisie &l : lignes) {
        const QString n = numeroCompte(l.compte);
        for (const QString &c : comptes)
            if (!n.isEmpty() && !c.isEmpty() && n.startsWith(c))
                return QStringLiteral(
                    "Les pages de caisse suivent les mouvements, pas les écritures manuelles : cette écriture "
                    "change la caisse ou la banque de la comptabilité, mais ni le solde des caisses, ni le "
                    "contrôle de caisse, ni l'argent attendu de la clôture. Les deux montreront cet écart ; pour "
                    "une sortie ou une entrée d'argent réelle, enregistre plutôt une dépense ou un mouvement de "
                    "caisse.");
    }
    return {};
}

QString numeroCompte(const QString &compte)
{
    // "571 · Caisse" gives "571"; without a dot the whole trimmed text is taken as the number.
    const QString t = compte.trimmed();
    const qsizetype point = t.indexOf(u'·');
    return point < 0 ? t : t.left(point).trimmed();
}

// Returns the first problem only, none when the entry can be saved. ligneEcriture() relies on this
// having passed.
std::optional<QString> erreurSaisie(const QString &libelle, const QList<_LigneSaisie> &lignes, int decimales)
{
    if (libelle.trimmed().size() < 2)
        return QStringLiteral("Indique le libellé de l'écriture.");
    // Every line with text counts or is refused by its number: none is left
    // out of the totals and the saved entry unseen. A line whose amount does
    // not read is said first, as its line says it: counted out, it would
    // make a false "two lines" sentence.
    const Totaux t = totaux(lignes, decimales);
    if (t.erreur)
        return t.erreur;
    QList<_LigneSaisie> gardees;
    // Lines at zero are dropped here, so their account is never checked, and they do not count
    // towards the two required.
    for (const _LigneSaisie &l : lignes)
        if (_u(l.montant, decimales) > 0)
            gardees << l;
    if (gardees.size() < 2)
        return QStringLiteral("Il faut au moins deux lignes avec un montant.");
    for (const _LigneSaisie &l : gardees)
        if (!comptabilite::numeroCompteValide(numeroCompte(l.compte)))
            return QStringLiteral("Compte « ") + l.compte + QStringLiteral(" » : numéro de 2 à 10 chiffres.");
    const qint64 d = t.debit;
    const qint64 c = t.credit;
    // Whole minor units make this test exact, with no rounding tolerance.
    if (d != c)
        return QStringLiteral("Écriture déséquilibrée : débit ") + compta_vue::mt(d, decimales)
            + QStringLiteral(" ≠ crédit ") + compta_vue::mt(c, decimales) + u'.';
    return std::nullopt;
}

// Does not check the balance or the account numbers, which is the work of erreurSaisie(); lines
// without a positive amount are left out.
Json ligneEcriture(const QString &id, const QString &org, const QDate &date, const QString &devise, int decimales,
    const QString &libelle, const QString &piece, const QList<_LigneSaisie> &lignes)
{
    Json r = Json::object();
    r["id"] = u8(id);
    r["organisation_id"] = u8(org);
    r["date_ecriture"] = u8(credits::jour(date));
    r["devise_code"] = u8(devise);
    // The form's fields are bounded as their columns are: the texts go as
    // typed, the contract's check refusing what a form would not bound.
    r["libelle"] = u8(libelle.trimmed());
    // The key is absent when nothing was typed.
    if (const QString p = piece.trimmed(); !p.isEmpty())
        r["piece"] = u8(p);
    Json l = Json::array();
    for (const _LigneSaisie &x : lignes) {
        const std::optional<Montant> lu = Montant::lire(x.montant, QString(), decimales);
        const qint64 m = lu ? lu->unites() : 0;
        if (m <= 0)
            continue;
        Json ligne = Json::object();
        ligne["compte"] = u8(numeroCompte(x.compte));
        // Both sides are always written, the unused one as 0, so a line's shape does not depend on
        // its side.
        if (x.debit) {
            ligne["debit"] = enUnites(m, decimales);
            ligne["credit"] = 0;
        } else {
            ligne["debit"] = 0;
            ligne["credit"] = enUnites(m, decimales);
        }
        l.push_back(std::move(ligne));
    }
    r["lignes"] = std::move(l);
    return r;
}

QList<Json> ecrituresDevise(const Json &ecr, const QString &devise)
{
    QList<Json> r;
    if (!ecr.is_array())
        return r;
    for (const Json &e : ecr)
        if (json::valeurTexte(e, "devise_code") == devise)
            r << e;
    // An entry not sent yet has no cree_le: it comes first within its day.
    const auto cle = [](const Json &e) {
        const QString cree = json::valeurTexte(e, "cree_le");
        // The day leads the key, so cree_le only decides within one day. U+FFFF sorts after
        // ordinary text, which puts an unsent entry first in the descending order.
        return json::valeurTexte(e, "date_ecriture") + (cree.isEmpty() ? QString(QChar(0xFFFF)) : cree);
    };
    // Stable, so entries with equal keys, such as two unsent ones of the same day, keep their
    // order in ecr.
    std::stable_sort(r.begin(), r.end(), [&cle](const Json &a, const Json &b) { return cle(a) > cle(b); });
    return r;
}

// The ids of the entries that another one reverses, read from the link contrePassation() writes.
// An id named twice is held once.
QSet<QString> contrePassees(const Json &ecr)
{
    QSet<QString> r;
    if (!ecr.is_array())
        return r;
    for (const Json &e : ecr)
        if (const QString id = json::valeurTexte(e, "contre_passe"); !id.isEmpty())
            r.insert(id);
    return r;
}

namespace {
// The first n characters (code points) of t, a character never cut in two:
// the reversal's label adds its prefix to a label its column already
// bounded, and is kept within the same bound.
QString premiersCaracteres(const QString &t, int n)
{
    qsizetype fin = 0;
    // A surrogate pair advances two units but counts as one character; a lone surrogate advances
    // one.
    for (int compte = 0; fin < t.size() && compte < n; ++compte)
        fin += t[fin].isHighSurrogate() && fin + 1 < t.size() && t[fin + 1].isLowSurrogate() ? 2 : 1;
    return t.left(fin);
}
} // namespace

// Cancels an entry by a new one with the sides exchanged, at the date given and not the
// original's. A balanced entry gives a balanced reversal.
Json contrePassation(const QString &id, const QString &org, const Json &ecriture, const QDate &date)
{
    Json r = Json::object();
    r["id"] = u8(id);
    r["organisation_id"] = u8(org);
    r["date_ecriture"] = u8(credits::jour(date));
    r["devise_code"] = u8(json::valeurTexte(ecriture, "devise_code"));
    r["libelle"] = u8(premiersCaracteres(QStringLiteral("Contre-passation · ") + json::valeurTexte(ecriture, "libelle"),
        bornes_textes::borneDe("libelle").value_or(bornes_textes::kBorneTexte)));
    if (const QString p = json::valeurTexte(ecriture, "piece"); !p.isEmpty())
        r["piece"] = u8(p);
    Json l = Json::array();
    // An entry without a list of lines gives an empty list, not an error.
    if (const Json *lignes = json::trouver(ecriture, "lignes"); lignes && lignes->is_array())
        for (const Json &x : *lignes) {
            Json ligne = Json::object();
            ligne["compte"] = u8(json::valeurTexte(x, "compte"));
            // A line with debit 500 and credit 0 becomes debit 0 and credit 500. The stored
            // numbers are copied without conversion, so no rounding can separate the two entries.
            ligne["debit"] = montantDe(x, "credit");
            ligne["credit"] = montantDe(x, "debit");
            l.push_back(std::move(ligne));
        }
    r["lignes"] = std::move(l);
    r["contre_passe"] = u8(json::valeurTexte(ecriture, "id"));
    return r;
}

} // namespace ecriture_manuelle
