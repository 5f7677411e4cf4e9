/*
 * Turns the JSON rows fetched from the backend into the labels, table cells and icons of the
 * maker's console, and turns its edits back into rows. The text functions keep no state between
 * calls: each works from the row it is given. Publishing a version follows an order: formVersion
 * fills the form from the row of lireVersion, refusPublication checks what was typed, ligneVersion
 * builds the new row and modifierVersion writes it. The two update functions ask for the ids of
 * the changed rows, so an empty answer means that nothing was changed, which is what rienModifie
 * words.
 */
#include "settings/console.h"

#include "base/nombres.h"
#include "core/miseajour.h"
#include "engine/credits.h"
#include "settings/avis.h"
#include "core/insertions.h"
#include "platform/db.h"

#include <QStringList>

namespace console {

namespace {

// A count as text. An absent key and an explicit null both give "0": {"comptes": 12} shows "12",
// {"comptes": null} shows "0" rather than a blank.
QString compte(const Json &stats, const char *cle)
{
    const Json *v = json::trouver(stats, cle);
    if (!v || v->is_null())
        return QStringLiteral("0");
    return json::valeurTexte(stats, cle);
}

// The texts present (not empty), joined by " · ".
QString joindre(const QStringList &parts)
{
    // Empty parts are dropped before the join, so that no separator is left hanging: "a", "" and
    // "b" give "a · b".
    QStringList l;
    for (const QString &p : parts)
        if (!p.isEmpty())
            l << p;
    return l.join(QStringLiteral(" · "));
}

} // namespace

// Lets callers look keys up without testing the type first: a null, a list or a text then behaves
// like a map without keys.
Json _m(const Json &valeur)
{
    return valeur.is_object() ? valeur : Json::object();
}

QList<LigneStat> lignesStats(const Json &brut)
{
    // The pointer note below leads into this copy, so s has to stay alive until the list is built.
    const Json s = _m(brut);
    // Unlike the counts, a missing average is not shown as zero, which would read as a bad rating:
    // 4 gives "4 / 5", null or absent gives "—".
    const Json *note = json::trouver(s, "note_moyenne");
    return {
        {QStringLiteral("Comptes"), compte(s, "comptes")},
        {QStringLiteral("Groupes (organisations)"), compte(s, "organisations")},
        {QStringLiteral("Groupes actifs ces 30 jours"), compte(s, "organisations_actives_30j")},
        {QStringLiteral("Membres actifs"), compte(s, "membres_actifs")},
        {QStringLiteral("Réunions ces 30 jours"), compte(s, "reunions_30j")},
        {QStringLiteral("Opérations ces 7 jours"), compte(s, "operations_7j")},
        {QStringLiteral("Opérations ces 30 jours"), compte(s, "operations_30j")},
        {QStringLiteral("Attestations émises / vérifications"),
            compte(s, "attestations") + QStringLiteral(" / ") + compte(s, "verifications")},
        {QStringLiteral("Avis des testeurs (nouveaux / total)"),
            compte(s, "avis_nouveaux") + QStringLiteral(" / ") + compte(s, "avis_total")},
        {QStringLiteral("Note moyenne des testeurs"),
            note && !note->is_null() ? json::valeurTexte(s, "note_moyenne") + QStringLiteral(" / 5")
                                     : QStringLiteral("—")},
        {QStringLiteral("Candidatures de testeurs à traiter"), compte(s, "candidatures_nouvelles")},
        {QStringLiteral("Messages du site à traiter"), compte(s, "messages_nouveaux")},
    };
}

QList<LigneStat> lignesListe(const Json &stats, const char *cle, const char *libelle)
{
    QList<LigneStat> r;
    const Json carte = _m(stats);
    const Json *l = json::trouver(carte, cle);
    // A missing key or a value that is not a list gives no lines at all, and the loop below can
    // then dereference l.
    if (!l || !l->is_array())
        return r;
    for (const Json &e : *l) {
        // An element that is not a map is read as an empty one: it still takes a line, with the
        // count "0", instead of stopping the loop.
        const Json m = _m(e);
        r.append({json::valeurTexte(m, libelle), compte(m, "nombre")});
    }
    return r;
}

QString sousTitreAvis(const Json &ligne)
{
    QString version = json::valeurTexte(ligne, "version");
    if (version.isEmpty())
        version = QStringLiteral("?");
    QString t = credits::dateFr(json::valeurTexte(ligne, "cree_le")) + QStringLiteral(" · v") + version
        + QStringLiteral(" · ") + json::valeurTexte(ligne, "plateforme");
    // Only the boolean true counts as consent; the text "true" or the number 1 does not. The type
    // is tested first because get<bool> throws on any other type. colonnesAvis applies the same
    // test, so both views must change together.
    const Json *contact = json::trouver(ligne, "contact_ok");
    if (contact && contact->is_boolean() && contact->get<bool>())
        t += QStringLiteral(" · accepte d'être contacté");
    return t + QLatin1Char('\n') + json::valeurTexte(ligne, "message");
}

// Six headers for the five texts of colonnesAvis: the first one, "Avis", is for the title, which
// the caller puts in front. The other five must stay in the order of that function's list.
QStringList entetesAvis()
{
    return {QStringLiteral("Avis"), QStringLiteral("Date"), QStringLiteral("Version"), QStringLiteral("Système"),
        QStringLiteral("Contact"), QStringLiteral("Message")};
}

QStringList colonnesAvis(const Json &ligne)
{
    QString version = json::valeurTexte(ligne, "version");
    if (version.isEmpty())
        version = QStringLiteral("?");
    const Json *contact = json::trouver(ligne, "contact_ok");
    const bool joignable = contact && contact->is_boolean() && contact->get<bool>();
    return {credits::dateFr(json::valeurTexte(ligne, "cree_le")), version, json::valeurTexte(ligne, "plateforme"),
        joignable ? QStringLiteral("Oui") : QString(), json::valeurTexte(ligne, "message")};
}

Json suiviAvis(const QString &code, const QString &reponse)
{
    const QString r = reponse.trimmed();
    // A reply made only of spaces is trimmed to nothing and sent as null, not as an empty text.
    // Both arms are wrapped in Json because the conditional needs one common type.
    return Json{{"statut", u8(code)}, {"reponse", r.isEmpty() ? Json(nullptr) : Json(u8(r))}};
}

QString titreCandidature(const Json &ligne)
{
    return json::valeurTexte(ligne, "nom") + QStringLiteral(" · ") + json::valeurTexte(ligne, "statut");
}

QString sousTitreCandidature(const Json &ligne)
{
    QString t = joindre({credits::dateFr(json::valeurTexte(ligne, "cree_le")), json::valeurTexte(ligne, "telephone"),
        json::valeurTexte(ligne, "email")});
    const QString membres = json::valeurTexte(ligne, "membres");
    // This line break is added even when joindre finds nothing to show, while the message below
    // adds its own only when there is one. The suffix is tied to the count because " membres"
    // alone would pass joindre as a text that is present.
    t += QLatin1Char('\n')
        + joindre({json::valeurTexte(ligne, "organisation"), json::valeurTexte(ligne, "type_org"),
            json::valeurTexte(ligne, "ville"), membres.isEmpty() ? QString() : membres + QStringLiteral(" membres")});
    const QString message = json::valeurTexte(ligne, "message");
    if (!message.isEmpty())
        t += QLatin1Char('\n') + message;
    return t;
}

QString contactCandidature(const Json &ligne)
{
    const QString tel = json::valeurTexte(ligne, "telephone");
    return tel.isEmpty() ? json::valeurTexte(ligne, "email") : tel;
}

const QList<QPair<QString, QString>> &statutsCandidature()
{
    // Built once, at the first call, and kept for the whole run, so the reference handed out stays
    // valid. The first text of each pair is the code, the second only what the menu shows.
    static const QList<QPair<QString, QString>> l = {
        {QStringLiteral("contacte"), QStringLiteral("Contacté")},
        {QStringLiteral("accepte"), QStringLiteral("Accepté comme testeur")},
        {QStringLiteral("refuse"), QStringLiteral("Refusé")},
    };
    return l;
}

QString titreMessage(const Json &ligne)
{
    QString sujet = json::valeurTexte(ligne, "sujet");
    if (sujet.isEmpty())
        sujet = QStringLiteral("Sans sujet");
    return json::valeurTexte(ligne, "nom") + QStringLiteral(" · ") + sujet;
}

QString sousTitreMessage(const Json &ligne)
{
    return credits::dateFr(json::valeurTexte(ligne, "cree_le")) + QStringLiteral(" · ")
        + json::valeurTexte(ligne, "contact") + QLatin1Char('\n') + json::valeurTexte(ligne, "message");
}

bool messageTraite(const Json &ligne)
{
    return json::valeurTexte(ligne, "statut") == QLatin1String("traite");
}

Marque marqueAvis(const Json &ligne)
{
    // Only the exact code "nouveau" asks for attention; a notice with another status, or with
    // none, counts as seen. marqueMessage leans the other way: a message without a status is still
    // to be handled.
    if (json::valeurTexte(ligne, "statut") == QLatin1String("nouveau"))
        return {QStringLiteral("enveloppeFermee"), QStringLiteral("mail"), true};
    return {QStringLiteral("enveloppeOuverte"), QStringLiteral("drafts"), false};
}

Marque marqueMessage(const Json &ligne)
{
    if (messageTraite(ligne))
        return {QStringLiteral("doubleCoche"), QStringLiteral("done_all"), false};
    return {QStringLiteral("enveloppeFermee"), QStringLiteral("mail"), true};
}

FormVersion formVersion(const Json &brut, const QString &pageTelechargement)
{
    const Json l = _m(brut);
    // Absent and null are the same here, but an empty text counts as present: a stored version of
    // "" stays empty in the form instead of being replaced by the running application's version.
    const auto present = [&](const char *cle) {
        const Json *v = json::trouver(l, cle);
        return v && !v->is_null();
    };
    FormVersion f;
    f.version = present("version") ? json::valeurTexte(l, "version") : QString::fromLatin1(MiseAJour::version);
    // No default for the build, unlike the version: left empty, it makes refusPublication refuse,
    // so the number has to be typed.
    f.build = present("build") ? json::valeurTexte(l, "build") : QString();
    // ligneVersion stores an emptied link as null, so the next time the form is filled this falls
    // back to the download page.
    f.lien = present("lien") ? json::valeurTexte(l, "lien") : pageTelechargement;
    f.message = json::valeurTexte(l, "message");
    const Json *o = json::trouver(l, "obligatoire");
    f.obligatoire = o && o->is_boolean() && o->get<bool>();
    return f;
}

namespace {
// The build number's one reading, for the check and the row alike: a whole
// number as a person writes it ("1 000", "31,0"), none otherwise.
std::optional<qint64> entier(const QString &texte)
{
    const nombres::Champ c = nombres::lireChamp(texte, {.entier = true});
    // Without a readable number the result is nullopt, which refusPublication turns into a refusal
    // and ligneVersion into 0.
    return c.valeur ? std::optional<qint64>(qint64(*c.valeur)) : std::nullopt;
}
} // namespace

std::optional<QString> refusPublication(const FormVersion &f)
{
    if (f.version.trimmed().isEmpty() || !entier(f.build))
        return QStringLiteral("Indique la version (ex. 0.20.0) et le numéro de construction (ex. 22).");
    const QString lien = f.lien.trimmed();
    // Every installed application opens this address: nothing but https.
    if (!lien.isEmpty() && !lien.toLower().startsWith(QLatin1String("https://")))
        return QStringLiteral("Le lien doit commencer par https://");
    return std::nullopt;
}

Json ligneVersion(const FormVersion &f, const QDateTime &maintenant)
{
    const QString lien = f.lien.trimmed();
    Json l = Json::object();
    l["version"] = u8(f.version.trimmed());
    // The 0 is reached only when refusPublication was not called first or its refusal was ignored,
    // since it already rejects a build that entier cannot read.
    l["build"] = entier(f.build).value_or(0);
    l["lien"] = lien.isEmpty() ? Json(nullptr) : Json(u8(lien));
    l["message"] = u8(f.message.trimmed());
    l["obligatoire"] = f.obligatoire;
    // Converted to UTC before formatting, so the text ends in "Z" whatever the local zone: 14:05
    // at UTC+2 is written as 12:05.
    l["maj_le"] = u8(maintenant.toUTC().toString(Qt::ISODateWithMs));
    return l;
}

QString rienModifie()
{
    return QStringLiteral("Le serveur n'a rien modifié. Actualise la liste et réessaie.");
}

} // namespace console

