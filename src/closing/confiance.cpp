/*
 * Decides who may see a trust index and who may issue an attestation of it, and turns the server's
 * JSON for both into colours, texts and a printable document. Nothing is scored here: points,
 * levels and counts arrive computed, and the code formats them. The JSON is read through tolerant
 * helpers, so a missing object reads as empty and a missing number as 0. An emission goes from the
 * user's choices to server parameters, and the choices can be stored as JSON and read back. Rows
 * of issued attestations come from one query and feed the status, title and document functions. No
 * state is kept between calls.
 */
#include "closing/confiance.h"
#include "core/requetes.h"

#include "base/theme.h"
#include "core/droits.h"
#include "engine/credits.h"
#include "platform/configuration.h"
#include "base/url.h"
#include "platform/db.h"

#include <QTimeZone>

#include <algorithm>

namespace confiance {

namespace {

// Only a JSON boolean true grants a permission: a missing key, the number 1 or the text "true" all
// count as refused.
bool permis(const Json &org, const char *cle)
{
    // The pointer found below leads into p, so p has to stay alive until the value has been read.
    const Json p = json::carte(org, "permissions");
    const Json *v = json::trouver(p, cle);
    return v && v->is_boolean() && v->get<bool>();
}

QColor couleurPourcent(double p)
{
    if (p >= 65)
        return theme::em();
    if (p >= 50)
        return theme::couleurAttention();
    return theme::bord();
}

// A count or a value the server sent, 0 when missing.
QString ouZero(const Json &m, std::string_view k)
{
    const QString t = json::valeurTexte(m, k);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

// An ISO 8601 day or moment ("2026-03-05", "2026-03-05T10:00:00Z",
// "2026-03-05 10:00:00+00"); invalid when it is none.
QDateTime lireMoment(QString t)
{
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    // A bare day becomes midnight local time, which lets statutAttestation compare it with the
    // start of a day. Ten characters that form no real date, such as "2026-02-30", give an invalid
    // moment.
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    // The database separates day and time with a space; the T gives the ISO form parsed below.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // A zone of hours only ("+00") as the database writes it.
    const qsizetype signe = std::max(t.lastIndexOf(QLatin1Char('+')), t.lastIndexOf(QLatin1Char('-')));
    // The dashes of the date sit at indexes 4 and 7, so a sign counts as a zone only after index
    // 10. In "2026-03-05 10:00:00+00" the sign is at 19 and the length is 22: the difference of 3
    // means hours only, and ":00" is added. A zone already written "+00:00" has a difference of 6
    // and stays as it is.
    if (signe > 10 && t.size() - signe == 3)
        t += QStringLiteral(":00");
    QDateTime m = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!m.isValid())
        m = QDateTime::fromString(t, Qt::ISODate);
    return m;
}

} // namespace

// membre says whether a member's index is asked for, rather than the group's. A partenaire sees
// the group's only. For perso, "rapports" opens both; without it a member's index needs
// "voir_membres" or "membres", and the group's needs "tableau". Other roles see both.
bool peutVoirConfiance(const Json &org, bool membre)
{
    const QString role = equipe::monRole(org);
    if (role == QLatin1String("partenaire"))
        return !membre;
    if (role == QLatin1String("perso")) {
        if (permis(org, "rapports"))
            return true;
        return membre ? (permis(org, "voir_membres") || permis(org, "membres")) : permis(org, "tableau");
    }
    return true;
}

// Stricter than viewing: perso needs "rapports" and "membres" together, and other roles must be in
// the list below. A partenaire, who can view the group's index, therefore cannot issue.
bool peutAttester(const Json &org)
{
    const QString role = equipe::monRole(org);
    if (role == QLatin1String("perso"))
        return permis(org, "rapports") && permis(org, "membres");
    return role == QLatin1String("proprietaire") || role == QLatin1String("president")
        || role == QLatin1String("secretaire") || role == QLatin1String("tresorier");
}

QColor couleurScore(double score)
{
    return couleurPourcent(score);
}

// The filled fraction of a component's bar, kept within 0 and 1: 15 points of 20 give 0.75, 25 of
// 20 give 1, negative points give 0.
double remplissageComposante(const Json &c)
{
    const double max = _n(json::champ(c, "max"));
    // Written as a negated comparison so that a NaN maximum is caught along with zero and negative
    // ones, before the division.
    if (!(max > 0))
        return 0;
    return std::clamp(_n(json::champ(c, "points")) / max, 0.0, 1.0);
}

// Seniority keeps its own colour whatever its points. The other components are brought to a
// percentage first, so they share the score's bands: 13 of 20 is 65 and gets the top colour.
// Without a positive maximum the percentage is 0.
QColor couleurComposante(const Json &c)
{
    if (json::texte(c, "cle") == QLatin1String("anciennete"))
        return theme::dore();
    const double max = _n(json::champ(c, "max"));
    const double p = max > 0 ? 100.0 * _n(json::champ(c, "points")) / max : 0.0;
    return couleurPourcent(p);
}

// Accepts a number or its text, since figures may arrive as either. Text is parsed with a decimal
// point whatever the user's locale: "12.5" gives 12.5, while "12,5", like any other unreadable
// text, gives 0.
double _n(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    const QString t = v.is_null() ? QString() : json::enTexte(v).trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : 0.0;
}

// Replaces null, lists and plain values by an empty object, so callers can look up fields without
// testing the type first.
Json _m(const Json &v)
{
    return v.is_object() ? v : Json::object();
}

QString tel(const Json &v)
{
    return v.is_null() ? QString() : json::enTexte(v);
}

// Amounts of different currencies are listed side by side, never added together. Entries of 5000
// CDF, 0 EUR and 12.5 USD give two parts joined by " + ". A value that is not a list, an empty
// list and a list of zeros all read "0".
QString _montants(const Json &liste)
{
    QStringList parts;
    if (liste.is_array())
        for (const Json &e : liste) {
            const double montant = _n(json::champ(e, "montant"));
            if (montant == 0)
                continue;
            const QString devise = json::valeurTexte(e, "devise");
            // CDF is shown without decimals, every other currency with two.
            const int d = devise == QLatin1String("CDF") ? 0 : 2;
            parts << credits::fmtd(montant, d) + QLatin1Char(' ') + devise;
        }
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(" + "));
}

