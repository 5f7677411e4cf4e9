/*
 * Turns team rows held as JSON into labels, states and options, builds the fields that an option
 * or an invitation sends, and makes the server calls that carry them. The display functions keep
 * no state, and those that judge an access take maintenant from the caller. A role choice travels
 * as one string, either a code or "perso:" followed by an id: choixDe builds it, and libelleChoix,
 * changementRole and parametresInvitation take it apart. The coroutines at the end send table
 * writes through Local::net and procedures through Local::appeler, and turn an answer without the
 * expected row or code into a Refus.
 */
#include "team/equipe_liste.h"
#include "base/libelles.h"
#include "base/horloge.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/droits.h"
#include "core/requetes.h"
#include "team/roles.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace equipe {

namespace {

const QString kPersoEquipeListe = QStringLiteral("perso");
const QString kPrefixePerso = QStringLiteral("perso:");

// The custom role of that id among roles, or nullptr.
const Json *rolePerso(const Json &roles, const QString &id)
{
    // An empty id is turned away first, since it would match an entry whose own id reads as empty.
    // The pointer returned below points into roles, so roles must outlive it.
    if (!roles.is_array() || id.isEmpty())
        return nullptr;
    for (const Json &r : roles)
        if (json::texte(r, "id") == id)
            return &r;
    return nullptr;
}

QString nomRolePerso(const Json &roles, const QString &id)
{
    const Json *r = rolePerso(roles, id);
    const QString nom = r ? json::texte(*r, "nom") : QString();
    return nom.isEmpty() ? libelleRole(kPersoEquipeListe) : nom;
}

} // namespace

QString libelleRole(const QString &code)
{
    return libelleDe(rolesIntegres(), code, code);
}

const QList<QPair<QString, QString>> &descriptionsRoles()
{
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("president"),
            QStringLiteral("Tout voir et tout faire, sauf gérer l'équipe et supprimer l'organisation")},
        {QStringLiteral("secretaire"), QStringLiteral("Réunions, présences et membres")},
        {QStringLiteral("tresorier"), QStringLiteral("Réunions, crédits, caisse, devises et validations")},
        {QStringLiteral("agent"), QStringLiteral("Saisir les réunions seulement")},
        {QStringLiteral("lecteur"), QStringLiteral("Tout voir, ne rien modifier")},
        {QStringLiteral("partenaire"), QStringLiteral("Voir les rapports (bailleur, ONG, fédération)")},
    };
    return t;
}

QString descriptionRole(const QString &code)
{
    return libelleDe(descriptionsRoles(), code);
}

const QList<Duree> &durees()
{
    static const QList<Duree> t = {
        {QStringLiteral("Sans limite"), std::nullopt},
        {QStringLiteral("7 jours"), 7},
        {QStringLiteral("30 jours"), 30},
        {QStringLiteral("90 jours"), 90},
        {QStringLiteral("1 an"), 365},
    };
    return t;
}

std::optional<QString> finAcces(std::optional<int> jours, const QDateTime &maintenant)
{
    if (!jours)
        return std::nullopt;
    // A day counts as 86400 seconds in UTC, so 7 days end exactly 604800 seconds later even across
    // a change of local clock time. The qint64 cast keeps the product from overflowing int, which
    // would happen above 24855 days.
    return maintenant.toUTC().addSecs(qint64(*jours) * 86400).toString(Qt::ISODateWithMs);
}

QString messageDuree(std::optional<int> jours)
{
    if (!jours)
        return QStringLiteral("Accès sans limite de durée.");
    return QStringLiteral("Accès valable encore ") + QString::number(*jours) + QStringLiteral(" jours.");
}

std::optional<QDateTime> moment(const Json &valeur)
{
    // A null or a number in a date field is treated as no moment, without trying to parse it.
    if (!valeur.is_string())
        return std::nullopt;
    return Horloge::lireMoment(json::commeTexte(valeur));
}

