#pragma once
// What the cash page shows and decides, as values: the currency cards, the
// fund, box and expense lines, which of the menu and the expense button a
// user gets; the transfer between funds or boxes (its candidates, channel,
// currencies, refusals and the two linked movement rows); and the row of a
// new cash box with its vocabulary. The widgets only lay these out.

#include "base/json.h"
#include "base/lignes.h"
#include "cash/caisse.h"
#include "cash/paiements.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class InfoDevises;

namespace caisse {

// The palette role a value is drawn in.
enum class Ton { Action, Pertes, Texte, Gris };

struct LigneResume
{
    QString libelle;
    QString valeur;
    Ton ton = Ton::Texte;
};

struct CarteDevise
{
    QString code;
    QList<LigneResume> lignes;
    QString note; // empty when an active box holds this currency
    // Why a figure of the card reads "inconnu" (a balance or a pot beyond
    // what can be added up, see soldeDepasse); empty when every one is told.
    QString depasse;
};

struct LigneFonds
{
    QString id, nom, sousTitre, soldes;
    QString depasse; // as CarteDevise::depasse, for the fund's balances
};

struct LigneCaisse
{
    QString id, titre;
    QString comptage; // "Jamais comptée" or the last count
    Ton tonComptage = Ton::Gris;
    QString aussi; // other currencies held, empty when none
    QString attendu; // in the box's own currency
    bool active = true;
    QString depasse; // as CarteDevise::depasse, for what the box holds
};

struct LigneDepense
{
    QString titre, sousTitre, montant;
    // The payment group of its proof (details.groupe_paiement), empty
    // without one: the row opens the proof.
    QString groupePaiement;
};

// The expenses listed, newest first. Each line is made when it is read: an
// organisation holds tens of thousands of expenses and a table shows some
// fifteen of them, so only the lines seen are ever made. Reads the rows it
// was given: valid as long as they are.
class Depenses
{
public:
    Depenses() = default;
    // lignes: the expenses' places among mouvements, newest first.
    Depenses(Lignes mouvements, std::vector<std::uint32_t> lignes, DecimalesDe decimales);

