/*
 * Turns a stored role into editable fields and back into a row. etatDe reads the Json into an
 * EtatRole, appliquerModele may overwrite part of it, and ligneRole checks the result and builds
 * the row that enregistrer writes to roles_org. Ceilings remain text in between and are parsed
 * only in ligneRole, so a wrong entry can be refused by naming its currency. Hours, days and
 * ceilings that restrict nothing are left out of the row, and etatDe keeps the defaults of
 * EtatRole when they are absent.
 */
#include "team/role_edition.h"
#include "base/libelles.h"
#include "base/montant.h"

#include "base/erreurs.h"
#include "engine/credits.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace roles {

namespace {

// Drops decimals toward zero, so 7.9 gives 7. Null and absent are turned away first and cannot
// pass for hour 0.
std::optional<int> entier(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    if (auto n = json::commeNombre(*v))
        return int(std::trunc(*n));
    return std::nullopt;
}

// Tells whether a text can be replaced without losing something the user wrote: it is blank, or
// equal to a template's text apart from outer spaces. champ selects the field compared, name or
// description.
bool estNomDeModele(const QString &texte, QString ModeleRole::*champ)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return true;
    for (const ModeleRole &m : modeles())
        if (m.*champ == t)
            return true;
    return false;
}

} // namespace

// Finds the currency's entry or appends an empty one, so the result is never null. It points into
// the list: a later append, including one made by another call here, can move the entries, so use
// it before asking for the next.
Plafond *EtatRole::plafond(const QString &code)
{
    for (Plafond &p : plafonds)
        if (p.code == code)
            return &p;
    plafonds.append(Plafond{code, {}, {}});
    return &plafonds.last();
}

QString texteMontant(double valeur)
{
    // Below 1e15 a whole double converts to qint64 exactly and prints as plain digits: 5000.0
    // gives "5000". Other values take the 'g' format, which gives "12.5" for 12.5 but may use an
    // exponent for very large ones.
    if (std::trunc(valeur) == valeur && std::abs(valeur) < 1e15)
        return QString::number(qint64(valeur));
    return QString::number(valeur, 'g', QLocale::FloatingPointShortest);
}

EtatRole etatDe(const Json &role)
{
    EtatRole e;
    e.nom = json::texte(role, "nom");
    e.description = json::texte(role, "description");
    e.droits = droitsDe(json::carte(role, "permissions"));
    const Json limites = _map(json::champ(role, "limites"));
    const auto debut = entier(json::trouver(limites, "heure_debut"));
    const auto fin = entier(json::trouver(limites, "heure_fin"));
    // Both ends are needed; with only one, the role opens without hours and the fields keep 7 and
    // 18.
    if (debut && fin) {
        e.heures = true;
        e.debut = *debut;
        e.fin = *fin;
    }
    const Json jours = json::liste(limites, "jours");
    // An absent or empty list means no restriction, so the default of all seven days stays.
    // Otherwise the default must be cleared first, or the stored days would merely be added to it.
    if (!jours.empty()) {
        e.jours.clear();
        for (const Json &j : jours)
            if (auto n = entier(&j))
                e.jours.insert(*n);
    }
    const QString fuseau = json::texte(limites, "fuseau");
    // A zone outside fuseaux() is not taken over: the default stays, and the next save writes that
    // default.
    if (codeConnu(fuseaux(), fuseau))
        e.fuseau = fuseau;
    const Json plafonds = json::carte(limites, "plafonds");
    for (auto it = plafonds.begin(); it != plafonds.end(); ++it) {
        const Json entree = _map(it.value());
        // The entry is created even when neither amount can be read, so devisesAffichees still
        // lists this currency.
        Plafond *p = e.plafond(qs(it.key()));
        // The explicit null test leaves the field blank for a null amount, which means no ceiling,
        // whatever number commeNombre might make of it.
        if (auto n = json::commeNombre(json::champ(entree, "operation")); n && !json::estNul(entree, "operation"))
            p->operation = texteMontant(*n);
        if (auto n = json::commeNombre(json::champ(entree, "jour")); n && !json::estNul(entree, "jour"))
            p->jour = texteMontant(*n);
    }
    return e;
}