QString dateHeure(const Json &valeur)
{
    const std::optional<QDateTime> m = moment(valeur);
    if (!m)
        return {};
    const QDateTime l = m->toLocalTime();
    const QDate j = l.date();
    const QTime h = l.time();
    // Pads to two digits, so 7 becomes 07 and the lines keep one width.
    auto deux = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return deux(j.day()) + QLatin1Char('/') + deux(j.month()) + QLatin1Char('/') + QString::number(j.year())
        + QLatin1Char(' ') + deux(h.hour()) + QLatin1Char(':') + deux(h.minute());
}

QString nomDe(const Json &ligne, const Json &noms)
{
    const QString nom = json::texte(ligne, "nom");
    if (!nom.isEmpty())
        return nom;
    const QString uid = json::texte(ligne, "user_id");
    if (noms.is_object() && !uid.isEmpty()) {
        const QString n = json::texte(noms, u8(uid));
        if (!n.isEmpty())
            return n;
    }
    const QString email = json::texte(ligne, "email");
    return email.isEmpty() ? QStringLiteral("Membre") : email;
}

QString roleDe(const Json &ligne, const Json &roles)
{
    const QString code = json::texte(ligne, "role");
    if (code != kPersoEquipeListe)
        return libelleRole(code);
    return nomRolePerso(roles, json::texte(ligne, "role_perso_id"));
}

QString libelleChoix(const QString &choix, const Json &roles)
{
    // Cuts the six characters of the prefix: "perso:ab12" looks up the custom role ab12.
    if (choix.startsWith(kPrefixePerso))
        return nomRolePerso(roles, choix.mid(kPrefixePerso.size()));
    return libelleRole(choix);
}

Acces acces(const Json &ligne, const QDateTime &maintenant)
{
    // Comes before statut is read, so that a past end wins over it. The comparison is strict: an
    // access ending exactly at maintenant is not over yet. An absent or unreadable expire_le means
    // no end.
    if (const std::optional<QDateTime> fin = moment(json::champ(ligne, "expire_le")); fin && *fin < maintenant)
        return Acces::Termine;
    const QString statut = json::texte(ligne, "statut");
    if (statut == QLatin1String("actif"))
        return Acces::Actif;
    if (statut == QLatin1String("suspendu"))
        return Acces::Suspendu;
    // Reached by "invite" and also by a missing or unknown statut.
    return Acces::Invite;
}

QString iconeAcces(const Json &ligne, const QDateTime &maintenant)
{
    switch (acces(ligne, maintenant)) {
    case Acces::Termine: return QStringLiteral("timer_off");
    case Acces::Actif:
        // Among active rows, a device text starting with "Navigateur" gets the globe icon and
        // other devices the person.
        return json::texte(ligne, "appareil").startsWith(QLatin1String("Navigateur")) ? QStringLiteral("public")
                                                                                      : QStringLiteral("person");
    case Acces::Suspendu: return QStringLiteral("block");
    case Acces::Invite: break;
    }
    return QStringLiteral("key");
}

QString sousTitre(const Json &ligne, const Json &roles, const QDateTime &maintenant)
{
    const Acces a = acces(ligne, maintenant);
    // Stays in place for Acces::Invite, the one state the tests below do not name.
    QString etat = QStringLiteral("invitation envoyée, pas encore utilisée");
    if (a == Acces::Termine)
        etat = QStringLiteral("accès terminé");
    else if (a == Acces::Actif)
        etat = QStringLiteral("actif");
    else if (a == Acces::Suspendu)
        etat = QStringLiteral("suspendu");
    QStringList l;
    l << roleDe(ligne, roles) + QStringLiteral(" · ") + etat;
    const QString appareil = json::texte(ligne, "appareil");
    if (!appareil.isEmpty())
        l << appareil;
    const QString derniere = dateHeure(json::champ(ligne, "derniere_activite"));
    if (!derniere.isEmpty())
        l << QStringLiteral("Dernière opération : ") + derniere;
    const QString fin = dateHeure(json::champ(ligne, "expire_le"));
    // Once the access is over the state already says so, and "until" with a past date would
    // mislead.
    if (!fin.isEmpty() && a != Acces::Termine)
        l << QStringLiteral("Accès jusqu'au ") + fin;
    const QString code = dateHeure(json::champ(ligne, "code_expire_le"));
    // A code date left on a row that has since become active or suspended is not shown.
    if (!code.isEmpty() && json::texte(ligne, "statut") == QLatin1String("invite"))
        l << QStringLiteral("Code valable jusqu'au ") + code;
    return l.join(QLatin1Char('\n'));
}