    qsizetype size() const { return qsizetype(m_lignes.size()); }
    bool isEmpty() const { return m_lignes.empty(); }
    LigneDepense operator[](qsizetype i) const;
    // The expense's own movement row.
    Valeur mouvement(qsizetype i) const { return m_mouvements[m_lignes[size_t(i)]]; }

private:
    Lignes m_mouvements;
    std::vector<std::uint32_t> m_lignes;
    DecimalesDe m_decimales;
};

// An expense's line: its reason (and note), its day (and "pendant une
// réunion"), its amount as money leaving.
LigneDepense ligneDepense(Valeur mouvement, const DecimalesDe &decimales);

struct VueCaisse
{
    QList<CarteDevise> cartes;
    QList<LigneFonds> fonds;
    QList<LigneCaisse> caisses;
    Depenses depenses;
};

// The currencies of the page: those of the totals and of the pots, the
// reference first, the others in text order.
QStringList devisesCaisse(const ParCle<qint64> &totaux, const ParCle<Caisse> &pots, const QString &reference);
// A fund's balances: "amount code" of each non-zero one, joined by " · ";
// "0" when none is left; "inconnu code" for one held at the limit.
QString texteSoldes(const ParCle<qint64> &soldes, const DecimalesDe &decimales);
// The sentence shown beside a balance of that currency that cannot be told
// ("Montant trop grand : au total au plus … Les mouvements enregistrés en
// CDF ne peuvent pas être additionnés : vérifie-les.").
QString texteSoldeDepasse(const QString &code, int decimales);
// The note of a currency no active box holds (empty when one does): it
// names the box where that money is expected, the currency's default box.
QString noteSansCaisse(const QString &code, const Json &caisses);
// The box counts with those made during a meeting: a meeting's counted
// cash of one currency (its main and solidarity parts together) stands as a
// count of that currency's default box on the meeting's day, its gap, its
// counted and its expected cash the sums of the parts'. Ordered by day; on one day a count of the box
// itself comes after the meeting's, so it is the box's last.
Json comptagesAvecReunions(const Json &comptages, const Json &reunions, const Json &caisses);
// The whole page from the bundle's lists.
VueCaisse vueCaisse(Lignes mouvements, const Json &fonds, const Json &caisses, const Json &comptages,
    const QString &reference, const DecimalesDe &decimales);
// The same from the columns of those movements (the bundle's, made once),
// the rows themselves read only for the expenses listed.
VueCaisse vueCaisse(const colonnage::Colonnes &colonnes, Lignes mouvements, const Json &fonds, const Json &caisses,
    const Json &comptages, const QString &reference, const DecimalesDe &decimales);

// The menu (transfers, new box) for a user allowed "transfert" or "caisse";
// the floating "Dépense" button for one allowed "depense".
struct ActionsCaisse
{
    bool menu = false;
    bool depense = false;
};
ActionsCaisse actionsCaisse(const Json &org);

// --- Transfers ---------------------------------------------------------------

// The funds or boxes offered: those whose actif is not false, in order.
Json candidatsTransfert(const Json &liste);
// "Il faut au moins deux caisses." / "… fonds." with fewer than two.
std::optional<QString> refusCandidats(const Json &candidats, bool entreCaisses);
// The type of the candidate of that id; "physique" when none or untyped.
QString typeDe(const Json &candidats, const QString &id);
// The payment channel of a transfer between these two boxes: the bank side
// first, else the mobile-money side, else cash; its box and operator (a
// bank without operator gives its name).
void majCanal(InfoPaiement &paiement, const Json &candidats, const QString &source, const QString &destination);
// The currency codes of the table (the reference alone without one), then
// the other currencies of the pots, without repeats.
QStringList devisesTransfert(const InfoDevises *devises, const QString &reference, const ParCle<Caisse> &pots);

struct SaisieTransfert
{
    bool entreCaisses = true;
    QString source, destination, devise, texteMontant, motif;
    InfoPaiement paiement;
};

struct CadreTransfert
{
    QString orgId;
    QString utilisateur;
    QDate aujourdhui;
    int decimales = 2;
    Json candidats = Json::array();
    ParCle<ParCle<qint64>> soldesFonds; // between funds
    QString transfertId, idSortie, idEntree;
};

struct DecisionTransfert
{
    std::optional<QString> refus;
    double montant = 0;
    Json sortie, entree; // the source row, the destination row
    // Between funds: what leaves the source fund (its balance in the
    // currency, named "Le fonds « nom »"), and whether the person is asked
    // first; the answer goes into the source row's note (noteConfirmee).
    std::optional<moyens::Sortie> moyen;
    moyens::Decision question;
};

// The checks after "Valider" in their order, then the two rows. The amount
// is read exactly in the chosen currency: one too large or finer than its
// minor unit is refused with Montant::saisir's sentence.
DecisionTransfert deciderTransfert(const SaisieTransfert &saisie, const CadreTransfert &cadre);

// --- New cash box --------------------------------------------------------------

// (code, label) in the order shown.
QList<QPair<QString, QString>> typesCaisse();
QStringList operateursMobileMoney();
// The currency codes of the table, or the reference alone.
QStringList devisesNouvelleCaisse(const InfoDevises *devises, const QString &reference);

struct SaisieCaisse
{
    QString nom;
    QString type = QStringLiteral("banque");
    QString operateur = QStringLiteral("M-Pesa");
    QString devise;
    QString numero, titulaire;
};

// The caisses row, keys in order; none when the trimmed name is empty.
std::optional<Json> ligneCaisse(const SaisieCaisse &saisie, const QString &orgId, const QString &id);

} // namespace caisse
