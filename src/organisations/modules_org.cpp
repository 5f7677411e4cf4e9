/*
 * Reads and writes an organisation's compliance sheet, and decides what each module's line shows
 * and allows. The sheet makes a round trip: lireFiche turns the stored row into a Fiche and
 * ligneFiche turns it back, with nouvellesColonnes, set while reading, deciding whether the newer
 * keys are written. The module functions take the module's JSON, the organisation type and the
 * active codes, which actifs extracts from the activation rows. The tontine module follows its own
 * rules throughout, because it depends on the organisation type. Nothing is stored here, and the
 * current time and date come in as arguments.
 */
#include "organisations/modules_org.h"

#include "engine/credits.h"

#include <QDateTime>

namespace modules_org {

const QList<QPair<QString, QString>> &statutsActivite()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The codes are what the sheet stores, the second texts what is shown; "a_verifier" is also
    // the default in lireFiche.
    static const QList<QPair<QString, QString>> s = {
        {QStringLiteral("a_verifier"), QStringLiteral("À vérifier")},
        {QStringLiteral("non_soumise"), QStringLiteral("Non soumise à autorisation")},
        {QStringLiteral("declaree"), QStringLiteral("Déclarée")},
        {QStringLiteral("autorisee"), QStringLiteral("Autorisée (agrément)")},
        {QStringLiteral("refusee"), QStringLiteral("Non autorisée")},
    };
    return s;
}

bool Fiche::verifiee() const
{
    // Both parts are needed: a date without a name, or with a name made of spaces, does not count
    // as verified.
    return dateVerification.has_value() && !verifiePar.trimmed().isEmpty();
}

Fiche lireFiche(const Json &l)
{
    Fiche f;
    if (!l.is_object())
        return f;
    f.statutJuridique = json::texte(l, "statut_juridique");
    f.numeroEnregistrement = json::texte(l, "numero_enregistrement");
    f.agrement = json::texte(l, "agrement");
    f.autorite = json::texte(l, "autorite");
    f.textes = json::texte(l, "textes");
    f.verifiePar = json::texte(l, "verifie_par");
    f.juridiction = json::texte(l, "juridiction");
    f.noteReglementaire = json::texte(l, "note_reglementaire");
    // A date that cannot be read leaves the field unset, and verifiee() is then false.
    if (const auto jour = credits::lireJour(json::champ(l, "date_verification")))
        f.dateVerification = *jour;
    // The presence of the key is what counts, even when its value is null: it shows that the row
    // has the newer columns, and ligneFiche writes them back only in that case.
    f.nouvellesColonnes = l.contains("statut_activite");
    f.statutActivite = json::texte(l, "statut_activite", QStringLiteral("a_verifier"));
    // The default above serves a missing value; this test also catches a stored empty text.
    if (f.statutActivite.isEmpty())
        f.statutActivite = QStringLiteral("a_verifier");
    for (const Json &c : json::liste(l, "fonctions_desactivees"))
        f.desactivees << json::enTexte(c);
    return f;
}

QStringList actifs(const Json &lignes)
{
    QStringList a;
    if (lignes.is_array())
        for (const Json &l : lignes)
            if (json::booleen(l, "actif"))
                a << json::texte(l, "module_code");
    return a;
}

namespace {
bool estTontine(const Json &m)
{
    return json::texte(m, "code") == u"tontine";
}
bool disponible(const Json &m)
{
    // Only a boolean false makes a module unavailable; a missing or null value leaves it
    // available.
    return !(m.contains("disponible") && m["disponible"].is_boolean() && !m["disponible"].get<bool>());
}
} // namespace

// Other modules are always listed. Tontine appears for its own organisation type, or elsewhere
// while it is still active, so switching it off there also removes its line.
bool ligneVisible(const Json &m, const QString &type, const QStringList &actifs)
{
    return !estTontine(m) || type == u"tontine" || actifs.contains(QStringLiteral("tontine"));
}