// Lays champs over a copy of entree, one level deep: {nom: A, statut: actif} with {statut:
// suspendu} gives {nom: A, statut: suspendu}. A null in champs overwrites the old value and does
// not remove the key, and a nested object is replaced whole. Anything but an object counts as
// empty.
Json fusionner(const Json &entree, const Json &champs)
{
    Json r = entree.is_object() ? entree : Json::object();
    if (champs.is_object())
        for (auto it = champs.begin(); it != champs.end(); ++it)
            r[it.key()] = it.value();
    return r;
}

Json lignesAffichees(const Json &equipe, const QSet<QString> &retires, const QHash<QString, Json> &surcouche)
{
    Json r = Json::array();
    if (!equipe.is_array())
        return r;
    for (const Json &l : equipe) {
        if (!l.is_object())
            continue;
        const QString id = json::texte(l, "id");
        // The owner has the card of its own; a server that keeps a team row
        // for the owner must not offer to suspend or remove it.
        if (retires.contains(id) || json::texte(l, "role") == QLatin1String("proprietaire"))
            continue;
        // For an id without changes, value() yields a null Json, which fusionner ignores, so the
        // row goes through unchanged. The rows are copies; equipe itself is not modified.
        r.push_back(fusionner(l, surcouche.value(id)));
    }
    return r;
}

QString titreProprietaire(const Json &org, const Json &noms, const QString &moi)
{
    const QString proprio = json::texte(org, "proprietaire_id");
    if (noms.is_object() && !proprio.isEmpty()) {
        const QString n = json::texte(noms, u8(proprio));
        if (!n.isEmpty())
            return n;
    }
    // Without the emptiness test, an organisation with no owner id would match an empty moi and
    // show "Moi".
    if (!proprio.isEmpty() && proprio == moi)
        return QStringLiteral("Moi");
    return libelleRole(QStringLiteral("proprietaire"));
}

// Builds the options in display order. The stored statut decides which appear, not the state from
// acces, so a row past its expire_le keeps the options of its statut.
QList<OptionMembre> optionsMembre(const Json &ligne)
{
    const QString statut = json::texte(ligne, "statut");
    QList<OptionMembre> o;
    o << OptionMembre{QStringLiteral("activite"), QStringLiteral("Son activité"), {}, QStringLiteral("history")};
    o << OptionMembre{QStringLiteral("role"), QStringLiteral("Changer le rôle"), {}, QStringLiteral("badge")};
    // Needs an id because this option edits the custom role itself, which other people may share.
    if (json::texte(ligne, "role") == kPersoEquipeListe && !json::texte(ligne, "role_perso_id").isEmpty())
        o << OptionMembre{QStringLiteral("droits"), QStringLiteral("Modifier ses droits et limites"),
            QStringLiteral("Change le rôle sur mesure pour tous ceux qui l'ont"), QStringLiteral("tune")};
    o << OptionMembre{QStringLiteral("duree"), QStringLiteral("Durée de l'accès"), {}, QStringLiteral("timer")};
    // The key stays "code" in both cases; only the title depends on whether the person has yet to
    // use the invitation.
    o << OptionMembre{QStringLiteral("code"),
        statut == QLatin1String("invite") ? QStringLiteral("Nouveau lien et nouveau code")
                                          : QStringLiteral("Nouvel appareil (nouveau lien et code)"),
        QStringLiteral("L'ancien code ou l'ancien appareil ne marche plus"), QStringLiteral("key")};
    if (statut == QLatin1String("actif"))
        o << OptionMembre{QStringLiteral("deconnecter"), QStringLiteral("Déconnecter son appareil"), {},
            QStringLiteral("phonelink_off"), OptionMembre::Perte};
    // Suspending and restoring exclude each other, so a row offers exactly one of them.
    if (statut != QLatin1String("suspendu"))
        o << OptionMembre{QStringLiteral("suspendre"), QStringLiteral("Suspendre l'accès"), {}, QStringLiteral("pause"),
            OptionMembre::Perte};
    else
        o << OptionMembre{QStringLiteral("retablir"), QStringLiteral("Rétablir l'accès"), {},
            QStringLiteral("play_arrow"), OptionMembre::Action};
    o << OptionMembre{QStringLiteral("retirer"), QStringLiteral("Retirer de l'équipe"), {},
        QStringLiteral("person_remove"), OptionMembre::Perte, true};
    return o;
}

