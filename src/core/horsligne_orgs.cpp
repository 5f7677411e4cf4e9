// The list of the signed-in user's organisations ("orgs"), each row completed
// on the device with the user's role, and the refresh of the team rows of one
// stored snapshot.
#include "base/erreurs.h"
#include "base/lignes.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/fraicheur.h"
#include "core/operations.h"
#include "core/horsligne_etat.h"
#include "core/insertions.h"
#include "platform/db.h"
#include "platform/preferences.h"

namespace interne = horsligne::interne;

namespace {

using horsligne::etat::etat;

// The same key names the stored list and its freshness mark: ecrire and lire take it for the rows,
// marquer and perime for their age.
const QString kOrgs = QStringLiteral("orgs");
// Whose organisation list and snapshots the store holds.
const QString kCompteCopie = QStringLiteral("copie_utilisateur");

// (Maps are built outside coroutines: GCC 12 rejects brace-initialised JSON
// inside them.)
Json ligneProfil(const QString &uid, const QString &nom)
{
    return Json{{"id", u8(uid)}, {"nom_complet", u8(nom)}};
}

// Runs its requests strictly one after the other: the profile row, the invitations, then the list.
// A failed profile write or list read throws to the caller; a failed acceptance does not.
QCoro::Task<Json> lireOrganisations(QString uid, QString nomComplet)
{
    // The client is asked again after each wait: the one of the start may
    // be gone by then (a reference kept across a wait dangled).
    if (!etat().profilEcrit) {
        const Json ligne = ligneProfil(uid, nomComplet);
        insertions::exiger(QStringLiteral("profils"), ligne);
        auto profil = appli::db().table(QStringLiteral("profils")).upsert(ligne).executer();
        co_await std::move(profil);
        // Set only once the upsert has come back: when it throws, the flag stays false and the
        // next download writes the profile again.
        etat().profilEcrit = true;
    }
    // Done before the select below, so that an organisation joined by this call can already be in
    // the list that is read.
    try {
        auto accepter = appli::db().rpc(QStringLiteral("accepter_invitations"));
        co_await std::move(accepter);
    } catch (...) {
        // Accepting pending invitations is a courtesy; the list does not need it.
    }
    // "logo:config->>logo" takes the logo alone out of the configuration, as text under "logo",
    // the same field that poserOperations overwrites from a queued configuration.
    auto lecture =
        appli::db()
            .table(QStringLiteral("organisations"))
            .select(QStringLiteral("id, nom, pays_code, devise_reference, variante, reglemente, cree_le, supprimee_le, "
                                   "proprietaire_id, logo:config->>logo, types_organisation(code, nom)"))
            .executer();
    co_return co_await std::move(lecture);
}

// Gives the user's team rows whatever their "statut"; telechargerOrgs keeps the "actif" ones.
QCoro::Task<Json> lireMesRoles(QString uid)
{
    return appli::db()
        .table(QStringLiteral("equipe_org"))
        .select(QStringLiteral("organisation_id, role, statut"))
        .eq(QStringLiteral("user_id"), u8(uid))
        .executer();
}

// The answer is read as a map from organisation id to the fields that prendreRolePerso copies.
QCoro::Task<Json> lireMesPermissions()
{
    return appli::db().rpc(QStringLiteral("mes_permissions"));
}

// The result of a read, or nullopt when it failed.
QCoro::Task<std::optional<Json>> ouRien(QCoro::Task<Json> lecture)
{
    try {
        co_return co_await std::move(lecture);
    } catch (...) {
        // A failure stays distinct from an empty answer: telechargerOrgs keeps the stored role
        // when the roles could not be read, but not when they were read and the organisation is
        // missing.
        co_return std::nullopt;
    }
}

// Falls back from the name in the metadata to the email, then to a fixed word, so the profile row
// is not written with an empty name.
QString nomDuProfil(const Utilisateur &u)
{
    const QString nom = json::texte(u.metadonnees, "nom");
    if (!nom.isEmpty())
        return nom;
    if (!u.email.isEmpty())
        return u.email;
    return QStringLiteral("Utilisateur");
}

// Lays the queued changes of the organisation rows over the list: sent
// operations first, then pending ones, so the most recent change wins.
void poserOperations(Json &lignes)
{
    const QStringList types = {QStringLiteral("org_maj"), QStringLiteral("org_config")};
    for (Json &ligne : lignes) {
        for (const auto &op : horsligne::operationsDe(json::texte(ligne, "id"), types)) {
            if (json::texte(*op, "type") == QLatin1String("org_maj")) {
                // Only the fields named in the operation are replaced; the rest of the row stays
                // as downloaded.
                const Json &champs = json::champ(*op, "champs");
                if (champs.is_object())
                    for (auto c = champs.begin(); c != champs.end(); ++c)
                        ligne[c.key()] = c.value();
            } else if (const Json &cfg = json::champ(*op, "cfg"); cfg.is_object()) {
                // The queued cfg counts as the whole configuration: when it has no "logo" key, the
                // row's logo becomes null instead of keeping the downloaded one.
                const Json *logo = json::trouver(cfg, "logo");
                ligne["logo"] = logo ? *logo : Json();
            }
        }
    }
}

// Sets all three fields, to null where source lacks one, so that values from two sources are never
// mixed in a row.
void prendreRolePerso(Json &ligne, const Json &source)
{
    for (const char *k : {"permissions", "limites", "role_nom"}) {
        const Json *v = json::trouver(source, k);
        ligne[k] = v ? *v : Json();
    }
}

// True only when both accounts are known and differ. With "a" recorded and "b" signed in, the copy
// is another's; with nothing recorded it is not, and verifierCompte then records "b" without
// erasing.
bool copieDUnAutre(const QString &uid)
{
    if (uid.isEmpty())
        return false;
    const QString proprietaire = Preferences::instance().texte(kCompteCopie).value_or(QString());
    return !proprietaire.isEmpty() && proprietaire != uid;
}

// Groups the three answers so that they pass through one call of Local::net.
struct LecturesEquipe
{
    Json equipe, roles, profils;
};

QCoro::Task<Json> equipeComplete(QString id, bool avecRolePerso)
{
    QString colonnes = QStringLiteral("id, email, user_id, role, statut, cree_le, accepte_le, nom, code_indice, "
                                      "code_expire_le, appareil, expire_le, derniere_activite");
    if (avecRolePerso)
        colonnes += QStringLiteral(", role_perso_id");
    return horsligne::etat::lireEquipeOrg(id, colonnes);
}

QCoro::Task<Json> equipeAvecRepli(QString id)
{
    // Any ErreurBackend leads to the second read, not just a missing column; other exceptions go
    // straight to the caller.
    try {
        auto t = equipeComplete(id, true);
        co_return co_await std::move(t);
    } catch (const ErreurBackend &) {
        // Older servers have no custom roles.
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block. If this
    // read fails too, its error reaches the caller.
    auto t = equipeComplete(id, false);
    co_return co_await std::move(t);
}

QCoro::Task<Json> rolesOuVide(QString id)
{
    try {
        auto lecture = appli::db()
                           .table(QStringLiteral("roles_org"))
                           .select(QStringLiteral("id, nom, description, permissions, limites, cree_le"))
                           .eq(QStringLiteral("organisation_id"), u8(id))
                           .order(QStringLiteral("nom"))
                           .executer();
        co_return co_await std::move(lecture);
    } catch (const ErreurBackend &) {
        // Only a backend error reads as "no custom roles". Any other exception leaves through
        // lireEquipe, and actualiserEquipe then stores nothing.
        co_return Json::array();
    }
}

// A failed read gives an empty list, which actualiserEquipe takes as a reason to keep the names
// already stored.
QCoro::Task<Json> profilsOuVide()
{
    return interne::sur(
        appli::db().table(QStringLiteral("profils")).select(QStringLiteral("id, nom_complet")).executer());
}

QCoro::Task<LecturesEquipe> lireEquipe(QString id)
{
    // The three reads run at the same time.
    auto equipe = equipeAvecRepli(id);
    auto roles = rolesOuVide(id);
    auto profils = profilsOuVide();
    LecturesEquipe r;
    // QCoro tasks start when they are called, so these waits only collect the answers: the total
    // is about the longest read, not the sum of the three.
    r.equipe = co_await std::move(equipe);
    r.roles = co_await std::move(roles);
    r.profils = co_await std::move(profils);
    co_return r;
}

} // namespace

// Empty both without an installed backend and without a signed-in user; callers treat the two
// alike.
QString Local::utilisateurActuel()
{
    if (!Backend::estInstalle())
        return {};
    const auto u = Backend::principal().utilisateur();
    return u ? u->id : QString();
}

QCoro::Task<> horsligne::interne::verifierCompte()
{
    // While nobody is signed in the copies and their recorded owner stay, so the same person finds
    // them again at the next sign-in.
    const QString uid = Local::utilisateurActuel();
    if (uid.isEmpty())
        co_return;
    if (copieDUnAutre(uid))
        HL_ATTENDRE(Local::viderCopie());
    // Comes after the erasing: recorded earlier, an erasing that failed would leave the other
    // account's copies marked as this user's. The comparison spares a write at each call, since
    // Local::orgs comes here on every read.
    if (Preferences::instance().texte(kCompteCopie).value_or(QString()) != uid)
        Preferences::instance().ecrireTexte(kCompteCopie, uid);
}

QCoro::Task<> horsligne::interne::telechargerOrgs()
{
    const auto utilisateur = appli::db().utilisateur();
    if (!utilisateur)
        throw ErreurAuth(QStringLiteral("Aucun utilisateur connecté"));
    const QString uid = utilisateur->id;
    HL_ATTENDRE(interne::verifierCompte());

    std::function<QCoro::Task<Json>()> lecture = [uid, nom = nomDuProfil(*utilisateur)]() {
        // The coroutine takes its arguments by value, so its frame holds its own copies and does
        // not depend on this lambda staying alive.
        return lireOrganisations(uid, nom);
    };
    auto tacheListe = Local::net<Json>(std::move(lecture), 15);
    // A failure here ends the download before anything is written to the list. The two reads that
    // follow may fail without stopping it.
    const Json telecharges = co_await std::move(tacheListe);

    std::function<QCoro::Task<Json>()> roles = [uid]() { return lireMesRoles(uid); };
    std::function<QCoro::Task<Json>()> permissions = &lireMesPermissions;
    // Both tasks are started before either is awaited, so they run together.
    auto tacheRoles = ouRien(Local::net<Json>(std::move(roles), 15));
    auto tachePermissions = ouRien(Local::net<Json>(std::move(permissions), 15));
    const std::optional<Json> mesRoles = co_await std::move(tacheRoles);
    const std::optional<Json> mesPermissions = co_await std::move(tachePermissions);

    QHash<QString, QString> roleDe;
    if (mesRoles && mesRoles->is_array())
        for (const Json &r : *mesRoles)
            if (json::texte(r, "statut") == QLatin1String("actif"))
                roleDe.insert(json::texte(r, "organisation_id"), json::texte(r, "role"));

    // The rows stored until now, by id: they supply the role or the custom permissions that the
    // server did not give this time.
    QHash<QString, Json> avant;
    // A stored list that cannot be read (damaged) is replaced as a missing one.
    const JsonPtr stocke = horsligne::etat::lireOuRien(kOrgs);
    if (stocke->is_array())
        for (const Json &l : *stocke)
            if (l.is_object())
                avant.insert(json::texte(l, "id"), l);

    Json lignes = Json::array();
    for (const Json &t : Local::liste(telecharges)) {
        Json ligne = t;
        const QString id = json::texte(t, "id");
        const auto precedente = avant.constFind(id);
        // The first match wins: owner, active team role, stored role when the roles could not be
        // read, else "lecteur", the narrowest assumption made here. For example a stored "perso"
        // stays "perso" after a failed read, but becomes "lecteur" when the read succeeded without
        // an active row for this organisation.
        QString role;
        if (json::texte(t, "proprietaire_id") == uid)
            role = QStringLiteral("proprietaire");
        else if (roleDe.contains(id))
            role = roleDe.value(id);
        else if (!mesRoles && precedente != avant.constEnd())
            role = json::texte(*precedente, "mon_role", QStringLiteral("lecteur"));
        else
            role = QStringLiteral("lecteur");
        ligne["mon_role"] = u8(role);
        if (role == QLatin1String("perso")) {
            std::optional<Json> source;
            // The server's entry for this organisation comes first. Without one, even after a
            // successful read, the previous row serves, provided it holds a permissions map;
            // otherwise the three fields are left out of the row.
            const Json *p = mesPermissions ? json::trouver(*mesPermissions, u8(id)) : nullptr;
            if (p && p->is_object())
                source = *p;
            else if (precedente != avant.constEnd()) {
                const Json *sp = json::trouver(*precedente, "permissions");
                if (sp && sp->is_object())
                    source = *precedente;
            }
            if (source)
                prendreRolePerso(ligne, *source);
        }
        lignes.push_back(std::move(ligne));
    }
    // Laid last, over the finished rows, so that changes still waiting to be sent are not hidden
    // by the older values just downloaded.
    poserOperations(lignes);

    Local::marquer(kOrgs);
    // Both texts are taken before lignes is moved away and the stored list replaced; synchro is
    // then incremented only when they differ, so a refresh that brings nothing new goes
    // unannounced.
    const std::string ancien = json::encoder(*horsligne::etat::lireOuRien(kOrgs));
    const std::string nouveau = json::encoder(lignes);
    Local::ecrire(kOrgs, std::move(lignes));
    if (nouveau != ancien)
        Local::synchro().incrementer();
}

// Waits for the network only when no list is stored. A stale list is returned at once while its
// download runs in the background, and a later call gives the new one.
QCoro::Task<Json> Local::orgs()
{
    HL_ATTENDRE(interne::verifierCompte());
    JsonPtr stocke = horsligne::etat::lireOuRien(kOrgs);
    if (stocke->is_null()) {
        HL_ATTENDRE(interne::telechargerOrgs());
        stocke = lire(kOrgs);
    } else if (perime(kOrgs, fraicheur::kListeOrgs)) {
        fond<void>(&interne::telechargerOrgs);
    }
    Json r = Json::array();
    for (const Json &l : liste(stocke))
        if (json::estNul(l, "supprimee_le"))
            r.push_back(l);
    co_return r;
}

Json Local::orgsSupprimees()
{
    Json r = Json::array();
    // Another account's trash is not shown; its copies are erased on the
    // next read of the list.
    if (copieDUnAutre(utilisateurActuel()))
        return r;
    for (const Json &l : liste(lire(kOrgs)))
        if (!json::estNul(l, "supprimee_le"))
            r.push_back(l);
    return r;
}

// Lays local over the stored row at once, then queues serveur for sending. The two are separate
// because the device's row and the server's may need different fields; a null or empty serveur
// makes the change local only. An unknown id changes no row, yet serveur is still queued.
QCoro::Task<> Local::modifierOrg(QString id, Json local, Json serveur)
{
    Json lignes = liste(lire(kOrgs));
    for (Json &l : lignes) {
        if (json::texte(l, "id") == id) {
            if (local.is_object())
                for (auto it = local.begin(); it != local.end(); ++it)
                    l[it.key()] = it.value();
            break;
        }
    }
    ecrire(kOrgs, std::move(lignes));
    synchro().incrementer();
    if (serveur.is_object() && !serveur.empty())
        HL_ATTENDRE(empiler(operations::orgMaj(id, std::move(serveur))));
}

// Removes the organisation from this device, its row first and then its snapshot; no operation is
// queued here for the server.
void Local::oublierOrg(const QString &id)
{
    Json garde = Json::array();
    for (const Json &l : liste(lire(kOrgs)))
        if (json::texte(l, "id") != id)
            garde.push_back(l);
    ecrire(kOrgs, std::move(garde));
    const QString cle = QStringLiteral("org_") + id;
    Preferences::instance().retirer(cle);
    oublierCle(cle);
    synchro().incrementer();
}

QCoro::Task<> Local::actualiserEquipe(QString id)
{
    // Taken before the reads, since the answer may miss whatever changed on the server while they
    // were running.
    const QDateTime debut = Horloge::maintenant();
    std::function<QCoro::Task<LecturesEquipe>()> lecture = [id]() { return lireEquipe(id); };
    auto tache = net<LecturesEquipe>(std::move(lecture), 20);
    const LecturesEquipe lu = co_await std::move(tache);
    const QString cle = QStringLiteral("org_") + id;
    // Read after the wait, so that changes stored meanwhile are kept. No wait may be added from
    // here to ecrireInstantane: mouvementsRepris can move the movements out of the cached
    // snapshot, which must be replaced at once.
    JsonPtr instantane = lire(cle);
    // Without a stored snapshot the answer is dropped: team rows alone do not make one.
    if (!instantane->is_object())
        co_return;
    // Everything but the movements is copied; they are the stored ones,
    // taken over by the new snapshot (not copied), and not written again.
    const Json *mv = json::trouver(*instantane, "mv");
    const bool liste = mv && (mv->is_array() || compact::estBloc(*mv));
    // Counted now because the list may be emptied by the move below.
    const size_t stockes = liste ? Lignes(*mv).size() : 0;
    Json copie = horsligne::etat::carteReservee(instantane->size());
    for (const auto &[k, v] : instantane->get_ref<const Json::object_t &>())
        copie[k] = liste && k == "mv" ? Json() : v;
    // The caller's reference is given up here so that the movements can be moved rather than
    // copied; mv points into that snapshot and must not be used afterwards.
    if (liste)
        copie["mv"] = interne::mouvementsRepris(cle, std::move(instantane));
    copie["equipe"] = lu.equipe;
    copie["roles"] = lu.roles;
    // An empty answer may be a failed read, so the names copied from the old snapshot then stay.
    if (lu.profils.is_array() && !lu.profils.empty()) {
        Json noms = Json::object();
        for (const Json &p : lu.profils)
            noms[u8(json::texte(p, "id"))] = u8(json::texte(p, "nom_complet"));
        copie["noms"] = std::move(noms);
    }
    etat().equipeLe.insert(id, debut);
    // With 2500 movements taken over, stockes is 2500 too: none counts as new, and only the rest
    // of the snapshot needs writing when the store still holds what this run knows.
    interne::ecrireInstantane(cle, std::move(copie), stockes);
}