void appliquerModele(EtatRole &etat, const ModeleRole &modele)
{
    if (estNomDeModele(etat.nom, &ModeleRole::nom))
        etat.nom = modele.nom;
    if (estNomDeModele(etat.description, &ModeleRole::description))
        etat.description = modele.description;
    // Replaces the rights instead of merging them. The templates do not list every reading right,
    // so impliquerLectures must follow: "remboursement", for one, brings "voir_membres" and
    // "voir_credits".
    etat.droits = modele.droits;
    impliquerLectures(etat.droits);
    // A template without hours switches the limit off but leaves debut and fin as they were, ready
    // if it is switched on again.
    etat.heures = modele.heureDebut.has_value();
    if (modele.heureDebut)
        etat.debut = *modele.heureDebut;
    if (modele.heureFin)
        etat.fin = *modele.heureFin;
    // An empty list in a template means every day, whereas an empty set here would be refused by
    // ligneRole.
    etat.jours =
        modele.jours.isEmpty() ? QSet<int>{1, 2, 3, 4, 5, 6, 7} : QSet<int>(modele.jours.begin(), modele.jours.end());
}

QStringList devisesAffichees(
    const std::optional<QStringList> &table, const EtatRole &etat, const QString &deviseReference)
{
    if (!table)
        return {deviseReference.isEmpty() ? QStringLiteral("CDF") : deviseReference};
    QStringList codes = *table;
    // Adds currencies that have a ceiling but are not in the table, so those ceilings can still be
    // seen and changed.
    for (const Plafond &p : etat.plafonds)
        if (!codes.contains(p.code))
            codes << p.code;
    return codes;
}

// Meant to be called after definirNiveau, with the level asked for. Setting "Membres" to 0 while
// "credit" is held brings "voir_membres" back, so the level is 1 and the sentence is returned.
std::optional<QString> resteVisible(const RubriqueRole &rubrique, const Droits &droits, int niveau)
{
    if (niveauRubrique(rubrique, droits) == niveau)
        return std::nullopt;
    return QStringLiteral("« ") + rubrique.titre
        + QStringLiteral(" » reste visible : une autre rubrique ouverte en a besoin.");
}

// Checks in order and stops at the first failure, returning a null row with its message. On
// success erreur stays empty.
LigneRole ligneRole(const EtatRole &etat, const QString &orgId)
{
    LigneRole r;
    const QString nom = etat.nom.trimmed();
    if (nom.size() < 2)
        return {Json(), QStringLiteral("Donne un nom au rôle (au moins 2 lettres).")};
    // Equal hours are refused because dansHoraire reads them as no limit at all. A start later
    // than the end is allowed: it is a service across midnight.
    if (etat.heures && etat.debut == etat.fin)
        return {Json(), QStringLiteral("L'heure de début et l'heure de fin doivent être différentes.")};
    if (etat.jours.isEmpty())
        return {Json(), QStringLiteral("Choisis au moins un jour de service.")};

    Json plafonds = Json::object();
    for (const Plafond &p : etat.plafonds) {
        auto lire = [&p](const QString &t) -> std::optional<std::optional<double>> {
            // nullopt: a wrong text (letters, a negative, an ambiguous
            // "5.000"); an empty optional: a blank field.
            const Montant::Champ n = Montant::lireChamp(t, p.code, 2, QString());
            if (n.vide())
                return std::optional<double>();
            if (!n.ok() || !n.montant->estPositif())
                return std::nullopt;
            return n.montant->valeur();
        };
        const auto op = lire(p.operation);
        if (!op)
            return {Json(),
                QStringLiteral("Plafond par opération en ") + p.code
                    + QStringLiteral(" : écris un montant positif (ou laisse vide).")};
        const auto jour = lire(p.jour);
        if (!jour)
            return {Json(),
                QStringLiteral("Plafond par jour en ") + p.code
                    + QStringLiteral(" : écris un montant positif (ou laisse vide).")};
        // Compared only when both are filled in. An operation ceiling of 500 with a day ceiling of
        // 300 is refused; equal amounts pass.
        if (*op && *jour && **jour < **op)
            return {Json(),
                QStringLiteral("En ") + p.code
                    + QStringLiteral(", le plafond par opération ne peut pas dépasser le plafond par jour.")};
        Json entree = Json::object();
        if (*op)
            entree["operation"] = **op;
        if (*jour)
            entree["jour"] = **jour;
        // A currency whose two fields are blank has no ceiling and leaves no entry.
        if (!entree.empty())
            plafonds[u8(p.code)] = std::move(entree);
    }

    Json permissions = Json::object();
    // Writes each known right as true or false. A right in the set that is missing from
    // clesDroits() is not saved.
    for (const QString &cle : clesDroits())
        permissions[u8(cle)] = etat.droits.contains(cle);
    Json limites = Json::object();
    if (!plafonds.empty())
        limites["plafonds"] = std::move(plafonds);
    if (etat.heures) {
        limites["heure_debut"] = etat.debut;
        limites["heure_fin"] = etat.fin;
    }
    // Seven days are no restriction and are left out. A QSet has no fixed order, so the days are
    // sorted to give the same list each time, such as 1, 3, 5.
    if (etat.jours.size() < 7) {
        QList<int> jours(etat.jours.begin(), etat.jours.end());
        std::sort(jours.begin(), jours.end());
        Json l = Json::array();
        for (int j : jours)
            l.push_back(j);
        limites["jours"] = std::move(l);
    }
    limites["fuseau"] = u8(etat.fuseau);

    Json ligne = Json::object();
    ligne["organisation_id"] = u8(orgId);
    ligne["nom"] = u8(nom);
    const QString description = etat.description.trimmed();
    // A blank description is stored as null, not as an empty text.
    ligne["description"] = description.isEmpty() ? Json() : Json(u8(description));
    ligne["permissions"] = std::move(permissions);
    ligne["limites"] = std::move(limites);
    r.ligne = std::move(ligne);
    return r;
}

