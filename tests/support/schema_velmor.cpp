// The tables the maker's staff read and answer: testers' notices (any
// signed-in account sends its own and reads them back; the staff read all
// and set their status and reply), the public site's applications and
// messages (staff only), the published version (read by every account,
// written by the staff), and the statistics procedure (staff only). The
// staff are the users listed in "admins_velmor".
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include "settings/avis.h"

#include <cmath>

using namespace serveur_test;

namespace {

bool estPersonnelVelmor(const ServeurTest &s, const QString &utilisateur)
{
    return !utilisateur.isEmpty()
        && !s.lignesOu(QStringLiteral("admins_velmor"), QStringLiteral("user_id"), u8(utilisateur)).empty();
}

const int kAvisLongueurMax = 4000;

// No note, or a whole number from 1 to 5.
bool noteValide(const Json &note)
{
    if (note.is_null())
        return true;
    if (!note.is_number())
        return false;
    const double n = note.get<double>();
    return n >= 1 && n <= 5 && n == std::floor(n);
}

// Refuses a notice whose note or message is out of bounds, with the
// sentence the application shows.
void verifierAvis(const Json &ligne)
{
    const auto refuser = [](const QString &m) { throw ErreurSql{QStringLiteral("P0001"), m, {}, {}, 400}; };
    if (!noteValide(json::champ(ligne, "note")))
        refuser(QStringLiteral("La note va de 1 à 5."));
    const Json &message = json::champ(ligne, "message");
    if (!message.is_null() && !message.is_string())
        refuser(QStringLiteral("Le message de l'avis doit être un texte."));
    if (message.is_string() && qs(message.get_ref<const std::string &>()).size() > kAvisLongueurMax)
        refuser(QStringLiteral("Ton avis est trop long : %1 caractères au plus.").arg(kAvisLongueurMax));
    // The other texts are short, the section one of the page's.
    const Json &rubrique = json::champ(ligne, "rubrique");
    if (!rubrique.is_string() || !avis::rubriques().contains(qs(rubrique.get_ref<const std::string &>())))
        refuser(QStringLiteral("Rubrique inconnue : choisis une des rubriques proposées."));
    const struct
    {
        const char *colonne;
        const char *nom;
        int max;
    } bornes[] = {{"version", "La version", 32}, {"plateforme", "La plateforme", 32}, {"id", "L'identifiant", 64},
        {"user_id", "L'identifiant", 64}, {"statut", "Le statut", 32}, {"cree_le", "La date", 40},
        {"reponse", "La réponse", kAvisLongueurMax}};
    for (const auto &b : bornes) {
        const Json &v = json::champ(ligne, b.colonne);
        if (v.is_null())
            continue;
        if (!v.is_string() || qs(v.get_ref<const std::string &>()).size() > b.max)
            refuser(QStringLiteral("%1 de l'avis est un texte de %2 caractères au plus.")
                        .arg(QString::fromUtf8(b.nom))
                        .arg(b.max));
    }
}

Json statsVelmor(const Appel &a)
{
    if (!estPersonnelVelmor(a.serveur, a.utilisateur))
        throw refus(QStringLiteral("Réservé à l'équipe Velmor"));
    const ServeurTest &s = a.serveur;
    const auto nombre = [&](const char *table) {
        return a.serveur.aTable(QString::fromLatin1(table)) ? s.lignes(QString::fromLatin1(table)).size() : size_t(0);
    };
    const auto nouveaux = [&](const char *table, const char *statut) {
        size_t n = 0;
        if (a.serveur.aTable(QString::fromLatin1(table)))
            for (const Json &l : s.lignes(QString::fromLatin1(table)))
                if (json::texte(l, "statut") == QLatin1String(statut))
                    ++n;
        return n;
    };
    // The average of the valid notes only: a row stored before the bounds
    // (or written around them) does not move it.
    double somme = 0;
    int notes = 0;
    for (const Json &l : s.lignes(QStringLiteral("avis_testeurs")))
        if (noteValide(json::champ(l, "note")) && !json::champ(l, "note").is_null()) {
            somme += json::nombre(l, "note");
            ++notes;
        }
    Json r{{"organisations", nombre("organisations")}, {"membres_actifs", nombre("membres")},
        {"avis_total", nombre("avis_testeurs")}, {"avis_nouveaux", nouveaux("avis_testeurs", "nouveau")},
        {"candidatures_nouvelles", nouveaux("candidatures_testeurs", "nouveau")},
        {"messages_nouveaux", nombre("messages_site") - nouveaux("messages_site", "traite")},
        {"par_type", Json::array()}, {"par_pays", Json::array()}};
    if (notes > 0)
        r["note_moyenne"] = std::round(somme / notes * 10) / 10;
    return r;
}

void schemaVelmor(ServeurTest &s)
{
    ServeurTest *serveur = &s;
    {
        Table t;
        t.nom = QStringLiteral("avis_testeurs");
        t.colonnes = {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("note"),
            QStringLiteral("rubrique"), QStringLiteral("message"), QStringLiteral("version"),
            QStringLiteral("plateforme"), QStringLiteral("contact_ok"), QStringLiteral("statut"),
            QStringLiteral("reponse"), QStringLiteral("cree_le")};
        t.defauts[QStringLiteral("id")] = []() { return Json(u8(ServeurTest::uuid())); };
        t.defauts[QStringLiteral("statut")] = []() { return Json("nouveau"); };
        t.defauts[QStringLiteral("reponse")] = []() { return Json(nullptr); };
        t.defauts[QStringLiteral("cree_le")] = []() { return Json(u8(ServeurTest::maintenantIso())); };
        t.colonnesAppelant = {QStringLiteral("user_id")};
        // Within bounds, whoever writes it (the staff's reply too).
        t.controle = &verifierAvis;
        t.securite = [serveur](const Json &ligne, const QString &utilisateur, Acces acces) {
            if (utilisateur.isEmpty())
                return false;
            const bool sienne = json::texte(ligne, "user_id") == utilisateur;
            switch (acces) {
            case Acces::Inserer:
                // A notice is one's own, new and unanswered, within bounds.
                return sienne && json::texte(ligne, "statut") == QLatin1String("nouveau")
                    && json::champ(ligne, "reponse").is_null();
            case Acces::Lire: return sienne || estPersonnelVelmor(*serveur, utilisateur);
            case Acces::MettreAJour:
            case Acces::Supprimer: return estPersonnelVelmor(*serveur, utilisateur);
            }
            return false;
        };
        s.table(std::move(t));
    }
    for (const char *nom : {"candidatures_testeurs", "messages_site"}) {
        Table t;
        t.nom = QString::fromLatin1(nom);
        t.defauts[QStringLiteral("cree_le")] = []() { return Json(u8(ServeurTest::maintenantIso())); };
        t.securite = [serveur](const Json &, const QString &utilisateur, Acces) {
            return estPersonnelVelmor(*serveur, utilisateur);
        };
        s.table(std::move(t));
    }
    {
        // Every account reads the published version; the staff write it.
        Table t;
        t.nom = QStringLiteral("version_app");
        t.securite = [serveur](const Json &, const QString &utilisateur, Acces acces) {
            return !utilisateur.isEmpty() && (acces == Acces::Lire || estPersonnelVelmor(*serveur, utilisateur));
        };
        s.table(std::move(t));
    }
    s.procedure(QStringLiteral("stats_velmor"), &statsVelmor);
}

} // namespace

// After schemaAppli (which makes version_app) and before the demo's rows.
NUVRA_SCHEMA_TEST(schemaVelmor);