std::optional<QString> choixDe(const Json &ligne)
{
    const QString role = json::texte(ligne, "role");
    // The reverse of changementRole: role perso with role_perso_id ab12 gives "perso:ab12", which
    // changementRole splits into the same two fields.
    if (role == kPersoEquipeListe)
        return kPrefixePerso + json::texte(ligne, "role_perso_id");
    // Keeps "no role" distinct from an empty code, so a caller can tell that nothing is chosen
    // yet.
    if (json::estNul(ligne, "role"))
        return std::nullopt;
    return role;
}

Json changementRole(const QString &choix)
{
    Json c = Json::object();
    if (choix.startsWith(kPrefixePerso)) {
        c["role"] = u8(kPersoEquipeListe);
        c["role_perso_id"] = u8(choix.mid(kPrefixePerso.size()));
    } else {
        c["role"] = u8(choix);
        // changerRole looks for this explicit null to know that the field can be dropped on an
        // older schema.
        c["role_perso_id"] = nullptr;
    }
    return c;
}

QString statutRetabli(const Json &ligne)
{
    return json::estNul(ligne, "user_id") || json::texte(ligne, "user_id").isEmpty() ? QStringLiteral("invite")
                                                                                     : QStringLiteral("actif");
}

// Recognises the older server by the error text alone. The sentence returned is that of the first
// entry of fonctionsServeur, so the order of that list matters here. nouveauCode uses only whether
// there is a result, not the sentence.
std::optional<QString> _sansV16(const QString &texte)
{
    // The column the custom roles added is named in its own "missing" answer.
    if (horsligne::procedureAbsente(texte, QStringLiteral("creer_invitation"))
        || horsligne::procedureAbsente(texte, QStringLiteral("nouvelle_invitation"))
        || texte.contains(QLatin1String("role_perso")))
        return horsligne::fonctionsServeur().constFirst().phrase;
    return std::nullopt;
}

