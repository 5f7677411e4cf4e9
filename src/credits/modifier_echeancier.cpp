/*
 * Prepares the replacement of a running loan's schedule by a new version. reglageDepart() turns
 * the loan into settings for the editor; preparer() then checks the edited lines and gives either
 * the parameters of the server call or the sentence that stops it. The caller works out
 * interetsPayes() from the payments and hands the result to preparer(). fraisRetires() compares
 * what the loan owes under both schedules, and the texts after it put the difference into a
 * question. Nothing is kept between calls: each function works from the loan's JSON and its
 * arguments, with amounts in minor units.
 */
#include "credits/modifier_echeancier.h"

#include "engine/credits_etat.h"

#include "base/montant.h"
#include "engine/credits.h"
#include "engine/pret_lu.h"

#include <cmath>
#include <tuple>

namespace modifier_ech {

const echeancier_credit::Libelles &natures()
{
    // The codes are what preparer() sends as the nature. carteEcheancier() also tests
    // "renouvellement" literally, so renaming that code here alone would lose the renewal mark.
    static const echeancier_credit::Libelles t{
        {QStringLiteral("modification"), QStringLiteral("Correction")},
        {QStringLiteral("restructuration"), QStringLiteral("Restructuration (difficulté du débiteur)")},
        {QStringLiteral("renouvellement"), QStringLiteral("Renouvellement accepté")},
        {QStringLiteral("remboursement_anticipe"), QStringLiteral("Remboursement anticipé")},
    };
    return t;
}

bool classique(const Json &credit, int decimales)
{
    return !echeancier_credit::lignesCredit(credit, decimales);
}

double taux(const Json &credit, int decimales)
{
    if (classique(credit, decimales))
        return 0;
    const double t = json::nombre(credit, "taux", 0);
    // An infinite or NaN rate would spread through every interest computed from it, so it counts
    // as 0.
    return std::isfinite(t) ? t : 0;
}

qint64 capital(const Json &credit, int decimales)
{
    const Json *c = json::trouver(credit, "capital");
    return c ? echeancier_credit::_u(*c, decimales) : 0;
}

QDate octroi(const Json &credit)
{
    return credits::lireJour(json::champ(credit, "date_octroi")).value_or(QDate());
}

ReglageEch reglageDepart(const Json &credit, int decimales, const std::optional<QList<LigneEch>> &lignes)
{
    // Lines that are given win even when the list is empty; the loan's own are read only when the
    // argument is absent.
    const QList<LigneEch> l = lignes ? *lignes : echeancier_credit::lignesOuUnique(credit, decimales);
    ReglageEch r;
    r.mode = QStringLiteral("personnalise");
    // Declining interest is kept only for a loan that has a schedule and uses that method.
    // Otherwise "manuel" leaves the interest figures as they are and lets the editor open them one
    // by one.
    r.methode = !classique(credit, decimales) && echeancier_credit::methodeEcheancier(credit) == u"degressif"
        ? QStringLiteral("degressif")
        : QStringLiteral("manuel");
    r.frequence = echeancier_credit::frequenceEcheancier(credit);
    r.unite = QStringLiteral("mois");
    // The count and the first day are taken from the lines, so that the settings shown agree with
    // the table.
    r.n = int(l.size());
    r.premiere = l.isEmpty() ? QDate() : l.first().date;
    r.differe = 0;
    // The fee setting starts at 0, while fees already carried by the lines stay in r.lignes.
    r.frais = 0;
    r.fraisQuand = QStringLiteral("decaissement");
    r.lignes = l;
    // Without this flag the first drawing would replace the loan's real lines with generated ones.
    r.modifie = true;
    return r;
}

namespace {
// The fields that count as typed, tied by reference so that two pages compare without copying
// their lists. The tuple must not outlive `s`. A new setting that the person can change has to be
// added here, or leaving the page would not notice it.
auto champsSaisisEch(const SaisieEch &s)
{
    const ReglageEch &r = s.r;
    return std::tie(r.mode, r.methode, r.frequence, r.n, r.premiere, r.differe, r.frais, r.fraisQuand, r.lignes,
        r.totaux, s.nature, s.motif);
}
} // namespace

bool saisieFaite(const SaisieEch &depart, const SaisieEch &courant)
{
    return champsSaisisEch(depart) != champsSaisisEch(courant);
}

QString texteIntro(const Json &credit, int decimales)
{
    return QStringLiteral("Le crédit reste le même (capital ")
        + echeancier_credit::_f(capital(credit, decimales), decimales) + u' ' + json::texte(credit, "devise_code")
        + QStringLiteral(
            "). La somme du capital des échéances doit rester égale au capital. Les paiements déjà faits sont "
            "gardés et répartis sur le nouvel échéancier. Il faut Internet : le serveur garde l'ancien échéancier.");
}

std::optional<QString> noteClassique(const Json &credit, int decimales)
{
    if (!classique(credit, decimales))
        return std::nullopt;
    const QList<LigneEch> l = echeancier_credit::lignesOuUnique(credit, decimales);
    // A loan without schedule is presented as one line, so that line's interest is the interest of
    // the whole duration.
    const qint64 interet = l.isEmpty() ? 0 : l.first().interet;
    return QStringLiteral("Crédit classique : son intérêt (") + echeancier_credit::_f(interet, decimales) + u' '
        + json::texte(credit, "devise_code")
        + QStringLiteral(
            ") valait pour toute la durée. Répartis-le à la main sur les nouvelles échéances (méthode « saisi "
            "échéance par échéance »).");
}

Json carteEcheancier(const Json &credit, int decimales, const ReglageEch &r, const QString &nature)
{
    // The mode is read from the loan and not from `r`, which reglageDepart() always sets to
    // "personnalise".
    const QString propre = echeancier_credit::modeEcheancier(credit);
    const QString mode = propre == u"classique" ? QStringLiteral("personnalise") : propre;
    echeancier_credit::OptionsJson o;
    // The loan's way of being shown ("Dégressif marqué", "Montants à payer
    // fixés") is kept with its mode: a correction does not change its kind.
    const Json actuel = echeancier_credit::_carte(json::champ(credit, "echeancier"));
    // A key that is missing or is not text is skipped rather than sent as null.
    for (const char *cle : {"profil", "saisie"})
        if (const Json *v = json::trouver(actuel, cle); v && v->is_string())
            o.extra[cle] = *v;
    // The key is present only for a renewal; other natures send no false value.
    if (nature == u"renouvellement")
        o.extra["renouvellement"] = true;
    return echeancier_credit::echeancierJson(decimales, r.frequence, r.lignes, r.methode, mode, o);
}

// Adds up the loan's movements of type interest and ignores the other types. A sum that yields no
// value leaves the running total as it was.
qint64 interetsPayes(const Json &credit, Lignes mouvements, int decimales)
{
    const credits::PretLu lu = credits::lirePret(credit, decimales);
    std::vector<credits::MouvementLu> siens;
    credits::lireMouvements(credit, lu, mouvements, siens);
    qint64 total = 0;
    for (const credits::MouvementLu &m : siens)
        if (m.type == credits::MouvementLu::Type::interet)
            total = Montant::somme(total, m.unites).value_or(total);
    return total;
}

std::optional<QString> refusInterets(qint64 payes, const QList<LigneEch> &lignes, const QString &devise, int decimales)
{
    qint64 nouveau = 0;
    for (const LigneEch &l : lignes)
        nouveau = Montant::somme(nouveau, l.interet).value_or(nouveau);
    // Equality is enough: with 50 already paid, new lines holding 50 pass and lines holding 40 are
    // refused.
    if (nouveau >= payes)
        return std::nullopt;
    return QStringLiteral("Intérêts déjà payés : ") + Montant(payes, devise, decimales).texte()
        + QStringLiteral(" ; le nouvel échéancier n'en compte que ") + Montant(nouveau, devise, decimales).texte()
        + QStringLiteral(". Choisis un échéancier qui en compte au moins autant.");
}

std::variant<QString, Json> preparer(const Json &credit, int decimales, const ReglageEch &r, const QString &motif,
    const QString &nature, qint64 interetsPayes)
{
    // The first refusal wins, so the person gets one sentence at a time, and no parameters are
    // built until all three checks have passed.
    if (const std::optional<QString> e =
            echeancier_credit::verifierLignes(r.lignes, capital(credit, decimales), octroi(credit), decimales))
        return *e;
    if (const std::optional<QString> e =
            refusInterets(interetsPayes, r.lignes, json::texte(credit, "devise_code"), decimales))
        return *e;
    // Spaces around the reason do not count towards the 5 characters: "  ok  " has only 2 and is
    // refused. The trimmed text is also the one sent.
    const QString raison = motif.trimmed();
    if (raison.size() < 5)
        return QStringLiteral(
            "Écris la raison de la modification (au moins 5 caractères) : elle reste dans l'historique.");
    Json p = Json::object();
    p["p_credit"] = json::champ(credit, "id");
    p["p_echeancier"] = carteEcheancier(credit, decimales, r, nature);
    p["p_motif"] = u8(raison);
    p["p_nature"] = u8(nature);
    return p;
}

// Computes the loan's state twice, with the same payments and at the same moment, so that the
// schedule alone explains the difference.
std::optional<FraisRetires> fraisRetires(
    const Json &credit, Lignes mouvements, int decimales, const Json &echeancier, const QDateTime &maintenant)
{
    const EtatCredit avant = credits::etatCredit(Json(credit), mouvements, decimales, maintenant);
    // The new schedule goes into a copy; the caller's loan is not changed.
    Json nouveau = credit;
    nouveau["echeancier"] = echeancier;
    const EtatCredit apres = credits::etatCredit(std::move(nouveau), mouvements, decimales, maintenant);
    // Only a decrease counts: 500 before and 200 after gives 300, while 200 before and 500 after
    // gives 0. An increase in one sum therefore never hides a loss in another.
    const auto retire = [](qint64 a, qint64 b) { return std::max<qint64>(0, a - b); };
    // The values are given by position, so they must follow the field order of FraisRetires: late
    // interest, penalty, interest, fees. All four are qint64, and the compiler would not notice a
    // swap.
    const FraisRetires f{retire(avant.reste.interetRetard, apres.reste.interetRetard),
        retire(avant.reste.penalite, apres.reste.penalite), retire(avant.reste.interet, apres.reste.interet),
        retire(avant.reste.frais, apres.reste.frais)};
    // All zeros means that nothing is lost, so there is no question to ask.
    if (f == FraisRetires{})
        return std::nullopt;
    return f;
}

QString titreFraisRetires(const FraisRetires &f)
{
    return f.retardSeul() ? QStringLiteral("Frais de retard retirés") : QStringLiteral("Sommes dues retirées");
}

QString questionFraisRetires(const FraisRetires &f, const QString &devise, int decimales)
{
    const auto montant = [&](qint64 u) { return echeancier_credit::_f(u, decimales) + u' ' + devise; };
    // Only sums above 0 are named, the loan's own before the late charges.
    QStringList quoi;
    if (f.interet > 0)
        quoi << montant(f.interet) + QStringLiteral(" d'intérêts du crédit");
    if (f.frais > 0)
        quoi << montant(f.frais) + QStringLiteral(" de frais du crédit");
    if (f.interetRetard > 0)
        quoi << montant(f.interetRetard) + QStringLiteral(" d'intérêts de retard");
    if (f.penalite > 0)
        quoi << montant(f.penalite) + QStringLiteral(" de pénalités");
    // Commas between the items and "et" before the last: three give "a, b et c", two give "a et
    // b". A single item stands alone, and value(0) gives an empty text for an empty list where
    // last() would not be allowed.
    const QString liste = quoi.size() > 1
        ? quoi.mid(0, quoi.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") + quoi.last()
        : quoi.value(0);
    const QString debut = f.retardSeul()
        ? QStringLiteral("Le nouvel échéancier retire les frais de retard déjà dus : ")
        : QStringLiteral("Le nouvel échéancier retire des sommes que l'échéancier actuel fait encore payer : ");
    // Lost loan interest can be put back by spreading it over the new lines, so that advice
    // appears only when some is lost.
    const QString fin = f.interet > 0
        ? QStringLiteral("reviens à l'échéancier et répartis les intérêts du crédit sur les nouvelles échéances.")
        : QStringLiteral("reviens à l'échéancier.");
    return debut + liste
        + QStringLiteral(" ne seront plus à payer. Les paiements déjà faits restent. Confirme seulement si le groupe "
                         "a décidé de les effacer ; sinon, ")
        + fin;
}

QString actionFraisRetires(const FraisRetires &f)
{
    return f.retardSeul() ? QStringLiteral("Enregistrer sans ces frais")
                          : QStringLiteral("Enregistrer sans ces sommes");
}

QString motifRenouvellement(int periodes)
{
    return QStringLiteral("Renouvellement de %1 période(s) accepté par le débiteur").arg(periodes);
}

QString succes(const Json &version)
{
    QString n;
    // Text is read with get() because dump() would keep its JSON quotes in the sentence; dump()
    // serves only for the remaining kinds, such as null or a decimal number.
    if (version.is_number_integer())
        n = QString::number(version.get<qint64>());
    else if (version.is_string())
        n = QString::fromStdString(version.get<std::string>());
    else
        n = QString::fromStdString(version.dump());
    return QStringLiteral("Échéancier enregistré (version ") + n
        + QStringLiteral("). L'ancien reste dans l'historique.");
}

int bornerPeriodes(int n)
{
    // Out of range counts move to the nearest bound: 0 becomes 1 and 30 becomes 24.
    return std::clamp(n, periodesMin, periodesMax);
}

QString texteRenouvellement(const Json &credit, int decimales, qint64 capitalRestant, const QList<LigneEch> &lignes)
{
    const QString devise = json::texte(credit, "devise_code");
    // The last line serves as the model for the interest of each added period; without lines the
    // text announces 0.
    const qint64 interet = lignes.isEmpty() ? 0 : lignes.last().interet;
    return QStringLiteral("Le capital (") + echeancier_credit::_f(capitalRestant, decimales) + u' ' + devise
        + QStringLiteral(") reste dû ; chaque période ajoutée porte le même intérêt (")
        + echeancier_credit::_f(interet, decimales) + u' ' + devise
        + QStringLiteral("). Ce n'est jamais automatique : le débiteur doit être d'accord.");
}

} // namespace modifier_ech
