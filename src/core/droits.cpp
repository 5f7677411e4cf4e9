/*
 * Decides what the user's role may do or see, from the organisation row alone. monRole yields a
 * role code; peut looks it up in the built-in table of actions, or, for a custom role, in that
 * role's own permissions map, and voit follows the same split for sections. The owner passes both
 * before any table is read. refusDroit turns a no from peut into a sentence, and verifierDroit
 * hands it to the single messenger that definirMessager installs for the whole process.
 */
#include "core/droits.h"

namespace equipe {

namespace {

const QString kProprietaire = QStringLiteral("proprietaire");
const QString kPerso = QStringLiteral("perso");

// Sections a custom role sees, with the rights that open each one.
// "rapports" is the right to read everything but the last three.
const QList<QPair<QString, QStringList>> &sectionsPerso()
{
    // Holding one right of a row is enough to open its section. A section without a row stays
    // closed to custom roles, so a new one needs its entry here.
    static const QList<QPair<QString, QStringList>> t = {
        {QStringLiteral("reunions"), {"rapports", "voir_reunions", "reunion"}},
        {QStringLiteral("membres"),
            {"rapports", "voir_membres", "membres", "reunion", "epargne", "credit", "remboursement"}},
        {QStringLiteral("epargne"), {"rapports", "voir_epargne", "epargne", "reunion"}},
        {QStringLiteral("credits"), {"rapports", "voir_credits", "credit", "remboursement"}},
        {QStringLiteral("caisse"), {"rapports", "voir_caisse", "caisse", "depense"}},
        {QStringLiteral("devises"), {"rapports", "voir_caisse", "caisse", "depense"}},
        {QStringLiteral("journal"), {"rapports", "voir_journal", "annuler", "valider"}},
        {QStringLiteral("archive"), {"rapports", "voir_recus"}},
        {QStringLiteral("situation"), {"rapports"}},
        {QStringLiteral("alertes"), {"rapports"}},
        {QStringLiteral("cloture"), {"rapports"}},
        {QStringLiteral("bailleurs"), {"rapports"}},
        {QStringLiteral("performance"), {"rapports"}},
        {QStringLiteral("tableau"), {"rapports", "tableau"}},
        {QStringLiteral("cas_sociaux"), {"depense", "reglages"}},
        {QStringLiteral("reglages"), {"reglages"}},
        {QStringLiteral("modules"), {"reglages"}},
    };
    return t;
}

// Only the boolean true grants: "true" as text or 1 do not.
bool accorde(const Json &permissions, const QString &cle)
{
    return json::booleen(permissions, u8(cle), false);
}

} // namespace

const QList<QPair<QString, QStringList>> &droitsIntegres()
{
    // Declared before t, whose first rows copy it while they are being built.
    static const QStringList guichet = {"proprietaire", "president", "secretaire", "tresorier", "agent"};
    // An action without a row is refused to every built-in role but the owner. The voir_ rights of
    // sectionsPerso have none: only custom roles carry them.
    static const QList<QPair<QString, QStringList>> t = {
        {QStringLiteral("reunion"), guichet},
        {QStringLiteral("epargne"), guichet},
        {QStringLiteral("retrait"), guichet},
        {QStringLiteral("remboursement"), guichet},
        {QStringLiteral("depense"), guichet},
        {QStringLiteral("transfert"), guichet},
        {QStringLiteral("membres"), {"proprietaire", "president", "secretaire"}},
        {QStringLiteral("credit"), {"proprietaire", "president", "tresorier"}},
        {QStringLiteral("caisse"), {"proprietaire", "president", "tresorier"}},
        {QStringLiteral("reglages"), {"proprietaire", "president"}},
        {QStringLiteral("equipe"), {"proprietaire"}},
        {QStringLiteral("annuler"), {"proprietaire", "president", "secretaire", "tresorier"}},
        {QStringLiteral("valider"), {"proprietaire", "president", "tresorier"}},
        {QStringLiteral("gerer_org"), {"proprietaire"}},
        {QStringLiteral("rapports"),
            {"proprietaire", "president", "secretaire", "tresorier", "agent", "lecteur", "partenaire"}},
    };
    return t;
}

Json _carte(const Json &valeur)
{
    return json::carteOuVide(valeur);
}

QString monRole(const Json &org)
{
    const Json *r = json::trouver(org, "mon_role");
    if (!r || r->is_null())
        return kProprietaire;
    // The code is not checked here; one that no table knows matches no row in peut, which then
    // refuses.
    return json::enTexte(*r);
}

QString nomMonRole(const Json &org)
{
    const QString role = monRole(org);
    if (role == kPerso) {
        // Only a missing or null role_nom falls back to the general label.
        const Json *n = json::trouver(org, "role_nom");
        if (n && !n->is_null())
            return json::enTexte(*n);
        return QStringLiteral("Rôle sur mesure");
    }
    for (const auto &[code, libelle] : rolesIntegres())
        if (code == role)
            return libelle;
    return role;
}

bool peut(const Json &org, const QString &action)
{
    const QString role = monRole(org);
    if (role == kProprietaire)
        return true;
    if (role == kPerso) {
        // Moving money between cash boxes is part of managing them.
        const QString cle = action == QLatin1String("transfert") ? QStringLiteral("caisse") : action;
        // With caisse set to true, transfert passes; a transfert key in the map itself is never
        // read.
        return accorde(json::carte(org, "permissions"), cle);
    }
    for (const auto &[code, roles] : droitsIntegres())
        if (code == action)
            return roles.contains(role);
    // A misspelt action ends here, yet the owner never notices, having passed above.
    return false;
}

bool voit(const Json &org, const QString &section)
{
    const QString role = monRole(org);
    if (role == kProprietaire)
        return true;
    // Built-in roles see every section except bailleurs, which three of them share with the owner.
    // Seeing is not doing: lecteur opens reglages, but peut refuses it that action.
    if (role != kPerso) {
        if (section == QLatin1String("bailleurs"))
            return role == QLatin1String("president") || role == QLatin1String("secretaire")
                || role == QLatin1String("tresorier");
        return true;
    }
    const Json permissions = json::carte(org, "permissions");
    for (const auto &[nom, droits] : sectionsPerso()) {
        if (nom != section)
            continue;
        // A custom role granted only epargne sees the sections epargne and membres, since both
        // rows list that right.
        for (const QString &d : droits)
            if (accorde(permissions, d))
                return true;
        return false;
    }
    return false;
}

const QList<QPair<QString, QString>> &rolesIntegres()
{
    // These codes must match those in droitsIntegres. The perso row has no counterpart there, its
    // rights coming from the permissions map.
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("proprietaire"), QStringLiteral("Propriétaire")},
        {QStringLiteral("president"), QStringLiteral("Président(e)")},
        {QStringLiteral("secretaire"), QStringLiteral("Secrétaire")},
        {QStringLiteral("tresorier"), QStringLiteral("Trésorier(ère)")},
        {QStringLiteral("agent"), QStringLiteral("Agent de terrain")},
        {QStringLiteral("lecteur"), QStringLiteral("Lecteur")},
        {QStringLiteral("partenaire"), QStringLiteral("Partenaire")},
        {QStringLiteral("perso"), QStringLiteral("Rôle sur mesure")},
    };
    return t;
}

namespace {

Messager &messagerCourant()
{
    // Built on the first call, so it exists whatever the order in which static objects are
    // initialised. It starts empty.
    static Messager m;
    return m;
}

} // namespace

void definirMessager(Messager messager)
{
    messagerCourant() = std::move(messager);
}

void afficher(QObject *contexte, const QString &texte)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (messagerCourant())
        messagerCourant()(contexte, texte);
}

std::optional<QString> refusDroit(const Json &org, const QString &action)
{
    if (peut(org, action))
        return std::nullopt;
    // An agent asking for credit reads "Ton rôle (Agent de terrain) ne permet pas cette action",
    // with the label rather than the code.
    return QStringLiteral("Ton rôle (") + nomMonRole(org)
        + QStringLiteral(") ne permet pas cette action. Demande au propriétaire de l'organisation.");
}

bool verifierDroit(QObject *contexte, const Json &org, const QString &action)
{
    // Asked once, so the answer and the message cannot disagree. The caller must still stop on
    // false.
    const std::optional<QString> refus = refusDroit(org, action);
    if (refus)
        afficher(contexte, *refus);
    return !refus;
}

} // namespace equipe
