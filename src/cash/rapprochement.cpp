/*
 * Computes a mobile-money or bank box's figures from the movements on the device, and words the
 * rows and sentences around its statement. calculer makes one pass over the movements, dating each
 * with jourDe and converting its amount with aDeuxDecimales. lireReleve turns the typed statement
 * into the number that parametres packs for the backend, and messageEnregistre words the answer.
 * That sentence and historiqueSansEcart share ecartVisible, so both call a gap nil at the same
 * threshold. Only lireHistorique queries the server; the rest works from its arguments and keeps
 * no state.
 */
#include "cash/rapprochement.h"

#include "base/montant.h"
#include "base/nombres.h"
#include "cash/journal.h"
#include "cash/paiements.h"
#include "engine/credits.h"
#include "platform/db.h"

#include <QDateTime>

#include <cmath>

namespace rapprochement {

namespace {

// The day of a movement's date text; aujourdhui when it cannot be read (as
// the payment capture reads it).
QDate jourDe(Valeur ligne, const QDate &aujourdhui)
{
    const QString t = json::texte(ligne, "date_mouvement");
    // The first ten characters give the day as written, with no time zone conversion:
    // "2024-03-05T23:30:00Z" stays 5 March. The full date-time reading below serves only when that
    // prefix fails.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid()) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        d = dt.isValid() ? dt.date() : QDate();
    }
    return d.isValid() ? d : aujourdhui;
}

Montant aDeuxDecimales(double valeur, const QString &devise)
{
    // An amount that cannot be converted counts as zero, so one bad row does not stop the totals.
    return Montant::depuisValeur(valeur, devise, 2).value_or(Montant::zero(devise, 2));
}

QString deux(double valeur)
{
    return credits::fmtd(valeur, 2);
}

} // namespace

Json comptes(const Json &caisses)
{
    Json r = Json::array();
    if (!caisses.is_array())
        return r;
    for (const Json &c : caisses) {
        const QString type = json::valeurTexte(c, "type");
        if (type == u"mobile_money" || type == u"banque")
            r.push_back(c);
    }
    return r;
}

Chiffres calculer(Lignes mv, const Json &caisse, QDate du, QDate au, QDate aujourdhui)
{
    const QString devise = json::valeurTexte(caisse, "devise_code");
    const std::string id = json::valeurTexte(caisse, "id").toStdString();
    Chiffres c{Montant::zero(devise, 2), Montant::zero(devise, 2), Montant::zero(devise, 2), 0, {}};
    // Without an id the figures stay at zero; otherwise rows whose caisse_id is an empty string
    // would match.
    if (id.empty())
        return c;
    std::vector<Valeur> periode;
    for (const Valeur l : mv) {
        const Valeur cid = json::trouver(l, "caisse_id");
        if (!cid.is_string() || cid.vue() != id)
            continue;
        const QString type = json::texte(l, "type");
        // Neutral types touch neither the balance nor the count, and are not listed.
        if (credits::estNeutre(type))
            continue;
        const QDate jour = jourDe(l, aujourdhui);
        // Skips rather than stops: rows come in recording order, so an earlier day may still
        // follow.
        if (jour > au)
            continue;
        const Montant m = aDeuxDecimales(json::nombre(l, "montant"), devise);
        const bool sortie = credits::estSortie(type);
        // The balance is added to before the test on du, so it carries everything earlier. For 1
        // to 31 March, with 100 in on 20 February, 30 out on 5 March and 50 in on 2 April: solde
        // 70, entrees 0, sorties 30, n 1.
        c.solde += sortie ? -m : m;
        if (jour < du)
            continue;
        ++c.n;
        (sortie ? c.sorties : c.entrees) += m;
        periode.push_back(l);
    }
    // The latest recorded rows come last in the bundle.
    const size_t garder = std::min<size_t>(periode.size(), lignesMax);
    // Reading from the end puts the latest recorded first: of 100 rows the last 80 are kept, while
    // n stays 100.
    c.lignes.assign(periode.rbegin(), periode.rbegin() + qsizetype(garder));
    return c;
}

std::optional<double> lireReleve(const QString &texte, const QString &devise, int decimales)
{
    const Montant::Champ c = Montant::lireChamp(texte, devise, decimales, QString(), true);
    return c.montant ? std::optional<double>(c.montant->valeur()) : std::nullopt;
}

QString lectureReleve(const QString &texte, const QString &devise, int decimales)
{
    // Reads with the same arguments as lireReleve, so the refusal shown matches the value refused.
    return nombres::refusNomme(
        QStringLiteral("Solde du relevé"), Montant::lireChamp(texte, devise, decimales, QString(), true).refus);
}