// For display only: "ABCDE12345" becomes "ABCDE-12345". Any other length is returned untouched, so
// a code already split, 11 characters long, is not split again.
QString codeLisible(const QString &code)
{
    if (code.size() != 10)
        return code;
    return code.left(5) + QLatin1Char('-') + code.right(5);
}

QString adresseVerification()
{
    return ConfigurationApp::courante().site + QStringLiteral("/verifier/");
}

// The form meant for reading and typing by hand. Only the https scheme is dropped; an address with
// another scheme keeps it.
QString adresseVerificationCourte()
{
    QString a = adresseVerification();
    const qsizetype i = a.indexOf(QStringLiteral("https://"));
    if (i >= 0)
        a.remove(i, 8);
    return a;
}

// Callers pass the raw code, not the output of codeLisible, and it is encoded as a query value.
QString lienVerification(const QString &code)
{
    return adresseVerification() + QStringLiteral("?c=") + url::composant(code);
}

// An empty member id stands for the group throughout these functions. Here organisation "o1" gives
// "confiance_o1_groupe", and its member "m7" gives "confiance_o1_m7".
QString cleIndice(const QString &orgId, const QString &membreId)
{
    return QStringLiteral("confiance_") + orgId + QLatin1Char('_')
        + (membreId.isEmpty() ? QStringLiteral("groupe") : membreId);
}