// An empty roleId gives 0, so team rows without a custom role are not counted as holders.
int porteurs(const Json &equipe, const QString &roleId)
{
    int n = 0;
    if (equipe.is_array())
        for (const Json &e : equipe)
            if (!roleId.isEmpty() && json::texte(e, "role_perso_id") == roleId)
                ++n;
    return n;
}

QString refusPorteurs(int n)
{
    return QStringLiteral("Ce rôle est attribué à ") + QString::number(n)
        + QStringLiteral(" personne(s). Donne-leur d'abord un autre rôle.");
}

QString erreurEnregistrement(const QString &texte, const QString &lisible)
{
    // The table name is required as well, so that a similar error about something else is not
    // reported as missing roles. PGRST205 is PostgREST's code for a table absent from its schema
    // cache.
    if (texte.contains(QLatin1String("roles_org"))
        && (texte.contains(QLatin1String("does not exist")) || texte.contains(QLatin1String("PGRST205"))
            || texte.contains(QLatin1String("schema cache"))))
        return QStringLiteral(
            "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase.");
    // 23505 is PostgreSQL's code for a unique violation.
    if (texte.contains(QLatin1String("duplicate key")) || texte.contains(QLatin1String("23505")))
        return QStringLiteral("Un rôle porte déjà ce nom.");
    return lisible;
}

QString erreurSuppression(const QString &texte, const QString &lisible)
{
    // 23503 is PostgreSQL's code for a foreign key violation: a row still refers to the role.
    if (texte.contains(QLatin1String("foreign key")) || texte.contains(QLatin1String("23503")))
        return QStringLiteral("Ce rôle est encore attribué à quelqu'un. Donne-lui d'abord un autre rôle.");
    return lisible;
}

} // namespace roles

#include "core/horsligne.h"
#include "core/insertions.h"
#include "platform/db.h"

namespace roles {

namespace {

QCoro::Task<Json> inserer(Json ligne)
{
    return insertions::inserer(QStringLiteral("roles_org"), std::move(ligne));
}

QCoro::Task<Json> modifier(Json ligne, QString id)
{
    return insertions::modifier(QStringLiteral("roles_org"), std::move(ligne), std::move(id));
}

QCoro::Task<Json> effacer(QString id)
{
    // Asks for the ids of the deleted rows, which supprimer counts.
    return appli::db()
        .table(QStringLiteral("roles_org"))
        .supprimer()
        .eq(QStringLiteral("id"), Json(u8(id)))
        .select(QStringLiteral("id"))
        .executer();
}

} // namespace

// The write is wrapped in a function that holds its own copies of the row and id, so it can be
// called again with the same values. The server's answer is not read; an exception from the
// awaited task passes on to the caller.
QCoro::Task<QString> enregistrer(Json ligne, QString id, bool nouveau)
{
    std::function<QCoro::Task<Json>()> ecriture;
    if (nouveau) {
        // A new row must carry its id; an update receives it separately, to select the row.
        ligne["id"] = u8(id);
        ecriture = [ligne]() { return inserer(ligne); };
    } else {
        ecriture = [ligne, id]() { return modifier(ligne, id); };
    }
    auto tache = Local::net<Json>(std::move(ecriture), 15);
    co_await std::move(tache);
    co_return id;
}

QCoro::Task<int> supprimer(QString id)
{
    std::function<QCoro::Task<Json>()> ecriture = [id]() { return effacer(id); };
    auto tache = Local::net<Json>(std::move(ecriture), 15);
    const Json r = co_await std::move(tache);
    // 0 means that no deleted row was reported, which is not an exception, so the caller has to
    // test for it.
    co_return r.is_array() ? int(r.size()) : 0;
}

} // namespace roles
