#pragma once
// The organisation creation wizard as values: its state with the defaults
// it opens with, what choosing a type or a country changes, the checks that
// keep the user on a step, the values derived from the state (modules sent,
// currencies, planned funds), the summary and its warnings, and the
// parameter of creer_organisation. The page only shows and edits this state.
//
// The activation itself (creer_organisation, the conformity update, the
// donors) is a coroutine here too, so that its order and its stops are
// tested without a window.

#include "base/json.h"
#include "core/horsligne.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace creation {

// The wizard's calls to the backend have no time-out of their own: the
// transfer time-out makes a stalled connection fail instead of waiting.
inline constexpr int delaiTransfertMs = 60000;

// Rank of a type row: the ten common codes 0 to 9 in their fixed order; 100
// for any other code and for a type made by a user (proprietaire_id).
int _rangType(const Json &type);
// The rows sorted by rank, equal ranks keeping the backend's order.
Json trierTypes(Json types);
// Every country (code, French name), by name in plain code-unit order: the
// names with an accented capital come after "Zimbabwe".
QList<QPair<QString, QString>> paysTries();

// The member fields that can be required besides the name, in the order
// of their chips.
const QStringList &champsMembre();
// The label of a member field key, or the key itself.
QString libelleChamp(const QString &cle);

// The eight steps: title bar title, heading and subtitle.
struct Etape
{
    QString titre, entete, sousTitre;
};
const QList<Etape> &etapes();
inline constexpr int nombreEtapes = 8;

struct Etat
{
    // The new organisation's identifier, made on the device once per wizard
    // and sent with the creation: a creation sent again after its answer was
    // lost names the organisation the first one made, and makes no other.
    QString idOrganisation = horsligne::nouvelId();
    // A creation was sent before and no answer told what became of it.
    bool creationEnvoyee = false;
    int etapeCourante = 0;
    Json typesDispo = Json::array();
    Json modulesDispo = Json::array();
    Json devisesDispo = Json::array();
    Json devisesDuPays = Json::array();

    QString champNom;
    std::optional<QString> logoChoisi;
    Json typeChoisi; // null while none is chosen
    QString varianteChoisie;
    QString codePays = QStringLiteral("CD");
    std::optional<QDate> dateDeCreation;

    QString champStatut, champNumero, champAgrement, champAutorite, champTextes, champVerifiePar;
    std::optional<QDate> dateDeVerification;
    bool estReglementee = false;
    QString statutReglementaire = QStringLiteral("a_verifier");
    bool declarationFondsPropres = false;

    std::optional<QString> deviseDuPays;
    std::optional<QString> deviseIntl = QStringLiteral("USD");
    std::optional<QString> deviseEnPlus;

    QStringList modulesCoches;
    QString champCycle = QStringLiteral("12");
    QStringList champsObligatoires;
    bool epargneEnParts = false;
    QString champValeurPart;
    QString champPartsMin = QStringLiteral("1");
    QString champPartsMax = QStringLiteral("5");
    QString champCaisse = QStringLiteral("Caisse principale");
    Json bailleursSaisis = Json::array();
};

// The code of the chosen type ("" without one).
QString typeCode(const Etat &e);
bool estTontine(const Etat &e);
// A verification date and a verifier's name.
bool verifie(const Etat &e);
// A sensitive module of a regulated organisation whose sheet is not verified.
bool bloque(const Etat &e, const Json &module);
QStringList modulesFinaux(const Etat &e);
// The modules of codes by their names in the reference list, in that order;
// a code the list does not name stays as it is.
QStringList nomsModules(const Etat &e, const QStringList &codes);
QStringList devisesChoisies(const Etat &e);
QStringList fondsPrevus(const Etat &e);
// "CDF · Franc congolais" when the currency list knows the code, else the code.
QString nomDevise(const Etat &e, const QString &code);
// The codes the country-currency menu offers.
QStringList codesDevisesPays(const Etat &e);
QStringList codesDevises(const Etat &e);

// Choosing a type, even the same one again: variant, regulated switch,
// modules and required member fields start again from the type.
void choisirType(Etat &e, const Json &type);
// A country's currencies were read: the country and its currency are taken.
void appliquerPays(Etat &e, const QString &code, const Json &lignes);

// Puts a donor typed in its form into the list: at index, replacing that
// entry and keeping its id, or at the end with a new id. Inserted with that
// id, a donor sent again after a lost answer is the same one.
void placerBailleur(Etat &e, Json ligne, std::optional<int> index);

// The message that keeps the user on the current step, or none.
std::optional<QString> validerEtape(const Etat &e);
// The share value's reading: why its text is not an amount of the
// country's currency, naming the field, or empty. Letters, a negative or an
// ambiguous "5.000" are never read as 0 or as 5.
QString lectureValeurPart(const Etat &e, const QString &texte);

// One line of the module step.
struct LigneModule
{
    bool visible = true;
    QString sousTitre;
    bool alerte = false; // the subtitle in the losses colour
    bool coche = false;
    bool modifiable = true;
};
LigneModule ligneModule(const Etat &e, const Json &module);

// The summary of the last step (label, value) and its warnings.
QList<QPair<QString, QString>> resume(const Etat &e);
QStringList avertissements(const Etat &e);
// The subtitle of a donor card.
QString sousTitreBailleur(const Json &entree);

// The parameter p of creer_organisation, its fifteen keys in order, then
// "id", the identifier made on the device (a server that knows it already
// answers with it and creates nothing more).
Json parametres(const Etat &e);
// The conformity columns written once the organisation exists.
Json majConformite(const Etat &e);

inline const QString kBailleursNonEnregistres = QStringLiteral(
    "Organisation créée. Les bailleurs n'ont pas pu être enregistrés : ajoute-les dans Plus › Bailleurs de fonds.");

// What the activation calls, so that its sequence is tested with fakes.
struct Appels
{
    std::function<QCoro::Task<Json>(Json p)> creer;
    // Whether the organisation of that id exists (and the caller sees it).
    std::function<QCoro::Task<bool>(QString id)> existe;
    std::function<QCoro::Task<>(QString org, Json champs)> majConformite;
    // Inserts one donor row and gives the inserted rows back.
    std::function<QCoro::Task<Json>(Json ligne)> insererBailleur;
    std::function<QCoro::Task<>(Json operation)> empiler;
};
// The backend's own calls (transfer time-out delaiMs) and the device queue.
Appels appelsServeur(int delaiMs = delaiTransfertMs);

struct Activation
{
    QString id; // the new organisation; empty when the answer was empty
    int bailleursEnregistres = 0;
    // Donors were entered and not all of them could be recorded.
    bool bailleursPerdus = false;
};
// Creates the organisation (a failure of that call is thrown), completes its
// conformity sheet (failure ignored) and records the donors one after the
// other, stopping at the first failure. After a creation sent without an
// answer, the organisation of the wizard's id is looked up first: found, it
// is the new organisation and nothing is created (a server that does not
// answer a known id with its organisation would make a second one).
QCoro::Task<Activation> activer(Etat etat, Appels appels);

// What the form offers, read from the server (transfer time-out delaiMs):
// the organisation types, the modules in their order, the currencies, and a
// country's currencies, the main one first.
QCoro::Task<Json> lireTypes(int delaiMs);
QCoro::Task<Json> lireModules(int delaiMs);
QCoro::Task<Json> lireDevises(int delaiMs);
QCoro::Task<Json> lirePaysDevises(QString pays, int delaiMs);

} // namespace creation
