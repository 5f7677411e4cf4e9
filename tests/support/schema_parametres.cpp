// Tables and procedures of the application settings: the user's profile
// row, the maker-staff check and the deletion of one's own account. The
// maker's staff are the users listed in the table "admins_velmor".
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

using namespace serveur_test;

namespace {

Json estAdmin(const Appel &a)
{
    if (a.utilisateur.isEmpty())
        return false;
    return !a.serveur.lignesOu(QStringLiteral("admins_velmor"), QStringLiteral("user_id"), u8(a.utilisateur)).empty();
}

Json supprimerMonCompte(const Appel &a)
{
    if (a.utilisateur.isEmpty())
        throw refus(QStringLiteral("Connexion requise"));
    if (json::texte(a.parametres, "p_confirmation") != QLatin1String("SUPPRIMER"))
        throw ErreurSql{QStringLiteral("22023"), QStringLiteral("Confirmation manquante"), {}, {}, 400};
    const QString uid = a.utilisateur;
    const Json gardes = a.serveur.lignes(QStringLiteral("profils"));
    a.serveur.vider(QStringLiteral("profils"));
    for (const Json &l : gardes)
        if (json::texte(l, "id") != uid)
            a.serveur.semer(QStringLiteral("profils"), l);
    a.serveur.supprimerCompte(uid);
    return Json();
}

void schemaParametres(ServeurTest &s)
{
    if (!s.aTable(QStringLiteral("profils"))) {
        Table t;
        t.nom = QStringLiteral("profils");
        t.colonnes = {QStringLiteral("id"), QStringLiteral("nom_complet")};
        // One reads one's own name and the names of those one works with
        // in an organisation; one writes only one's own row.
        const ServeurTest *serveur = &s;
        t.securite = [serveur](const Json &ligne, const QString &utilisateur, Acces acces) {
            if (utilisateur.isEmpty())
                return false;
            const QString id = json::texte(ligne, "id");
            return id == utilisateur || (acces == Acces::Lire && memeEquipe(*serveur, utilisateur, id));
        };
        s.table(std::move(t));
    }
    if (!s.aTable(QStringLiteral("admins_velmor"))) {
        Table t;
        t.nom = QStringLiteral("admins_velmor");
        t.cle = {QStringLiteral("user_id")};
        t.securite = regleFermee();
        s.table(std::move(t));
    }
    s.procedure(QStringLiteral("est_admin_velmor"), &estAdmin);
    s.procedure(QStringLiteral("supprimer_mon_compte"), &supprimerMonCompte);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaParametres);