QString titreIndice(const QString &membreId, const QString &nomMembre)
{
    if (membreId.isEmpty())
        return QStringLiteral("Confiance du groupe");
    return QStringLiteral("Confiance · ") + (nomMembre.isEmpty() ? QStringLiteral("membre") : nomMembre);
}

QStringList resume(const Json &indice)
{
    const Json k = _m(json::champ(indice, "credits"));
    QStringList l;
    l << QStringLiteral("Épargne : ") + _montants(json::champ(indice, "epargne"));
    l << QStringLiteral("Crédits : ") + ouZero(k, "total") + QStringLiteral(" reçu(s), ") + ouZero(k, "a_temps")
            + QStringLiteral(" remboursé(s) à temps, ") + ouZero(k, "en_retard") + QStringLiteral(" en retard");
    // The portfolio at risk describes a group's lending, so a member's summary stops after two
    // lines.
    if (json::texte(indice, "sujet") == QLatin1String("groupe"))
        l << QStringLiteral("Portefeuille à risque (30 jours) : ") + ouZero(k, "par30_pct") + QStringLiteral(" %");
    return l;
}

// For the group the member is sent as JSON null, not as empty text, and the consent is forced to
// false whatever the caller passed, as there is no member to give it.
Json parametresEmission(const QString &orgId, const QString &membreId, int jours, bool montants, bool consentement)
{
    return Json{{"p_org", u8(orgId)}, {"p_membre", membreId.isEmpty() ? Json() : Json(u8(membreId))},
        {"p_jours", jours}, {"p_montants", montants}, {"p_consentement", membreId.isEmpty() ? false : consentement}};
}

// Tells the subjects of emissions apart: "o1" for the group, "o1/m7" for one of its members.
QString porteeEmission(const QString &orgId, const QString &membreId)
{
    return membreId.isEmpty() ? orgId : orgId + QLatin1Char('/') + membreId;
}

// The keys written here are those depuisChoix reads back; change them together, or stored choices
// silently fall back to the defaults.
Json versChoix(const ChoixAttestation &c)
{
    return Json{{"jours", c.jours}, {"montants", c.montants}, {"consentement", c.consentement}};
}

// Stored choices may be incomplete. Missing ones become 90 days, amounts shown and no consent, so
// a member's agreement is never assumed.
ChoixAttestation depuisChoix(const Json &choix)
{
    ChoixAttestation c;
    const qint64 jours = json::entier(choix, "jours", 90);
    // The range is tested on the 64-bit value before narrowing to int. Values of 1 to 3660 days
    // are kept; 0, negative or larger ones become 90.
    c.jours = jours > 0 && jours <= 3660 ? int(jours) : 90;
    c.montants = json::booleen(choix, "montants", true);
    c.consentement = json::booleen(choix, "consentement", false);
    return c;
}

// Only exactly 365 days reads as a year; 730 reads "730 jours".
QString libelleDuree(int jours)
{
    return jours == 365 ? QStringLiteral("1 an") : QString::number(jours) + QStringLiteral(" jours");
}

QString noteEnAttente(const QDateTime &le, const ChoixAttestation &c)
{
    return QStringLiteral("L'attestation demandée ") + requetes::quand(le) + QStringLiteral(" (")
        + libelleDuree(c.jours)
        + QStringLiteral(") n'a pas eu de réponse du serveur. Émets-la de nouveau avec les mêmes choix : rien ne "
                         "sera émis en double.");
}

// The moment and the duration quoted are those of the pending request, not of the new one the user
// is about to send, so that the user can recognise it.
QString questionAutreEmission(const QDateTime &le, const ChoixAttestation &enAttente)
{
    return QStringLiteral("L'attestation demandée ") + requetes::quand(le) + QStringLiteral(" (")
        + libelleDuree(enAttente.jours)
        + QStringLiteral(") n'a pas eu de réponse du serveur : elle a peut-être été émise. Envoyer celle-ci à sa "
                         "place ? Sinon, rouvre le dialogue sans changer ses choix pour la renvoyer.");
}