namespace console {

QCoro::Task<Json> lireTable(QString table)
{
    // No coroutine here: the query's own task is handed on, so a failure reaches whoever awaits
    // it.
    return appli::db().table(table).select().order(QStringLiteral("cree_le"), false).limit(300).executer();
}

// The parameters are taken by value because a coroutine can outlive the caller's variables;
// references could dangle once it suspends.
QCoro::Task<Json> modifierLigne(QString table, QString id, Json valeurs)
{
    // Called before the request is built, so that if it throws nothing is sent; the exception then
    // surfaces where the task is awaited.
    insertions::exiger(table, valeurs, true);
    auto t = appli::db()
                 .table(table)
                 .update(valeurs)
                 .eq(QStringLiteral("id"), u8(id))
                 .select(QStringLiteral("id"))
                 .executer();
    co_return co_await std::move(t);
}

QCoro::Task<Json> lireStats()
{
    return appli::db().rpc(QStringLiteral("stats_velmor"));
}

QCoro::Task<Json> lireVersion()
{
    return appli::db().table(QStringLiteral("version_app")).select().eq(QStringLiteral("id"), 1).maybeSingle();
}

// An update of the row with id 1, not an insertion: if that row does not exist, nothing is created
// and the list of ids comes back empty.
QCoro::Task<Json> modifierVersion(Json ligne)
{
    insertions::exiger(QStringLiteral("version_app"), ligne, true);
    auto t = appli::db()
                 .table(QStringLiteral("version_app"))
                 .update(ligne)
                 .eq(QStringLiteral("id"), 1)
                 .select(QStringLiteral("id"))
                 .executer();
    co_return co_await std::move(t);
}

} // namespace console
