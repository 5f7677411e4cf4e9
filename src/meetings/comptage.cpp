/*
 * Takes a cash count from typed text to the row that records it, and turns recorded counts into
 * lines to show. The text is read by lireCompte, which preparer also uses, so a save refuses just
 * what that reading refuses. Gaps are computed on whole minor units and become decimals only in
 * the row. Nothing is kept between calls: the boxes, the expected balance and the number of
 * decimals come in as arguments.
 */
#include "meetings/comptage.h"
#include "base/montant.h"

#include "cash/caisse.h"
#include "engine/credits.h"

#include <cstdlib>

namespace comptage {

Json caissesActives(const Json &caisses)
{
    Json r = Json::array();
    if (caisses.is_array())
        for (const Json &c : caisses) {
            // Only an explicit false removes a box: one whose actif is missing, null or not a
            // boolean stays in the list.
            const Json &a = json::champ(c, "actif");
            if (c.is_object() && !(a.is_boolean() && !a.get<bool>()))
                r.push_back(c);
        }
    return r;
}

// The result points into actives, so the caller must keep that array alive and unchanged while
// using it; passing the temporary from caissesActives directly would leave the pointer dangling.
const Json *caisseMontree(const Json &actives, const std::optional<QString> &choisie)
{
    if (!actives.is_array() || actives.empty())
        return nullptr;
    const std::optional<QString> id = choisie ? choisie : caisse::caisseParDefaut(actives);
    if (id)
        for (const Json &c : actives)
            if (json::valeurTexte(c, "id") == *id)
                return &c;
    return &actives.front();
}

std::optional<qint64> ecartUnites(const QString &compte, qint64 attendu, int decimales)
{
    const std::optional<Montant> lu = Montant::lire(compte, QString(), decimales);
    if (!lu)
        return std::nullopt;
    return lu->unites() - attendu;
}

std::optional<QString> refusCompte(const QString &compte, const QString &devise, int decimales)
{
    return Montant::refusTaille(compte, devise, decimales);
}

Montant::Champ lireCompte(const QString &compte, const QString &devise, int decimales)
{
    return Montant::lireChamp(compte, devise, decimales, QStringLiteral("Indique l'argent réellement compté."), true);
}

QString ligneEcart(qint64 ecart, int decimales, const QString &devise)
{
    if (ecart == 0)
        return QStringLiteral("Aucun écart.");
    // The sign is written by hand, so the amount is formatted without its own.
    return QStringLiteral("Écart : ") + (ecart > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + QLatin1Char(' ')
        + Montant(std::llabs(ecart), devise, decimales).texte();
}

QList<LigneHistorique> historique(const Json &comptages, const QString &caisseId, int decimales)
{
    QList<LigneHistorique> r;
    if (!comptages.is_array())
        return r;
    // Rows are expected oldest first, hence the walk from the end. The limit tests the lines kept,
    // not the rows visited, so counts of other boxes do not use up the ten places.
    for (auto it = comptages.rbegin(); it != comptages.rend() && r.size() < 10; ++it) {
        if (json::valeurTexte(*it, "caisse_id") != caisseId)
            continue;
        LigneHistorique l;
        l.titre = QStringLiteral("Compté ") + credits::fmtd(json::nombre(*it, "solde_compte"), decimales)
            + QStringLiteral(" · attendu ") + credits::fmtd(json::nombre(*it, "solde_theorique"), decimales);
        l.sousTitre = credits::dateFr(json::champ(*it, "date_comptage"));
        if (!json::estNul(*it, "reunion_id"))
            l.sousTitre += QStringLiteral(" · en réunion");
        const QString commentaire = json::valeurTexte(*it, "commentaire");
        if (!commentaire.isEmpty())
            l.sousTitre += QStringLiteral(" · ") + commentaire;
        const double ecart = json::nombre(*it, "ecart");
        l.ok = ecart == 0;
        l.droite = l.ok ? QStringLiteral("OK") : credits::fmtd(ecart, decimales);
        r << l;
    }
    return r;
}

Enregistrement preparer(
    const Json &caisse, const QString &compte, const QString &explication, const CadreComptage &cadre)
{
    Enregistrement e;
    const QString devise = json::valeurTexte(caisse, "devise_code");
    const Montant::Champ champ = lireCompte(compte, devise, cadre.decimales);
    if (!champ.ok()) {
        e.refus = champ.refus;
        return e;
    }
    const std::optional<Montant> &lu = champ.montant;
    const qint64 ecart = lu->unites() - cadre.attendu;
    const QString commentaire = explication.trimmed();
    // At 2 decimals, 1480 counted against attendu 150000 gives 148000 − 150000 = −2000, so an
    // explanation is required; spaces alone are trimmed away and do not count as one. With no gap
    // it stays optional.
    if (ecart != 0 && commentaire.isEmpty()) {
        e.refus = QStringLiteral("Explique l'écart avant d'enregistrer (il ne sera jamais effacé).");
        return e;
    }
    Json l = Json::object();
    l["id"] = u8(cadre.id);
    l["organisation_id"] = u8(cadre.orgId);
    l["caisse_id"] = u8(json::valeurTexte(caisse, "id"));
    l["devise_code"] = u8(devise);
    l["date_comptage"] = u8(credits::jour(cadre.aujourdhui));
    l["solde_theorique"] = credits::_n(cadre.attendu, cadre.decimales);
    l["solde_compte"] = lu->valeur();
    l["ecart"] = credits::_n(ecart, cadre.decimales);
    l["commentaire"] = commentaire.isEmpty() ? Json() : Json(u8(commentaire));
    l["cree_par"] = cadre.utilisateur.isEmpty() ? Json() : Json(u8(cadre.utilisateur));
    e.ligne = std::move(l);
    return e;
}

} // namespace comptage