// The message to share. The code appears twice on purpose: raw inside the link, split in two
// halves for whoever types it.
QString texteAttestation(const Json &a)
{
    const Json c = _m(json::champ(a, "contenu"));
    const QString k = json::valeurTexte(a, "code");
    const QString orgNom = json::valeurTexte(json::champ(c, "organisation"), "nom");
    const QString sujet = json::texte(c, "sujet") == QLatin1String("membre")
        ? json::valeurTexte(json::champ(c, "membre"), "nom") + QStringLiteral(" (") + orgNom + QLatin1Char(')')
        : QStringLiteral("du groupe ") + orgNom;
    return QStringLiteral("Attestation de confiance Nuvra ") + sujet + QStringLiteral(" : ")
        + tel(json::champ(c, "score")) + QStringLiteral("/100 (") + tel(json::champ(c, "niveau"))
        + QStringLiteral(").\nVérifiez-la ici : ") + lienVerification(k) + QStringLiteral("\nCode : ") + codeLisible(k)
        + QStringLiteral(" · valable jusqu'au ") + credits::dateFr(json::champ(a, "expire_le")) + QLatin1Char('.');
}

// Builds the document from the attestation's own "contenu", not from current figures, so it shows
// what was recorded at issue. The blocks follow in order: subject, index, loans, savings when
// present, then notes. m selects the member's wording and leaves out the lines that only make
// sense for a group.
DocNuvra documentAttestation(const Json &a)
{
    const Json c = _m(json::champ(a, "contenu"));
    const QString k = json::valeurTexte(a, "code");
    const bool m = json::texte(c, "sujet") == QLatin1String("membre");
    const Json membre = _m(json::champ(c, "membre"));
    const QString orgNom = json::valeurTexte(json::champ(c, "organisation"), "nom");
    const QString nomMembre = json::valeurTexte(membre, "nom");
    // The row's end date takes precedence; the one inside the content serves only when the row has
    // none.
    const Json expire = json::estNul(a, "expire_le") ? json::champ(c, "valable_jusqu_au") : json::champ(a, "expire_le");

    QList<BlocDoc> blocs;
    {
        BlocDoc b{.titre = m ? QStringLiteral("Membre") : QStringLiteral("Groupe")};
        if (m) {
            b.lignes << LigneDoc{QStringLiteral("Nom"), nomMembre, true};
            b.lignes << LigneDoc{QStringLiteral("N° de membre"), json::valeurTexte(membre, "numero")};
            b.lignes << LigneDoc{QStringLiteral("Groupe"), orgNom};
        } else {
            b.lignes << LigneDoc{QStringLiteral("Nom"), orgNom, true};
        }
        // A missing start date drops the whole line, months included, rather than showing an empty
        // date.
        if (!json::estNul(c, "depuis"))
            b.lignes << LigneDoc{m ? QStringLiteral("Membre depuis") : QStringLiteral("Actif depuis"),
                credits::dateFr(json::champ(c, "depuis")) + QStringLiteral(" (") + ouZero(c, "anciennete_mois")
                    + QStringLiteral(" mois)")};
        if (!m && json::champ(c, "membres").is_object()) {
            const Json &mb = json::champ(c, "membres");
            b.lignes << LigneDoc{QStringLiteral("Membres actifs"),
                ouZero(mb, "actifs") + QStringLiteral(" sur ") + ouZero(mb, "inscrits")};
        }
        if (!m && json::champ(c, "reunions").is_object())
            b.lignes << LigneDoc{QStringLiteral("Réunions tenues"), ouZero(json::champ(c, "reunions"), "nombre")};
        blocs << b;
    }
    {
        BlocDoc b{.titre = QStringLiteral("Indice de confiance Nuvra")};
        b.lignes << LigneDoc{QStringLiteral("Score"),
            ouZero(c, "score") + QStringLiteral(" / 100 · ") + json::valeurTexte(c, "niveau"), true};
        b.entetes = {QStringLiteral("Critère"), QStringLiteral("Points"), QStringLiteral("Explication")};
        for (const Json &x : json::liste(c, "composantes"))
            b.rangees << QStringList{json::valeurTexte(x, "titre"),
                json::valeurTexte(x, "points") + QStringLiteral(" / ") + json::valeurTexte(x, "max"),
                json::valeurTexte(x, "explication")};
        blocs << b;
    }
    {
        const Json kc = _m(json::champ(c, "credits"));
        BlocDoc b{.titre = QStringLiteral("Crédits")};
        b.lignes << LigneDoc{QStringLiteral("Crédits reçus"), ouZero(kc, "total")};
        b.lignes << LigneDoc{QStringLiteral("Remboursés à temps"), ouZero(kc, "a_temps")};
        // Late repayments and unpaid loans get a line only above zero, while the three main counts
        // are shown even at 0.
        if (_n(json::champ(kc, "en_retard_rembourses")) > 0)
            b.lignes << LigneDoc{QStringLiteral("Remboursés en retard"), json::valeurTexte(kc, "en_retard_rembourses")};
        b.lignes << LigneDoc{QStringLiteral("En retard aujourd'hui"), ouZero(kc, "en_retard"), false,
            _n(json::champ(kc, "en_retard")) > 0};
        if (_n(json::champ(kc, "impayes")) > 0)
            b.lignes << LigneDoc{QStringLiteral("Impayés"), json::valeurTexte(kc, "impayes"), false, true};
        if (!m && !json::estNul(kc, "par30_pct"))
            b.lignes << LigneDoc{QStringLiteral("Portefeuille à risque (30 jours)"),
                json::valeurTexte(kc, "par30_pct") + QStringLiteral(" %")};
        // A currency whose granted amount is null is skipped. Passing it through _n would print a
        // 0 that looks like a real figure.
        for (const Json &d : json::liste(kc, "par_devise")) {
            if (json::estNul(d, "accorde"))
                continue;
            b.lignes << LigneDoc{
                QStringLiteral("Montant accordé / reste dû (") + json::valeurTexte(d, "devise") + QLatin1Char(')'),
                credits::fmtd(_n(json::champ(d, "accorde")), 2) + QStringLiteral(" / ")
                    + credits::fmtd(_n(json::champ(d, "reste")), 2)};
        }
        blocs << b;
    }
    // The savings block depends on the list being there: an absent list leaves the block out,
    // while an empty one still prints "0".
    if (json::champ(c, "epargne").is_array()) {
        BlocDoc b{.titre = QStringLiteral("Épargne")};
        b.lignes << LigneDoc{m ? QStringLiteral("Épargne nette") : QStringLiteral("Épargne totale des membres"),
            _montants(json::champ(c, "epargne")), true};
        blocs << b;
    }
    {
        BlocDoc b;
        b.notes << QStringLiteral(
            "Chiffres calculés par le serveur Nuvra à partir du journal du groupe, qui ne peut pas "
            "être effacé (les opérations annulées ne comptent pas).")
                << QStringLiteral("Cette attestation prouve que ces chiffres viennent du registre Nuvra sans retouche. "
                                  "Elle ne garantit pas que le groupe a saisi la réalité : vérifiez aussi sur place.");
        if (m)
            b.notes << QStringLiteral("Délivrée avec l'accord du membre.");
        const QString empreinte = json::valeurTexte(a, "empreinte");
        // Only the first 16 characters are printed, as a visual check. A shorter or missing
        // fingerprint prints no note, so the ellipsis always follows a full extract.
        if (empreinte.size() >= 16)
            b.notes << QStringLiteral("Empreinte de contrôle : ") + empreinte.left(16) + QStringLiteral("…");
        blocs << b;
    }

    return DocNuvra{
        .titre = QStringLiteral("Attestation de confiance"),
        .sousTitre = QStringLiteral("Code ") + codeLisible(k) + QStringLiteral(" · émise le ")
            + credits::dateFr(json::champ(a, "emise_le")) + QStringLiteral(" · valable jusqu'au ")
            + credits::dateFr(expire),
        .orgNom = orgNom,
        .fichier = recu::nomFichier(QStringLiteral("ATTESTATION ") + (m ? nomMembre : QStringLiteral("DU GROUPE"))
            + QStringLiteral(" - ") + orgNom + QStringLiteral(" - ") + codeLisible(k)),
        .blocs = blocs,
        .lienVerification = lienVerification(k),
        .libelleVerification = QStringLiteral("Scannez ce code, ou ouvrez ") + adresseVerificationCourte()
            + QStringLiteral(" et tapez le code ") + codeLisible(k)
            + QStringLiteral(". La page dit si l'attestation est authentique, encore valable ou révoquée."),
    };
}

