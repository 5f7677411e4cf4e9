// The caller's place in an organisation and the rights it gives, shared by
// every row rule and procedure of the test server.
#include "support/serveur_test_droits.h"
#include "support/serveur_test_etat.h"

#include "base/horloge.h"
#include "core/droits.h"

#include <QDateTime>
#include <QSet>

#include <limits>
#include <unordered_map>

namespace serveur_test {

namespace {

const QString kRoleProprietaire = QStringLiteral("proprietaire");
const QString kRoleLecteur = QStringLiteral("lecteur");

const Json &cellule(const Json &ligne, std::string_view colonne)
{
    static const Json nul;
    const Json *v = json::trouver(ligne, colonne);
    return v ? *v : nul;
}

bool memeTexte(const Json &cellule, const QString &texte)
{
    return cellule.is_string() && qs(cellule.get_ref<const std::string &>()) == texte;
}

// What a team row gives before the clock is read: the role of an active
// row until its access ends, and whether any row at all names the caller.
struct PlaceBrute
{
    QString role;
    Json permissions = Json::object();
    qint64 finMs = std::numeric_limits<qint64>::max();
    bool equipe = false;
};

// The moment an access ends (expire_le): none when absent or unreadable.
qint64 finAcces(const Json &ligne)
{
    const Json &v = cellule(ligne, "expire_le");
    if (!v.is_string())
        return std::numeric_limits<qint64>::max();
    const QDateTime fin = QDateTime::fromString(qs(v.get_ref<const std::string &>()), Qt::ISODate);
    return fin.isValid() ? fin.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
}

PlaceBrute calculer(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    PlaceBrute p;
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (cellule(o, "id") == org && memeTexte(cellule(o, "proprietaire_id"), utilisateur)) {
            p.role = kRoleProprietaire;
            p.equipe = true;
            return p;
        }
    for (const Json &e : s.lignesEnPlace(QStringLiteral("equipe_org"))) {
        if (cellule(e, "organisation_id") != org || !memeTexte(cellule(e, "user_id"), utilisateur))
            continue;
        p.equipe = true;
        if (!p.role.isEmpty() || !memeTexte(cellule(e, "statut"), QStringLiteral("actif")))
            continue;
        p.role = json::texte(e, "role");
        p.finMs = finAcces(e);
        if (p.role == QLatin1String("perso")) {
            // A custom role grants what its row in roles_org grants, and
            // nothing when the row is gone.
            const Json &id = cellule(e, "role_perso_id");
            for (const Json &r : s.lignesEnPlace(QStringLiteral("roles_org")))
                if (!id.is_null() && cellule(r, "id") == id && cellule(r, "organisation_id") == org)
                    p.permissions = equipe::_carte(cellule(r, "permissions"));
        }
    }
    return p;
}

// A row rule runs once per row of a read: the places of the last caller
// are kept until any row of the server changes.
struct Memoire
{
    const ServeurTest *serveur = nullptr;
    std::uint64_t generation = 0;
    QString utilisateur;
    std::unordered_map<std::string, PlaceBrute> places;
};

const PlaceBrute &placeBrute(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    thread_local Memoire m;
    const std::uint64_t generation = generationLignes().load();
    if (m.serveur != &s || m.generation != generation || m.utilisateur != utilisateur) {
        m.serveur = &s;
        m.generation = generation;
        m.utilisateur = utilisateur;
        m.places.clear();
    }
    std::string cle = org.is_string() ? org.get_ref<const std::string &>() : org.dump();
    auto it = m.places.find(cle);
    if (it == m.places.end())
        it = m.places.emplace(std::move(cle), calculer(s, org, utilisateur)).first;
    return it->second;
}

Json orgPourDroits(const Place &p) { return Json{{"mon_role", u8(p.role)}, {"permissions", p.permissions}}; }

} // namespace

bool Place::peut(const QString &droit) const { return dansLEquipe() && equipe::peut(orgPourDroits(*this), droit); }

bool Place::peutUnDe(const QStringList &droits) const
{
    if (!dansLEquipe())
        return false;
    const Json org = orgPourDroits(*this);
    for (const QString &d : droits)
        if (equipe::peut(org, d))
            return true;
    return false;
}

bool Place::voit(const QString &section) const { return dansLEquipe() && equipe::voit(orgPourDroits(*this), section); }

Place placeDans(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    if (utilisateur.isEmpty() || !org.is_string())
        return {};
    const PlaceBrute &b = placeBrute(s, org, utilisateur);
    if (!b.equipe)
        return {};
    if (!b.role.isEmpty() && Horloge::epochMs() < b.finMs)
        return Place{b.role, b.permissions};
    return Place{kRoleLecteur};
}

bool membreDeOrg(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    return placeDans(s, org, utilisateur).dansLEquipe();
}

bool aLeDroit(const ServeurTest &s, const Json &org, const QString &utilisateur, const QString &droit)
{
    return placeDans(s, org, utilisateur).peut(droit);
}

namespace {
// The organisations whose team counts utilisateur.
QSet<QString> organisationsDe(const ServeurTest &s, const QString &utilisateur)
{
    QSet<QString> r;
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (memeTexte(cellule(o, "proprietaire_id"), utilisateur))
            r.insert(json::texte(o, "id"));
    for (const Json &e : s.lignesEnPlace(QStringLiteral("equipe_org")))
        if (memeTexte(cellule(e, "user_id"), utilisateur))
            r.insert(json::texte(e, "organisation_id"));
    return r;
}
} // namespace

bool memeEquipe(const ServeurTest &s, const QString &un, const QString &autre)
{
    if (un.isEmpty() || autre.isEmpty())
        return false;
    return organisationsDe(s, un).intersects(organisationsDe(s, autre));
}

const QStringList &droitsGuichet()
{
    static const QStringList d = {QStringLiteral("reunion"),  QStringLiteral("epargne"),  QStringLiteral("retrait"),
                                  QStringLiteral("remboursement"), QStringLiteral("depense"), QStringLiteral("transfert"),
                                  QStringLiteral("credit"),   QStringLiteral("caisse")};
    return d;
}

void remplacerInvitation(ServeurTest &s, const QString &equipeId, const Json &nouvelle)
{
    if (!s.aTable(QStringLiteral("invitations")))
        return;
    Json gardees = Json::array();
    for (const Json &i : s.lignes(QStringLiteral("invitations")))
        if (json::texte(i, "equipe_id") != equipeId)
            gardees.push_back(i);
    s.vider(QStringLiteral("invitations"));
    if (!gardees.empty())
        s.semer(QStringLiteral("invitations"), gardees);
    if (!nouvelle.is_null())
        s.semer(QStringLiteral("invitations"), nouvelle);
}

void exigerConnexion(const Appel &a)
{
    if (a.utilisateur.isEmpty())
        throw refus(QStringLiteral("Connexion requise"));
}

Place exigerEquipe(const Appel &a, const Json &org, const QString &message)
{
    exigerConnexion(a);
    Place p = placeDans(a.serveur, org, a.utilisateur);
    if (!p.dansLEquipe())
        throw refus(message.isEmpty() ? QStringLiteral("permission denied for organisation") : message);
    return p;
}

Place exigerDroit(const Appel &a, const Json &org, const QString &droit, const QString &message)
{
    Place p = exigerEquipe(a, org, message);
    if (!p.peut(droit))
        throw refus(message.isEmpty() ? QStringLiteral("Ton rôle ne permet pas cette action (%1).").arg(droit) : message);
    return p;
}

Regle regleOrg(const ServeurTest &s, RegleOrg regle)
{
    const ServeurTest *serveur = &s;
    return [serveur, regle = std::move(regle)](const Json &ligne, const QString &utilisateur, Acces acces) {
        if (utilisateur.isEmpty())
            return false;
        const Place p = regle.organisation ? placeDans(*serveur, regle.organisation(*serveur, ligne), utilisateur)
                                           : placeDans(*serveur, cellule(ligne, "organisation_id"), utilisateur);
        if (!p.dansLEquipe())
            return false;
        if (acces != Acces::Lire)
            return p.peutUnDe(regle.ecriture);
        return (regle.section.isEmpty() || p.voit(regle.section)) && (regle.lecture.isEmpty() || p.peutUnDe(regle.lecture));
    };
}

Regle regleReference()
{
    return [](const Json &, const QString &utilisateur, Acces acces) { return acces == Acces::Lire && !utilisateur.isEmpty(); };
}

Regle regleFermee()
{
    return [](const Json &, const QString &, Acces) { return false; };
}

} // namespace serveur_test