bool ecartVisible(double ecart)
{
    // 0.005 is not exact in binary: a gap typed as 0.005 must still show.
    return std::isfinite(ecart) && std::fabs(ecart) >= 0.005 - 1e-9;
}

Json parametres(const QString &caisseId, QDate du, QDate au, double releve, const QString &note)
{
    return Json{{"p_caisse", u8(caisseId)}, {"p_du", u8(credits::jour(du))}, {"p_au", u8(credits::jour(au))},
        {"p_solde_releve", releve}, {"p_note", u8(note.trimmed())}};
}

QString messageEnregistre(const Json &reponse, const QString &note)
{
    // An answer that is not an object is read as an empty one, so the lookups below have a map to
    // work on.
    const Json r = reponse.is_object() ? reponse : Json::object();
    const double ecart = json::nombre(r, "ecart");
    if (!ecartVisible(ecart))
        return QStringLiteral("Rapprochement enregistré : aucun écart.");
    const QString ecartTexte =
        QStringLiteral("Rapprochement enregistré : écart de ") + deux(ecart) + u' ' + json::valeurTexte(r, "devise");
    // The gap was explained when the statement was saved: nothing is left to do.
    const QString explication = note.trimmed();
    if (!explication.isEmpty())
        return ecartTexte + QStringLiteral(", expliqué : ") + explication;
    return ecartTexte + QStringLiteral(" à expliquer.");
}

QString messageSaisie()
{
    return QStringLiteral("Choisis le compte et écris le solde du relevé.");
}

bool aPreuve(const Json &details)
{
    if (json::booleen(details, "preuve"))
        return true;
    // A bank payment with a group counts as proven even without the flag, since the capture
    // refuses a bank payment that has no proof.
    return json::valeurTexte(details, "canal") == u"banque" && !json::valeurTexte(details, "groupe_paiement").isEmpty();
}

QString titreOperation(const Json &ligne)
{
    const QString paiement = paiements::libellePaiement(json::carteOuVide(json::champ(ligne, "details")));
    const QString date = credits::dateFr(json::champ(ligne, "date_mouvement"));
    // A cash row (rare in such a box) has no payment text: the date alone.
    return paiement.isEmpty() ? date : date + QStringLiteral(" · ") + paiement;
}

QString sousTitreOperation(const Json &ligne)
{
    const QString type = json::valeurTexte(ligne, "type");
    const QString libelle = journal::libelleType(type);
    // A type without a label shows its own code rather than a blank.
    QString t = libelle.isEmpty() ? type : libelle;
    if (aPreuve(json::carteOuVide(json::champ(ligne, "details"))))
        t += QStringLiteral(" · preuve jointe");
    return t;
}

QString montantOperation(const Json &ligne)
{
    const bool sortie = credits::estSortie(json::valeurTexte(ligne, "type"));
    // The sign comes from the type of movement, through the same estSortie test that calculer uses
    // for its totals.
    return (sortie ? QStringLiteral("− ") : QStringLiteral("+ ")) + deux(json::nombre(ligne, "montant")) + u' '
        + json::valeurTexte(ligne, "devise_code");
}

bool historiqueSansEcart(const Json &ligne)
{
    return !ecartVisible(json::nombre(ligne, "ecart"));
}

QString titreHistorique(const Json &ligne)
{
    return credits::dateFr(json::champ(ligne, "du")) + QStringLiteral(" → ") + credits::dateFr(json::champ(ligne, "au"))
        + QStringLiteral(" · écart ") + deux(json::nombre(ligne, "ecart")) + u' ' + json::valeurTexte(ligne, "devise");
}

QString sousTitreHistorique(const Json &ligne)
{
    QString t = QStringLiteral("Relevé ") + deux(json::nombre(ligne, "solde_releve")) + QStringLiteral(" · Nuvra ")
        + deux(json::nombre(ligne, "solde_nuvra"));
    const QString note = json::valeurTexte(ligne, "note").trimmed();
    if (!note.isEmpty())
        t += QStringLiteral(" · ") + note;
    return t;
}

} // namespace rapprochement

namespace rapprochement {

QCoro::Task<Json> lireHistorique(QString org)
{
    return appli::db()
        .table(QStringLiteral("rapprochements"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("organisation_id"), Json(u8(org)))
        .order(QStringLiteral("cree_le"), false)
        .limit(30)
        .executer();
}

} // namespace rapprochement
