/*
 * Prepares the actions on a tontine round: who may do what, the designation of a beneficiary, the
 * payout and its printed proof. For a designation, refusDesignation checks the choice,
 * parametresDesignation builds the call and messageDesignation words the reply. If no reply came,
 * a choice saved with versChoix can be read back by depuisChoix and compared with the state by
 * designationFaite. For a payout, texteVersement words the confirmation, ligneMouvement builds the
 * row to record and tourVerse yields a round that preuveDistribution can print. Nothing here sends
 * a request; the functions only return values.
 */
#include "tontines/actions.h"
#include "core/requetes.h"

#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"

#include <algorithm>

namespace tontine {

namespace {

QString deux(double x)
{
    return credits::fmtd(credits::sansResidu(x), 2);
}

QString avecDevise(double x, const QString &devise)
{
    return devise.isEmpty() ? deux(x) : deux(x) + QLatin1Char(' ') + devise;
}

bool externe(const Json &caisse)
{
    const QString type = json::valeurTexte(caisse, "type");
    return type == QLatin1String("mobile_money") || type == QLatin1String("banque");
}

} // namespace

QHash<QString, QString> nomsMembres(const Json &membres)
{
    QHash<QString, QString> r;
    if (!membres.is_array())
        return r;
    for (const Json &m : membres) {
        if (!m.is_object())
            continue;
        r.insert(json::valeurTexte(m, "id"),
            json::valeurTexte(m, "numero") + QStringLiteral(". ") + json::valeurTexte(m, "nom_complet"));
    }
    return r;
}

QString nomOuId(const QHash<QString, QString> &noms, const QString &id)
{
    const auto it = noms.constFind(id);
    return it == noms.constEnd() ? id : *it;
}

// Designating and contributing require an active cycle, but verser depends on droitCaisse alone,
// whatever the statut. The status button goes between active and suspendue; for any other statut,
// or without droitCaisse, boutonStatut and statutVise keep their defaults.
Controles controles(const QString &statut, bool peutDesigner, bool droitEpargne, bool droitCaisse)
{
    Controles c;
    const bool active = statut == QLatin1String("active");
    const bool terminee = statut == QLatin1String("terminee");
    c.designer = active && peutDesigner;
    c.cotiser = active && droitEpargne;
    c.verser = droitCaisse;
    c.gestion = !terminee && droitCaisse;
    if (droitCaisse && active) {
        c.boutonStatut = QStringLiteral("Suspendre la tontine");
        c.statutVise = QStringLiteral("suspendue");
    } else if (droitCaisse && statut == QLatin1String("suspendue")) {
        c.boutonStatut = QStringLiteral("Reprendre la tontine");
        c.statutVise = QStringLiteral("active");
    }
    return c;
}

QString libelleDesignation(const QString &mode)
{
    if (mode == QLatin1String("tirage"))
        return QStringLiteral("Tirer au sort");
    if (mode == QLatin1String("priorite"))
        return QStringLiteral("Priorité votée");
    return QStringLiteral("Désigner");
}

namespace {
// The one reading behind both lireEnchere and lectureEnchere, so that the value used and the
// message shown cannot disagree on the same text.
Montant::Champ champEnchere(const QString &texte, const QString &devise, int decimales)
{
    return Montant::lireChamp(texte, devise, decimales, QString(), true);
}
} // namespace

// Gives 0 whenever no amount was read, so the 0 alone does not tell an empty field from a wrong
// one; lectureEnchere gives the refusal.
double lireEnchere(const QString &texte, const QString &devise, int decimales)
{
    const Montant::Champ c = champEnchere(texte, devise, decimales);
    return c.montant ? c.montant->valeur() : 0;
}

QString lectureEnchere(const QString &texte, const QString &devise, int decimales)
{
    return nombres::refusNomme(QStringLiteral("Enchère"), champEnchere(texte, devise, decimales).refus);
}

// A priority designation needs the member and the adopted decision together; any other call is
// taken for an auction, where the member alone is enough and decision is ignored.
std::optional<QString> refusDesignation(bool priorite, bool membre, bool decision)
{
    if (priorite && (!membre || !decision))
        return QStringLiteral("Choisis le membre et la décision adoptée.");
    if (!priorite && !membre)
        return QStringLiteral("Choisis le gagnant de l'enchère.");
    return std::nullopt;
}

QHash<QString, int> toursDesignes(const EtatTontine &etat)
{
    QHash<QString, int> r;
    for (const TourTontine &t : etat.tours)
        if (t.beneficiaireId)
            ++r[*t.beneficiaireId];
    return r;
}

QStringList membresOfferts(const EtatTontine &etat)
{
    const auto designes = toursDesignes(etat);
    QStringList r;
    // A member can be served once per hand: with 2 hands and 1 designation, 1 < 2 keeps them in
    // the list; a second designation takes them out.
    for (const QString &m : etat.membres())
        if (designes.value(m) < etat.mains(m))
            r << m;
    return r;
}

// p_beneficiaire is present in every call, null when no member was chosen, whereas p_decision is
// left out altogether without a decision.
Json parametresDesignation(const QString &cycleId, const std::optional<QString> &membre, double enchere,
    const std::optional<QString> &decision)
{
    Json p = Json::object();
    p["p_tontine"] = u8(cycleId);
    p["p_beneficiaire"] = membre ? Json(u8(*membre)) : Json();
    p["p_enchere"] = enchere;
    if (decision)
        p["p_decision"] = u8(*decision);
    return p;
}

// A reply that is not an object is treated as an empty one, so a message still comes out, with
// generic words in place of the name.
QString messageDesignation(const Json &reponse, const QString &mode)
{
    const Json r = reponse.is_object() ? reponse : Json::object();
    const QString nom = json::valeurTexte(r, "nom");
    QString m = QStringLiteral("Tour ") + json::valeurTexte(r, "numero") + QStringLiteral(" : ")
        + (nom.isEmpty() ? QStringLiteral("bénéficiaire désigné") : nom);
    if (mode == QLatin1String("tirage"))
        m += QStringLiteral(" (tiré au sort par le serveur)");
    return m + QLatin1Char('.');
}

Json versChoix(const ChoixDesignation &c)
{
    Json j = Json::object();
    j["tour"] = c.tour;
    j["membre"] = c.membre ? Json(u8(*c.membre)) : Json();
    j["decision"] = c.decision ? Json(u8(*c.decision)) : Json();
    return j;
}

ChoixDesignation depuisChoix(const Json &choix)
{
    ChoixDesignation c;
    // Clamped while still 64 bits wide, so that the conversion to int cannot overflow: -3 becomes
    // 0 and 5000000 becomes 100000.
    c.tour = int(std::clamp<qint64>(json::entier(choix, "tour"), 0, 100000));
    if (const QString m = json::texte(choix, "membre"); !m.isEmpty())
        c.membre = m;
    if (const QString d = json::texte(choix, "decision"); !d.isEmpty())
        c.decision = d;
    return c;
}

// Tells only whether the round has a beneficiary now, not whether it is the member of the choice.
// A round number not found in the cycle gives false.
bool designationFaite(const ChoixDesignation &c, const EtatTontine &etat)
{
    for (const TourTontine &t : etat.tours)
        if (t.numero == c.tour)
            return t.beneficiaireId.has_value();
    return false;
}

// priorite and enchere depend on choices made by the user, so they are not sent again directly
// unless identiteGardee is true; every other mode can be.
bool renvoiDirect(const QString &mode, bool identiteGardee)
{
    return identiteGardee || (mode != QLatin1String("priorite") && mode != QLatin1String("enchere"));
}

QString noteDesignationEnAttente(const QDateTime &le, int tour)
{
    return QStringLiteral("La désignation du tour ") + QString::number(tour) + QStringLiteral(", envoyée ")
        + requetes::quand(le)
        + QStringLiteral(", n'a pas eu de réponse du serveur. Renvoie-la : rien ne sera désigné en double.");
}

QString questionAutreDesignation(const QDateTime &le, int tour)
{
    return QStringLiteral("La désignation du tour ") + QString::number(tour) + QStringLiteral(", envoyée ")
        + requetes::quand(le)
        + QStringLiteral(", n'a pas eu de réponse du serveur : elle a peut-être été faite. Envoyer celle-ci à sa "
                         "place ?");
}

bool avecCaisseExterne(const Json &caisses)
{
    if (!caisses.is_array())
        return false;
    return std::any_of(caisses.begin(), caisses.end(), [](const Json &c) { return externe(c); });
}

Json caissesActives(const Json &caisses)
{
    Json r = Json::array();
    if (!caisses.is_array())
        return r;
    for (const Json &c : caisses) {
        const Json *actif = json::trouver(c, "actif");
        // Only an explicit false removes a cash box: without actif, or with one that is not a
        // boolean, it stays.
        if (c.is_object() && !(actif && actif->is_boolean() && !actif->get<bool>()))
            r.push_back(c);
    }
    return r;
}

// The first match in list order is taken, so the caller's sort decides. Any type that externe does
// not recognise counts as physical.
std::optional<QString> premiereCaissePhysique(const Json &caisses)
{
    if (caisses.is_array())
        for (const Json &c : caisses)
            if (c.is_object() && !externe(c) && !json::estNul(c, "id"))
                return json::valeurTexte(c, "id");
    return std::nullopt;
}

// Goes through participants(), not membres() as membresAJour does, and uses the opposite test on
// the same kZero limit.
int mainsImpayees(const EtatTontine &etat, const TourTontine &tour)
{
    int n = 0;
    for (const QString &p : etat.participants())
        if (etat.reste(tour, p) > kZero)
            ++n;
    return n;
}

QString texteVersement(const EtatTontine &etat, const TourTontine &tour, const QString &beneficiaire)
{
    const QString devise = etat.devise();
    QString t = QStringLiteral("À ") + beneficiaire + QStringLiteral(" : ") + avecDevise(tour.aVerser(), devise);
    // The bracket explains what was taken off the collection, so it appears only with an auction
    // or fees above kZero, and names just the parts that apply.
    if (tour.enchere > kZero || tour.frais > kZero) {
        t += QStringLiteral(" (collecte ") + deux(tour.collecte());
        if (tour.enchere > kZero)
            t += QStringLiteral(" − enchère ") + deux(tour.enchere);
        if (tour.frais > kZero)
            t += QStringLiteral(" − frais ") + deux(tour.frais);
        t += QLatin1Char(')');
    }
    t += QLatin1Char('.');
    // The margin keeps a gap as small as kZero from being announced as a shortfall.
    if (tour.collecte() + kZero < etat.attenduParTour())
        t += QStringLiteral("\n\nCollecté ") + deux(tour.collecte()) + QStringLiteral(" sur ")
            + deux(etat.attenduParTour()) + QStringLiteral(" attendus.");
    const int impayees = mainsImpayees(etat, tour);
    if (impayees > 0)
        t += QStringLiteral("\n\nAttention : ") + QString::number(impayees)
            + QStringLiteral(" participant(s) n'ont pas encore cotisé. On ne verse que l'argent collecté.");
    return t;
}

Json ligneMouvement(const Json &org, const Json &cycle, const Mouvement &m, const QString &id, const QString &creePar,
    const QString &date)
{
    Json l = Json::object();
    l["id"] = u8(id);
    l["organisation_id"] = json::champ(org, "id");
    l["membre_id"] = u8(m.membreId);
    if (m.paiement) {
        const Json champs = m.paiement->champs();
        // Only caisse_id is taken from the payment's fields. The look-up comes first because [] on
        // a const Json cannot add a missing key and requires it to exist.
        if (json::trouver(champs, "caisse_id"))
            l["caisse_id"] = champs["caisse_id"];
    }
    l["type"] = u8(m.type);
    l["devise_code"] = json::champ(cycle, "devise_code");
    l["montant"] = credits::sansResidu(m.montant);
    l["cree_par"] = u8(creePar);
    // Starts from the payment's own details, then writes the cycle's keys, so that tontine_id,
    // tour and tontine hold the values set here even if the payment had the same keys.
    Json details = m.paiement ? m.paiement->details() : Json::object();
    details["tontine_id"] = json::champ(cycle, "id");
    details["tour"] = m.tour;
    details["tontine"] = json::champ(cycle, "nom");
    l["details"] = std::move(details);
    l["date_mouvement"] = u8(date);
    return l;
}

// Works on a copy, and the amount comes from the original round, whose verse is untouched.
// preuveDistribution can then print the payout without the cycle being read again.
TourTontine tourVerse(const TourTontine &tour)
{
    TourTontine t = tour;
    t.verse = true;
    t.montantVerse = tour.aVerser();
    return t;
}

// The parameter nomsMembres hides the function of that name, so within this body it means the map
// only.
DocNuvra preuveDistribution(
    const Json &org, const EtatTontine &etat, const TourTontine &tour, const QHash<QString, QString> &nomsMembres)
{
    const QString devise = etat.devise();
    const QString nom = json::valeurTexte(etat.tontine, "nom");
    BlocDoc distribution;
    distribution.titre = QStringLiteral("Distribution");
    distribution.lignes << LigneDoc{QStringLiteral("Bénéficiaire"),
        tour.beneficiaireId ? nomsMembres.value(*tour.beneficiaireId) : QString(), true};
    distribution.lignes << LigneDoc{
        QStringLiteral("Date prévue du tour"), etat.datePrevue(tour.numero).toString(QStringLiteral("dd/MM/yyyy"))};
    distribution.lignes << LigneDoc{QStringLiteral("Cotisations collectées"), avecDevise(tour.collecte(), devise)};
    if (tour.enchere > 0)
        distribution.lignes << LigneDoc{QStringLiteral("Enchère (reste au groupe)"), avecDevise(tour.enchere, devise)};
    if (tour.frais > 0)
        distribution.lignes << LigneDoc{QStringLiteral("Frais retenus"), avecDevise(tour.frais, devise)};
    // A paid round shows the amount recorded at payout; before that, the line shows what aVerser
    // gives at present.
    distribution.lignes << LigneDoc{
        QStringLiteral("Montant remis"), avecDevise(tour.verse ? tour.montantVerse : tour.aVerser(), devise), true};

    BlocDoc cotisations;
    cotisations.titre = QStringLiteral("Cotisations du tour");
    cotisations.entetes = {
        QStringLiteral("Membre"), QStringLiteral("Mains"), QStringLiteral("Dû"), QStringLiteral("Payé")};
    for (const QString &m : etat.membres()) {
        // The due grows with the hands: 2 hands at 50 make 100, set beside what the member has
        // paid on this round.
        const int mains = etat.mains(m);
        cotisations.rangees << QStringList{
            nomOuId(nomsMembres, m), QString::number(mains), deux(etat.montant() * mains), deux(tour.cotise(m))};
    }

    BlocDoc note;
    note.notes << QStringLiteral("Enregistré dans Nuvra : la cagnotte d'un tour ne peut être versée qu'une seule fois "
                                 "et jamais plus que l'argent collecté (moins l'enchère et les frais).");

    BlocDoc signatures;
    signatures.titre = QStringLiteral("Signatures");
    const QString place(13, QChar(0x2026));
    signatures.lignes << LigneDoc{QStringLiteral("Le bénéficiaire"), place}
                      << LigneDoc{QStringLiteral("Le trésorier"), place};

    return DocNuvra{
        .titre = QStringLiteral("Preuve de distribution"),
        .sousTitre = nom + QStringLiteral(" · tour ") + QString::number(tour.numero) + QStringLiteral(" sur ")
            + QString::number(etat.tours.size()),
        .orgNom = json::valeurTexte(org, "nom"),
        .fichier = recu::nomFichier(QStringLiteral("Preuve tontine - ") + nom + QStringLiteral(" - tour ")
            + QString::number(tour.numero) + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = {distribution, cotisations, note, signatures},
        .estRecu = false,
        .avecExcel = true,
    };
}

} // namespace tontine