// The order of the tests sets the priority: the tontine texts come before availability, and
// availability before regulation. The regulation notice needs a sensitive module, a regulated
// organisation and an unverified sheet together; otherwise the module's own description is shown.
QString sousTitre(const Json &m, const QString &type, const QStringList &actifs, bool reglemente, bool verifiee)
{
    Q_UNUSED(actifs);
    if (estTontine(m) && type == u"tontine")
        return QStringLiteral("Indispensable : c'est l'activité de la tontine rotative.");
    if (estTontine(m))
        return QStringLiteral("Ancienne activation : peut être coupée, ne peut plus être réactivée ici (créer une "
                              "organisation « Tontine rotative »).");
    if (!disponible(m))
        return QStringLiteral("Bientôt disponible");
    if (json::booleen(m, "sensible") && reglemente && !verifiee)
        return QStringLiteral("Réglementé : disponible après vérification de la fiche de conformité");
    return json::texte(m, "description");
}

bool interrupteurUtilisable(const Json &m, const QString &type, const QStringList &actifs)
{
    if (!disponible(m))
        return false;
    // In a tontine organisation the switch is locked. In another type it works only while the
    // module is active, so it can be turned off but not on again.
    if (estTontine(m))
        return type != u"tontine" && actifs.contains(QStringLiteral("tontine"));
    return true;
}

bool puceFonction(const Json &m)
{
    return disponible(m);
}

namespace {
Json ouNul(const QString &t)
{
    // Blank texts are stored as null, so the row does not distinguish an empty field from one
    // holding only spaces.
    const QString s = t.trimmed();
    return s.isEmpty() ? Json() : Json(u8(s));
}
} // namespace

Json ligneFiche(const Fiche &f, const QString &orgId, const QStringList &actifs, const QDateTime &maintenantUtc)
{
    Json l = Json::object();
    l["organisation_id"] = u8(orgId);
    l["statut_juridique"] = ouNul(f.statutJuridique);
    l["numero_enregistrement"] = ouNul(f.numeroEnregistrement);
    l["agrement"] = ouNul(f.agrement);
    l["autorite"] = ouNul(f.autorite);
    l["textes"] = ouNul(f.textes);
    l["date_verification"] = f.dateVerification ? Json(u8(credits::jour(*f.dateVerification))) : Json();
    l["verifie_par"] = ouNul(f.verifiePar);
    // Converted again to UTC, so a local time passed by mistake still gives the right instant.
    l["maj_le"] = u8(maintenantUtc.toUTC().toString(Qt::ISODateWithMs));
    // A sheet read from a row without the newer columns leaves these keys out altogether, not even
    // as null.
    if (f.nouvellesColonnes) {
        l["statut_activite"] = u8(f.statutActivite);
        l["juridiction"] = ouNul(f.juridiction);
        l["note_reglementaire"] = ouNul(f.noteReglementaire);
        Json des = Json::array();
        for (const QString &c : f.desactivees)
            des.push_back(u8(c));
        l["fonctions_desactivees"] = des;
        // The authorised list is derived at each write, as the active codes minus the disabled
        // ones, in the order of actifs: active a, b, c with b disabled gives a, c.
        Json aut = Json::array();
        for (const QString &c : actifs)
            if (!f.desactivees.contains(c))
                aut.push_back(u8(c));
        l["fonctions_autorisees"] = aut;
    }
    return l;
}

QDate premiereDate()
{
    return QDate(2020, 1, 1);
}

// Brings the date into the range from premiereDate() to today, with today standing in for no date:
// 2019-05-03 becomes 2020-01-01, and a date after today becomes today.
QDate dateInitiale(const std::optional<QDate> &date, const QDate &aujourdhui)
{
    const QDate d = date.value_or(aujourdhui);
    // Tested before the upper bound, so a device clock set before 2020 still gives 2020-01-01.
    if (d < premiereDate())
        return premiereDate();
    if (d > aujourdhui)
        return aujourdhui;
    return d;
}

} // namespace modules_org