// Revocation is tested first: an attestation both revoked and past its end reads "Révoquée". The
// end is compared with debutJour and not with the current time, so one that ends during that day
// is still "Valable" until the next.
QString statutAttestation(const Json &ligne, const QDateTime &debutJour)
{
    if (!json::estNul(ligne, "revoquee_le"))
        return QStringLiteral("Révoquée");
    // An end of validity that cannot be read proves nothing: never shown valid.
    const QDateTime fin = lireMoment(json::valeurTexte(ligne, "expire_le"));
    if (!fin.isValid())
        return illisible;
    return fin < debutJour ? QStringLiteral("Expirée") : QStringLiteral("Valable");
}

QString titreLigne(const Json &ligne)
{
    const Json c = _m(json::champ(ligne, "contenu"));
    QString t;
    if (json::texte(ligne, "sujet") == QLatin1String("membre")) {
        t = json::valeurTexte(json::champ(c, "membre"), "nom");
        if (t.isEmpty())
            t = QStringLiteral("Membre");
    } else {
        t = QStringLiteral("Groupe");
    }
    // A missing score shows "?" and not 0, which would read as the worst possible score.
    const QString score = json::valeurTexte(c, "score");
    return t + QStringLiteral(" · ") + (score.isEmpty() ? QStringLiteral("?") : score) + QStringLiteral("/100");
}

