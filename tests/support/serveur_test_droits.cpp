// The caller's place in an organisation and the rights it gives, shared by
// every row rule and procedure of the test server.
#include "support/serveur_test_droits.h"
#include "support/serveur_test_etat.h"
#include "support/serveur_test_saisies.h"

#include "base/horloge.h"
#include "core/droits.h"
#include "core/periode_locale.h"
#include "core/requetes.h"

#include "engine/credits.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>

#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace serveur_test {

namespace {

// The server's property that lists its keyed procedures.
const char *const kProceduresAvecCle = "proceduresAvecCle";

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
    // The earliest end among the caller's rows that are not active: a
    // suspended row ends like an active one, and past that moment nothing
    // is left of it, not even the reading.
    qint64 finAutresMs = std::numeric_limits<qint64>::max();
    // A revoked row: an access that is over, whatever its end date.
    bool revoquee = false;
    bool equipe = false;
    bool bailleur = false;
    bool lectureComplete = false;
    // A donor's access suspended, revoked or not yet accepted: no place.
    bool bailleurFerme = false;
    // A donor whose convention gives no access ("aucun") or is closed.
    bool sansAcces = false;
};

// The last moment of an access (expire_le), itself still open: none when
// absent. An end that cannot be read has passed: no written text leaves
// an access open for ever.
qint64 finAcces(const Json &ligne)
{
    const Json &v = cellule(ligne, "expire_le");
    if (v.is_null())
        return std::numeric_limits<qint64>::max();
    const std::optional<QDateTime> fin = momentLisible(v);
    return fin ? fin->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The last moment of a donor's convention (date_fin, the whole day in UTC);
// passed when it cannot be read.
qint64 finConvention(const Json &bailleur)
{
    const Json &v = cellule(bailleur, "date_fin");
    if (v.is_null())
        return std::numeric_limits<qint64>::max();
    const std::optional<QDate> d = jourLisible(v);
    return d ? QDateTime(d->addDays(1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() - 1
             : std::numeric_limits<qint64>::min();
}

// Whether the team row e is a donor's access, and the donor row when one
// points to it.
bool estAccesBailleur(const ServeurTest &s, const Json &e, const Json &org, const Json **bailleur)
{
    *bailleur = nullptr;
    if (s.aTable(QStringLiteral("bailleurs")))
        for (const Json &b : s.lignesEnPlace(QStringLiteral("bailleurs")))
            if (cellule(b, "organisation_id") == org && !cellule(b, "equipe_id").is_null()
                && cellule(b, "equipe_id") == cellule(e, "id")) {
                *bailleur = &b;
                return true;
            }
    const QString role = json::texte(e, "role");
    if (role == QLatin1String("partenaire"))
        return true;
    if (role != QLatin1String("perso"))
        return false;
    const Json &id = cellule(e, "role_perso_id");
    for (const Json &r : s.lignesEnPlace(QStringLiteral("roles_org")))
        if (!id.is_null() && cellule(r, "id") == id && memeTexte(cellule(r, "nom"), nomRoleBailleur()))
            return true;
    return false;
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
        const Json *donneur = nullptr;
        if (estAccesBailleur(s, e, org, &donneur)) {
            // A donor has one access; any row of it that is not active
            // (invited, suspended, revoked) closes it, as does a donor row
            // marked suspended or revoked, or the end of its convention.
            p.bailleur = true;
            const QString etat = donneur ? json::texte(*donneur, "acces_etat") : QString();
            if (!memeTexte(cellule(e, "statut"), QStringLiteral("actif")) || etat == QLatin1String("suspendu")
                || etat == QLatin1String("revoque")) {
                p.bailleurFerme = true;
                continue;
            }
            p.lectureComplete = json::texte(e, "role") == QLatin1String("partenaire")
                || (donneur && json::texte(*donneur, "acces") == QLatin1String("lecture"));
            // A row from before the access levels names none: its team row
            // alone says what he sees.
            if (donneur)
                p.sansAcces = json::texte(*donneur, "acces") == QLatin1String("aucun")
                    || json::texte(*donneur, "statut") == QLatin1String("clos");
            if (donneur)
                p.finMs = std::min(p.finMs, finConvention(*donneur));
        }
        if (!memeTexte(cellule(e, "statut"), QStringLiteral("actif"))) {
            // The end of a row is read whatever its statut: suspending or
            // revoking an access never gives back what its end took.
            p.finAutresMs = std::min(p.finAutresMs, finAcces(e));
            p.revoquee = p.revoquee || memeTexte(cellule(e, "statut"), QStringLiteral("revoque"));
            continue;
        }
        if (!p.role.isEmpty())
            continue;
        p.role = json::texte(e, "role");
        p.finMs = std::min(p.finMs, finAcces(e));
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

Json orgPourDroits(const Place &p)
{
    return Json{{"mon_role", u8(p.role)}, {"permissions", p.permissions}};
}

} // namespace

bool Place::peut(const QString &droit) const
{
    return dansLEquipe() && !terminee && equipe::peut(orgPourDroits(*this), droit);
}

bool Place::peutUnDe(const QStringList &droits) const
{
    if (!dansLEquipe() || terminee)
        return false;
    const Json org = orgPourDroits(*this);
    for (const QString &d : droits)
        if (equipe::peut(org, d))
            return true;
    return false;
}

bool Place::voit(const QString &section) const
{
    return dansLEquipe() && !terminee && equipe::voit(orgPourDroits(*this), section);
}

Place placeDans(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    if (utilisateur.isEmpty() || !org.is_string())
        return {};
    const PlaceBrute &b = placeBrute(s, org, utilisateur);
    if (!b.equipe)
        return {};
    // An access is open up to its end, that moment included.
    const qint64 maintenant = Horloge::epochMs();
    const bool ouvert = !b.role.isEmpty() && maintenant <= b.finMs;
    if (b.bailleur) {
        // A donor's access that is closed closes every path at once.
        if (b.bailleurFerme || !ouvert)
            return {};
        if (b.sansAcces)
            return Place{kRoleLecteur, {}, true, false, true};
        return Place{b.role, b.permissions, true, b.lectureComplete};
    }
    if (ouvert)
        return Place{b.role, b.permissions};
    // The end date decides before the statut: an access whose end has
    // passed is over, whether its row says active, suspended or revoked.
    if (!b.role.isEmpty() || maintenant > b.finAutresMs || b.revoquee)
        return Place{kRoleLecteur, {}, false, false, true};
    // A suspended or invited person still reads while the access lasts.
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
    // A dashboard donor is of no team for the profiles: he reads none of
    // theirs, and they do not read his.
    for (const Json &e : s.lignesEnPlace(QStringLiteral("equipe_org")))
        if (memeTexte(cellule(e, "user_id"), utilisateur)
            && placeDans(s, cellule(e, "organisation_id"), utilisateur).litLesLignes())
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
    static const QStringList d = {QStringLiteral("reunion"), QStringLiteral("epargne"), QStringLiteral("retrait"),
        QStringLiteral("remboursement"), QStringLiteral("depense"), QStringLiteral("transfert"),
        QStringLiteral("credit"), QStringLiteral("caisse")};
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

Place exigerEquipeOuBailleur(const Appel &a, const Json &org)
{
    exigerConnexion(a);
    Place p = placeDans(a.serveur, org, a.utilisateur);
    if (!p.dansLEquipe() || p.terminee)
        throw refus(QStringLiteral("permission denied for organisation"));
    return p;
}

Place exigerEquipe(const Appel &a, const Json &org, const QString &message)
{
    exigerConnexion(a);
    Place p = placeDans(a.serveur, org, a.utilisateur);
    if (!p.litLesLignes())
        throw refus(message.isEmpty() ? QStringLiteral("permission denied for organisation") : message);
    return p;
}

Place exigerDroit(const Appel &a, const Json &org, const QString &droit, const QString &message)
{
    Place p = exigerEquipe(a, org, message);
    if (!p.peut(droit))
        throw refus(
            message.isEmpty() ? QStringLiteral("Ton rôle ne permet pas cette action (%1).").arg(droit) : message);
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
        if (!p.litLesLignes())
            return false;
        if (acces != Acces::Lire)
            return !p.bailleur && p.peutUnDe(regle.ecriture);
        return (regle.section.isEmpty() || p.voit(regle.section))
            && (regle.lecture.isEmpty() || p.peutUnDe(regle.lecture));
    };
}

void procedureAvecCle(ServeurTest &s, const QString &nom, Procedure procedure, Droits droits)
{
    if (!requetes::creatrice(nom))
        throw std::logic_error("procedure not keyed by the program: " + nom.toStdString());
    // Kept per caller and key, for this procedure of this server.
    auto reponses = std::make_shared<std::map<QString, Json>>();
    s.procedure(nom, [procedure = std::move(procedure), droits = std::move(droits), reponses](const Appel &a) -> Json {
        const QString cle = json::valeurTexte(a.parametres, requetes::kParametre);
        if (cle.isEmpty())
            return procedure(a);
        const QString k = a.utilisateur + QChar(0x1f) + cle;
        if (const auto it = reponses->find(k); it != reponses->end()) {
            // A key is no right: the caller may still make this call, or
            // gets its refusal.
            droits(a);
            return it->second;
        }
        Json r = procedure(a);
        reponses->emplace(k, r);
        return r;
    });
    QStringList noms = s.property(kProceduresAvecCle).toStringList();
    if (!noms.contains(nom))
        noms << nom;
    noms.sort();
    s.setProperty(kProceduresAvecCle, noms);
}

void exigerCodePermis(const Appel &a, const Json &ligne)
{
    if (!json::booleen(a.parametres, requetes::kInviteSeulement)
        || json::texte(ligne, "statut") == QLatin1String("invite"))
        return;
    throw ErreurSql{QStringLiteral("P0001"),
        json::texte(ligne, "user_id").isEmpty()
            ? QStringLiteral("Cet accès n'attend plus de code : rien n'a été changé.")
            : QStringLiteral("Cet accès est déjà utilisé : le code envoyé plus tôt a servi. Rien n'a été changé."),
        {}, {}, 400};
}

QStringList proceduresAvecCle(const ServeurTest &s)
{
    return s.property(kProceduresAvecCle).toStringList();
}

const QString &nomRoleBailleur()
{
    static const QString n = QStringLiteral("Bailleur · tableau de bord");
    return n;
}

std::optional<QDate> dateCloture(const ServeurTest &s, const Json &org)
{
    if (!s.aTable(QStringLiteral("clotures_periode")))
        return std::nullopt;
    // The organisation's rows, read by the rule the program reads its copy by.
    Json clot = Json::array();
    for (const Json &r : s.lignesEnPlace(QStringLiteral("clotures_periode")))
        if (cellule(r, "organisation_id") == org)
            clot.push_back(r);
    return periode_locale::fin(Json{{"clot", std::move(clot)}});
}

namespace {
[[noreturn]] void refusPeriode(const QDate &fin)
{
    throw ErreurSql{QStringLiteral("P0001"),
        QStringLiteral("La période jusqu'au ") + credits::dateFr(credits::jour(fin))
            + QStringLiteral(" est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir."),
        {}, {}, 400};
}
} // namespace

void exigerPeriodeOuverte(const ServeurTest &s, const Json &org, const QString &jour)
{
    const std::optional<QDate> fin = dateCloture(s, org);
    if (!fin)
        return;
    QDate d = QDate::fromString(jour.left(10), Qt::ISODate);
    if (!d.isValid())
        d = Horloge::maintenant().date();
    if (d > *fin)
        return;
    refusPeriode(*fin);
}

std::optional<QDate> jourLisible(const Json &valeur)
{
    return periode_locale::jourEcrit(valeur);
}

void exigerJourLisible(const ServeurTest &s, const Json &org, const Json &valeur)
{
    if (jourLisible(valeur))
        return;
    if (const std::optional<QDate> fin = dateCloture(s, org))
        refusPeriode(*fin);
    throw ErreurSql{QStringLiteral("P0001"),
        QStringLiteral("Date illisible : une date s'écrit AAAA-MM-JJ, un jour du calendrier."), {}, {}, 400};
}

Regle avecPeriode(const ServeurTest &s, Regle regle, QString colonneDate)
{
    const ServeurTest *serveur = &s;
    return [serveur, regle = std::move(regle), colonne = colonneDate.toStdString()](
               const Json &ligne, const QString &utilisateur, Acces acces) {
        if (!regle(ligne, utilisateur, acces))
            return false;
        if (acces == Acces::Lire)
            return true;
        const Json &org = cellule(ligne, "organisation_id");
        const std::optional<QDate> fin = dateCloture(*serveur, org);
        if (!fin)
            return true;
        const std::optional<QDate> jour = jourLisible(cellule(ligne, colonne));
        if (!jour || *jour <= *fin)
            refusPeriode(*fin);
        return true;
    };
}

std::function<void(const Json &)> controleJour(const ServeurTest &s, QString colonneDate)
{
    const ServeurTest *serveur = &s;
    return [serveur, colonne = colonneDate.toStdString()](const Json &ligne) {
        exigerJourLisible(*serveur, cellule(ligne, "organisation_id"), cellule(ligne, colonne));
    };
}

QString nouveauCodeInvitation()
{
    static const QString signes = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    for (int i = 0; i < 10; ++i)
        code += signes.at(int(QRandomGenerator::global()->bounded(signes.size())));
    return code;
}

Regle regleReference()
{
    return [](const Json &, const QString &utilisateur, Acces acces) {
        return acces == Acces::Lire && !utilisateur.isEmpty();
    };
}

Regle regleFermee()
{
    return [](const Json &, const QString &, Acces) { return false; };
}

} // namespace serveur_test