SaisieInvitation verifierInvitation(const QString &nom, const QString &email)
{
    // erreur starts empty, and an empty erreur is what marks the form as accepted.
    SaisieInvitation s{nom.trimmed(), email.trimmed().toLower(), {}};
    // Checks the shape only: text, a single @, then a dot with text on both sides, and no blanks
    // anywhere. An empty e-mail skips this test because the field is optional.
    static const QRegularExpression forme(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (s.nom.isEmpty())
        s.erreur = QStringLiteral("Indique le nom de la personne.");
    else if (!s.email.isEmpty() && !forme.match(s.email).hasMatch())
        s.erreur = QStringLiteral("Adresse e-mail incorrecte (ou laisse la case vide).");
    return s;
}

// Does not look at saisie.erreur, so the caller must have dealt with it before building the
// parameters.
Json parametresInvitation(const QString &org, const QString &choix, const SaisieInvitation &saisie,
    std::optional<int> jours, const QDateTime &maintenant)
{
    const bool perso = choix.startsWith(kPrefixePerso);
    Json p = Json::object();
    p["p_org"] = u8(org);
    p["p_role"] = u8(perso ? kPersoEquipeListe : choix);
    p["p_nom"] = u8(saisie.nom);
    // An e-mail left blank is sent as null, not as empty text; the end of access below follows the
    // same rule.
    p["p_email"] = saisie.email.isEmpty() ? Json() : Json(u8(saisie.email));
    const std::optional<QString> fin = finAcces(jours, maintenant);
    p["p_expire_le"] = fin ? Json(u8(*fin)) : Json();
    // Added only for a custom role, so the call for a built-in role does not name this parameter
    // at all.
    if (perso)
        p["p_role_perso"] = u8(choix.mid(kPrefixePerso.size()));
    return p;
}

std::optional<CodeInvitation> codeDe(const Json &reponse)
{
    if (!reponse.is_object())
        return std::nullopt;
    const Json *code = json::trouver(reponse, "code");
    if (!code || code->is_null())
        return std::nullopt;
    // enTexte also accepts a code sent as a number, which a test for text would reject.
    const QString texte = json::enTexte(*code);
    if (texte.isEmpty())
        return std::nullopt;
    CodeInvitation c{texte, std::nullopt};
    // A missing, null or empty link leaves lien unset, and the code is still returned.
    if (const Json *lien = json::trouver(reponse, "lien"); lien && !lien->is_null() && !json::enTexte(*lien).isEmpty())
        c.lien = json::enTexte(*lien);
    return c;
}

} // namespace equipe

// ---------------------------------------------------------------------------
// Backend calls

#include "core/horsligne.h"
#include "core/insertions.h"
#include "platform/db.h"
#include "team/role_edition.h"