QString sousTitreLigne(const Json &ligne, const QString &statut)
{
    return codeLisible(json::valeurTexte(ligne, "code")) + QStringLiteral(" · ") + statut
        + QStringLiteral(" · émise le ") + credits::dateFr(json::champ(ligne, "emise_le"));
}

QString verificationsLigne(const Json &ligne)
{
    QString t = QStringLiteral("Vérifiée ") + ouZero(ligne, "verifications") + QStringLiteral(" fois");
    if (!json::estNul(ligne, "derniere_verification"))
        t += QStringLiteral(" (dernière le ") + credits::dateFr(json::champ(ligne, "derniere_verification"))
            + QLatin1Char(')');
    return t;
}

} // namespace confiance

namespace confiance {

// There is no co_await here: the query's task is handed to the caller, who awaits it for the rows.
// At most 200 come back. The columns must cover what the row functions and documentAttestation
// read; one left out would simply look null to them, and without "revoquee_le" a revoked
// attestation could read as valid.
QCoro::Task<Json> lireAttestations(Json org)
{
    return appli::db()
        .table(QStringLiteral("attestations"))
        .select(QStringLiteral("id, code, sujet, membre_id, contenu, empreinte, emise_le, expire_le, revoquee_le, "
                               "motif_revocation, verifications, derniere_verification"))
        .eq(QStringLiteral("organisation_id"), org)
        .order(QStringLiteral("emise_le"), false)
        .limit(200)
        .executer();
}

} // namespace confiance
