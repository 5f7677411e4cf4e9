#pragma once
// The donor dashboard and the consolidated report as values: the one reading
// of the figures the server computes (loosely typed: numbers, texts of
// numbers, nulls, missing keys), what the dashboard shows for an answer (its
// cards, charts, documents and notes) and the documents both hand to the
// share sheet. The pages only lay these values out.

#include "base/json.h"
#include "documents/recu.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tableau_bord {

// --- Reading the server's figures -----------------------------------------
// A count: the value as received, as text; "0" when absent or null.
QString compte(const Json &carte, std::string_view cle);
// A number: a number as it comes, a text parsed as a decimal, else 0.
double nombre(const Json &carte, std::string_view cle);
// An amount with its currency ("1 200 USD", "35,50 USD").
QString montant(const Json &carte, std::string_view cle, const QString &devise);
// A percentage: the value as received and " %"; "0 %" when absent or null.
QString pourcent(const Json &carte, std::string_view cle);
// The key is there, whatever its value (null included).
bool present(const Json &carte, std::string_view cle);
// The key is there with a value other than null.
bool renseigne(const Json &carte, std::string_view cle);
// The maps of a list: absent, null or not a list gives none; an entry that
// is not a map is skipped.
QList<Json> entrees(const Json &carte, std::string_view cle);
// A map under the key, else an empty one.
Json sousCarte(const Json &carte, std::string_view cle);

// --- The dashboard ---------------------------------------------------------
inline const QString kTitre = QStringLiteral("Tableau de bord");
// "Tableau de bord" without a donor, else "Rapport à " + its name.
QString titreDoc(const std::optional<Json> &bailleur);

// One line of a card: label, value, shown in the losses colour when alerte.
struct Rangee
{
    QString libelle;
    QString valeur;
    bool alerte = false;
    bool operator==(const Rangee &) const = default;
};

// One card of figures.
struct CarteChiffres
{
    QString titre;
    QString icone;
    QList<Rangee> rangees;
    int apparition = -1; // index of the entrance animation; -1 none
};

// The monthly chart of one donor's fund in one currency.
struct Evolution
{
    QString titre;
    QStringList mois;
    QList<double> recu, utilise;
};

// The use of one donor's fund by category.
struct Utilisation
{
    QString titre;
    QList<QPair<QString, double>> barres;
};

// A document shared with the donors.
struct DocumentPartage
{
    QString titre;
    QString sousTitre;
    std::optional<QString> lien; // only an https link, which gets its button
};

// What the page shows for an answer, in its order.
struct Affichage
{
    QString entete; // "Groupe · situation au 05/03/2026"
    std::optional<QString> noteInvite; // for an invited donor
    QList<CarteChiffres> cartes; // members to donors' funds
    QList<Evolution> evolutions;
    QList<Utilisation> utilisations;
    QList<DocumentPartage> documents;
    std::optional<CarteChiffres> fondsRecus;
    QString partager; // the share button's text
};
Affichage affichage(const Json &reponse, const std::optional<Json> &bailleur);

// The offline note's subtitle for the answer's date.
QString noteHorsLigne(const Json &reponse);
inline const QString kHorsLigne = QStringLiteral("Dernière copie (hors ligne)");
inline const QString kNoteFin = QStringLiteral(
    "Chiffres calculés par le serveur à partir de toutes les opérations (les annulées ne comptent pas). Aucune donnée "
    "personnelle des membres.");
// The text of a load that failed with nothing to show.
QString texteEchec(const std::exception_ptr &erreur);
// The donor's row carried by the registry's map (under "bailleur"), if any.
std::optional<Json> bailleurDe(const Json &org);
// The store key of the organisation's copy.
QString cleCopie(const QString &orgId);

// The document of the dashboard or of the report to one donor. org: the
// organisation row (id, nom, the user's role); today: the day of sending.
DocNuvra document(const Json &reponse, const Json &org, const std::optional<Json> &bailleur);

// --- The consolidated report -------------------------------------------------
struct Totaux
{
    double epargne = 0, encours = 0, en_retard = 0, solde = 0, fonds_recus = 0;
};
// Per currency, in the order first met.
QList<QPair<QString, Totaux>> totaux(const Json &liste);
// The sum of the active members, truncated to a whole number.
qint64 membresActifs(const Json &liste);
// "3 organisation(s) · situation au 05/03/2026"
QString enteteConsolide(const Json &liste);
// The total's card: title and its three-line subtitle.
QPair<QString, QString> carteTotal(const QString &devise, const Totaux &t);
// One organisation's card: title and subtitle.
QPair<QString, QString> carteOrganisation(const Json &entree);
// The portfolio at risk of a total: "15.0", "0" without outstanding.
QString parTotal(const Totaux &t);
DocNuvra documentConsolide(const Json &liste);
QString texteEchecConsolide(const std::exception_ptr &erreur);
inline const QString kAucuneOrganisation = QStringLiteral("Aucune organisation avec un tableau de bord accessible.");
inline const QString kPartager = QStringLiteral("Partager (PDF, Excel ou texte)");

} // namespace tableau_bord