namespace equipe {

namespace {

constexpr int kDelai = 15;
const QString kTable = QStringLiteral("equipe_org");

// Takes its arguments by value: a coroutine keeps such copies in its own frame, where they survive
// each suspension, while a reference could dangle.
QCoro::Task<Json> ecrire(QString id, Json changements)
{
    insertions::exiger(kTable, changements, true);
    // Asking for the id back makes the answer list the rows that were changed. That is how
    // majEquipe tells a real update from one that matched no row.
    auto t = appli::db()
                 .table(kTable)
                 .update(changements)
                 .eq(QStringLiteral("id"), Json(u8(id)))
                 .select(QStringLiteral("id"))
                 .executer();
    co_return co_await std::move(t);
}

QCoro::Task<Json> effacer(QString id)
{
    // Hands back the query's own task without awaiting it. As in ecrire, the selected ids show
    // whether a row was really removed.
    return appli::db()
        .table(kTable)
        .supprimer()
        .eq(QStringLiteral("id"), Json(u8(id)))
        .select(QStringLiteral("id"))
        .executer();
}

bool vide(const Json &r)
{
    // An answer that is not a list counts as no row touched, so the callers refuse it as well.
    return !r.is_array() || r.empty();
}

QString sansCode()
{
    return QStringLiteral(
        "Le serveur n'a pas renvoyé de code. Vérifie que les scripts SQL v0.15 et v0.16 sont exécutés, puis "
        "réessaie.");
}

Json parId(const QString &id)
{
    Json p = Json::object();
    p["p_id"] = u8(id);
    return p;
}

} // namespace

QCoro::Task<> majEquipe(QString id, Json changements)
{
    // Local::net gets a function that starts the write, not a write already started. The lambda
    // holds its own copies of id and changements for that later call.
    std::function<QCoro::Task<Json>()> ecriture = [id, changements]() { return ecrire(id, changements); };
    auto tache = Local::net<Json>(std::move(ecriture), kDelai);
    const Json r = co_await std::move(tache);
    if (vide(r))
        throw Refus(
            QStringLiteral("Le serveur n'a rien modifié (personne déjà retirée ?). Tire la liste vers le bas pour "
                           "l'actualiser."));
}

QCoro::Task<> changerRole(QString id, Json changement)
{
    std::exception_ptr echec;
    try {
        auto t = majEquipe(id, changement);
        co_await std::move(t);
        co_return;
    } catch (...) {
        // Only stored here, because C++ does not allow co_await inside a handler and the second
        // attempt has to await. The same pattern serves in nouveauCode.
        echec = std::current_exception();
    }
    // A schema without the column: the role alone still changes.
    const bool ancienSchema = changement.contains("role_perso_id") && changement["role_perso_id"].is_null()
        && texteErreur(echec).contains(QLatin1String("role_perso"));
    // The retry is limited to built-in roles, where role_perso_id is null and leaving it out loses
    // nothing. For a custom role, sending role alone would store perso without saying which one,
    // so the error goes to the caller. The Refus for an unchanged row also leaves here.
    if (!ancienSchema)
        std::rethrow_exception(echec);
    Json seul = Json::object();
    seul["role"] = changement.value("role", Json());
    auto t = majEquipe(id, seul);
    co_await std::move(t);
}

QCoro::Task<> retirerMembre(QString id)
{
    std::function<QCoro::Task<Json>()> ecriture = [id]() { return effacer(id); };
    auto tache = Local::net<Json>(std::move(ecriture), kDelai);
    const Json r = co_await std::move(tache);
    if (vide(r))
        throw Refus(
            QStringLiteral("Le serveur n'a rien retiré (déjà retiré ?). Tire la liste vers le bas pour l'actualiser."));
}

QCoro::Task<> deconnecterMembre(QString id)
{
    auto t = Local::appeler(QStringLiteral("deconnecter_membre"), parId(id), kDelai);
    // The answer is not used; a failure shows only as an exception.
    co_await std::move(t);
}

QCoro::Task<CodeInvitation> creerInvitation(Json parametres)
{
    auto t = Local::appeler(QStringLiteral("creer_invitation"), std::move(parametres), kDelai);
    const Json r = co_await std::move(t);
    const std::optional<CodeInvitation> c = codeDe(r);
    if (!c)
        throw Refus(sansCode());
    co_return *c;
}

bool codeSeulementSiInvite(const Json &ligne)
{
    return json::texte(ligne, "statut") == QLatin1String("invite");
}

QCoro::Task<CodeInvitation> nouveauCode(QString id, bool seulementInvite)
{
    Json p = parId(id);
    // The key is absent, not false, when the restriction is not wanted.
    if (seulementInvite)
        p[requetes::kInviteSeulement] = true;
    std::exception_ptr echec;
    try {
        // p is copied here, not moved, because the older procedure may still need the same
        // parameters below.
        auto t = Local::appeler(QStringLiteral("nouvelle_invitation"), p, kDelai);
        const Json r = co_await std::move(t);
        // The errors thrown inside this block pass through the catch too and are sorted below with
        // those of the call itself.
        if (!r.is_object())
            throw Erreur(QStringLiteral("Réponse inattendue du serveur."));
        const std::optional<CodeInvitation> c = codeDe(r);
        if (!c)
            throw Refus(sansCode());
        co_return *c;
    } catch (...) {
        echec = std::current_exception();
    }
    // Only a backend answer naming the missing procedure calls the older one.
    bool ancien = false;
    try {
        // Rethrows only to sort the stored error by its type. Anything other than an
        // ErreurBackend, such as a lost connection, leaves ancien false and reaches the caller
        // unchanged, without a second call.
        std::rethrow_exception(echec);
    } catch (const ErreurBackend &e) {
        ancien = _sansV16(e.texte()).has_value();
    } catch (...) {}
    if (!ancien)
        std::rethrow_exception(echec);
    auto t = Local::appeler(QStringLiteral("nouveau_code"), std::move(p), kDelai);
    const Json r = co_await std::move(t);
    // The older procedure answers with the bare code and not with a map, so codeDe does not apply.
    // A null answer becomes empty text and is refused like an empty code.
    const QString code = r.is_null() ? QString() : json::enTexte(r);
    if (code.isEmpty())
        throw Refus(sansCode());
    co_return CodeInvitation{code, std::nullopt};
}

} // namespace equipe
