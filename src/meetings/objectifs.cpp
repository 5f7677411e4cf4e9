/*
 * Measures a member's savings goals and prepares new ones. epargneParDevise sums the movements
 * into a small list by currency, and progress, a card's line and the currencies offered are worked
 * out from that list. ligneObjectif checks the title and the amount before it builds the row that
 * enregistrer inserts. No total is converted: a goal is compared only with savings in its own
 * currency.
 */
#include "meetings/objectifs.h"

#include "core/droits.h"
#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"
#include "core/insertions.h"
#include "platform/db.h"

#include <algorithm>

namespace objectifs {

Epargne epargneParDevise(Lignes mouvements, const QString &membreId)
{
    Epargne e;
    // A text id is compared as bytes, without making a text of each of the
    // organisation's savings movements, when the bytes say the same as the
    // texts would (an id that reads back as itself, with no replacement
    // character a damaged row could decode to).
    const std::string cle = u8(membreId);
    const bool parOctets = QString::fromUtf8(cle.data(), qsizetype(cle.size())) == membreId
        && !membreId.contains(QChar::ReplacementCharacter);
    for (const Valeur m : mouvements) {
        const std::string_view type = json::vue(m, "type");
        if (type != "epargne" && type != "retrait")
            continue;
        const Valeur membre = json::champ(m, "membre_id");
        // Both branches answer whether the movement belongs to someone else. Bytes are compared
        // only if the stored id is a string; an id stored as a number goes through its text form.
        if (parOctets && membre.is_string() ? membre.vue() != cle : json::valeurTexte(m, "membre_id") != membreId)
            continue;
        const QString code = json::valeurTexte(m, "devise_code");
        const double montant = json::nombre(m, "montant");
        auto it = std::find_if(e.begin(), e.end(), [&code](const auto &p) { return p.first == code; });
        if (it == e.end()) {
            // Appending may move the list's storage, so the iterator is taken again. Adding at the
            // end keeps the order from which deviseInitiale picks the first currency.
            e.append({code, 0.0});
            it = e.end() - 1;
        }
        it->second += type == "epargne" ? montant : -montant;
    }
    // Sums of doubles can miss zero: 0.1 + 0.2 − 0.3 leaves about 5.6e-17. The cleaning is applied
    // once, to finished totals.
    for (auto &p : e)
        p.second = credits::sansResidu(p.second);
    return e;
}

double epargneEn(const Epargne &e, const QString &code)
{
    for (const auto &p : e)
        if (p.first == code)
            return p.second;
    return 0;
}

double avancementObjectif(const Json &o, const Epargne &epargne)
{
    const double cible = json::nombre(o, "montant");
    // Written as a negation so that NaN is caught too, along with zero and negative targets,
    // before the division.
    if (!(cible > 0))
        return 0;
    // 20000 saved of 40000 gives 0.5; 50000 is held at 1, and withdrawals above the savings, a
    // negative total, at 0.
    return std::clamp(epargneEn(epargne, json::valeurTexte(o, "devise_code")) / cible, 0.0, 1.0);
}

bool peutGererObjectifs(const Json &org)
{
    const QString role = equipe::monRole(org);
    if (role == QLatin1String("perso"))
        return equipe::peut(org, QStringLiteral("membres"));
    return role == QLatin1String("proprietaire") || role == QLatin1String("president")
        || role == QLatin1String("secretaire") || role == QLatin1String("tresorier");
}

namespace {
QString reference(const Json &org)
{
    const QString r = json::valeurTexte(org, "devise_reference");
    return r.isEmpty() ? QStringLiteral("CDF") : r;
}
} // namespace

QString deviseInitiale(const Epargne &epargne, const Json &org)
{
    return epargne.isEmpty() ? reference(org) : epargne.first().first;
}

QStringList devisesProposees(const QString &choisie, const Epargne &epargne, const Json &org)
{
    // With USD chosen, savings in CDF then USD, and CDF as reference, the list is USD, CDF: the
    // contains tests drop the repeats.
    QStringList l = {choisie};
    for (const auto &p : epargne)
        if (!l.contains(p.first))
            l << p.first;
    if (!l.contains(reference(org)))
        l << reference(org);
    return l;
}

namespace {
const QString kObjectifVide = QStringLiteral("Indique le motif et le montant visé.");
}

QString lectureMontantVise(const QString &texte, const QString &devise, int decimales)
{
    return nombres::refusNomme(QStringLiteral("Montant visé"),
        Montant::lireChamp(texte, devise, decimales, kObjectifVide).refus, kObjectifVide);
}

Insertion ligneObjectif(const QString &orgId, const QString &membreId, const QString &titre, const QString &montant,
    const QString &devise, const std::optional<QDate> &dateCible, const QString &id, int decimales)
{
    if (titre.trimmed().size() < 2)
        return {Json(), kObjectifVide};
    if (const QString r = lectureMontantVise(montant, devise, decimales); !r.isEmpty())
        return {Json(), r};
    // The same text is read a second time with the same arguments as in lectureMontantVise, whose
    // empty answer means an amount is there. Change them in one place only and montant could be
    // empty when it is used here.
    const double cible = Montant::lireChamp(montant, devise, decimales, kObjectifVide).montant->valeur();
    Json l = Json::object();
    l["id"] = u8(id);
    l["organisation_id"] = u8(orgId);
    l["membre_id"] = u8(membreId);
    l["titre"] = u8(titre.trimmed());
    l["montant"] = cible;
    l["devise_code"] = u8(devise);
    if (dateCible)
        l["date_cible"] = u8(credits::jour(*dateCible));
    return {l, {}};
}

QString ligneCarte(const Json &o, const Epargne &epargne)
{
    const QString code = json::valeurTexte(o, "devise_code");
    // The saved total is shown as it is, not clamped as in avancementObjectif: it can exceed the
    // target or be negative.
    QString t = credits::fmtd(epargneEn(epargne, code), 2) + QStringLiteral(" sur ")
        + credits::fmtd(json::nombre(o, "montant"), 2) + QLatin1Char(' ') + code;
    if (!json::estNul(o, "date_cible"))
        t += QStringLiteral(" · pour le ") + credits::dateFr(json::champ(o, "date_cible"));
    return t;
}

Json visibles(const Json &liste)
{
    Json r = Json::array();
    if (liste.is_array())
        for (const Json &o : liste)
            if (json::texte(o, "statut") != QLatin1String("abandonne"))
                r.push_back(o);
    return r;
}

} // namespace objectifs

namespace objectifs {

QCoro::Task<Json> lire(Json membre)
{
    return appli::db()
        .table(QStringLiteral("objectifs_epargne"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("membre_id"), membre)
        .order(QStringLiteral("cree_le"), false)
        .executer();
}

QCoro::Task<Json> enregistrer(Json ligne)
{
    return insertions::inserer(QStringLiteral("objectifs_epargne"), std::move(ligne));
}

// The arguments are taken by value because the coroutine can be suspended during the request, when
// references might outlive what the caller passed.
QCoro::Task<Json> changerStatut(Json objectif, QString statut)
{
    const Json champs{{"statut", u8(statut)}};
    insertions::exiger(QStringLiteral("objectifs_epargne"), champs, true);
    auto t = appli::db()
                 .table(QStringLiteral("objectifs_epargne"))
                 .update(champs)
                 .eq(QStringLiteral("id"), objectif)
                 .executer();
    co_return co_await std::move(t);
}

} // namespace objectifs
