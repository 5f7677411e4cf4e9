#pragma once
// A meeting as it is entered, member by member, before it is validated: the
// state of the meeting page without any widget, the values derived from it,
// the movement rows it produces, its net cash, the cash check box by box,
// the control points of the end-of-meeting checklist and the one queued
// operation. The page only shows this state and calls its changes, so that
// every rule is exercised without a screen.

#include "base/json.h"
#include "base/lignes.h"
#include "base/montant.h"
#include "closing/rapports.h"
#include "engine/devises.h"
#include "engine/regles.h"
#include "meetings/reunion_controle.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

// One alert of the organisation as the meeting page uses it: the member it
// concerns (empty for the organisation), its level (0 grave, 1 attention,
// 2 info) and its sentence.
struct AlerteReunion
{
    QString membreId;
    int niveau = 2;
    QString message;
    bool grave() const { return niveau == 0; }
};

// An attendance status: its code, its label and its shorter label on a
// member card.
struct StatutPresence
{
    QString code;
    QString libelle;
    QString libelleCarte;
};

// A text typed at the meeting that holds no amount its field can take: the
// field as a person names it ("Épargne d'Amani Furaha", "Montant compté,
// Caisse principale · CDF") and the amount's sentence of why.
struct SaisieRefusee
{
    QString champ;
    QString refus;
    QString membreId; // the member of a savings; empty for a count
    QString cle; // the box of a count; empty for a savings
    // "Épargne d'Amani Furaha : Indique un montant en chiffres…".
    QString phrase() const { return champ + QStringLiteral(" : ") + refus; }
};

// What the typed count of a cash box says against the expected cash.
struct VerdictCaisse
{
    // Refuse: a count finer than the currency's minor unit (or too large),
    // its sentence in texte.
    enum Genre { Aucun, Juste, Excedent, Manque, Refuse };
    Genre genre = Aucun;
    double ecart = 0;
    QString texte;
};

namespace reunion {

// The five statuses, in the order they are offered.
const QList<StatutPresence> &statuts();
// The modules an organisation has when nothing is stored.
QStringList modulesParDefaut();

// Net cash per currency of a meeting's movement list: every row adds its
// amount, an expense subtracts it, a fine owed moves no cash.
Json encaisse(const Json &mouvements);
// Per currency: the solidarity contributions less what expenses and aid
// took out of solidarity.
Json solidReunion(const Json &mouvements);
// The currency of a cash-box key, whether it names a solidarity box, and
// its label: those of the report blocks.
using rapports::deviseCle;
using rapports::estCaisseSolidarite;
using rapports::libCaisse;
// x written with the currency's decimals and read back.
double arrondi(double x, int decimales);
// The one reading of a savings or a count typed at the meeting: blank is
// none (a member who saves nothing, a box not counted yet), 0 is taken,
// anything else that is no amount of the currency is refused with the
// amount's sentence, never read as 0 or as another number ("5.000" in a
// currency of fewer than three decimals, "5OOO", "abc", a negative).
Montant::Champ lireMontant(const QString &texte, const QString &devise, int decimales);
// The bar's line while a savings is refused: its totals are not worked
// out, rather than shown without it. "Total non calculé : 1 montant refusé
// (Épargne d'Amani Furaha)."; two fields named at most, then how many more.
QString ligneNonCalculee(const QList<SaisieRefusee> &refus);
// The verdict of a typed count against the expected cash of a box.
VerdictCaisse verdict(const QString &texteCompte, double attendu, const QString &devise, int decimales);
// A fine's amount as a card writes it: whole numbers without decimals,
// otherwise the shortest decimal text with ",".
QString montantSanction(double montant);
// The totals of the meeting page's bar, for the currencies of the cash in
// their order (the reference first): "Total principal : " and the
// reference's net cash, always; "Total secondaire : " and another
// currency's, when it is not 0. A residue of decimal sums is 0 there, never
// "-0,00".
QStringList lignesTotaux(const Json &encaisse, const QStringList &devises, const QString &reference,
    const std::function<int(const QString &)> &decimales);

} // namespace reunion

class ReunionModele
{
public:
    // org: the organisation row; membres: the active member rows, in order;
    // utilisateur: the signed-in user's id (cree_par of every movement).
    ReunionModele(Json org, Json membres, QString utilisateur = {});

    // --- Loading -------------------------------------------------------------------------
    void appliquerDevises(InfoDevises devises);
    // The bundle has arrived: fines due, alerts, the cycle's shares and, in
    // share mode, every member's default count. Only the settings and the
    // modules are kept: the bundle of a large group is heavy to copy.
    void appliquerDonnees(const VueDonnees &bundle, QList<AlerteReunion> alertes);
    bool estCharge() const { return m_cfg.has_value(); }

    // --- Entries -------------------------------------------------------------------------
    void changerStatut(const QString &id, const QString &statut);
    qint64 maxParts(const QString &id) const;
    // Adds a fine to the member's set (kept once, in the order chosen).
    void ajouterSanction(const QString &id, const QString &code);
    void retirerSanction(const QString &id, const QString &code);

    // --- Derived values --------------------------------------------------------------------
    const Json &cfg() const;
    QStringList mods() const;
    bool aModule(const QString &code) const { return mods().contains(code); }
    ConfigParts cp() const { return ConfigParts::de(cfg()); }
    bool modeParts() const;
    QList<Sanction> sanctions() const;
    std::optional<Sanction> sanction(const QString &code) const;
    double cfgMontant() const;
    QString cfgDevise() const;
    int decDe(const QString &code) const;
    QStringList choixDevises() const;
    // The member's savings text read in its currency (reunion::lireMontant).
    Montant::Champ lectureEpargne(const QString &id) const;
    // The savings typed, in its currency: 0 when blank or refused (a
    // refused savings is never queued: the validation stops on it first).
    double montantLibre(const QString &id) const;
    std::optional<double> converti(const QString &id) const;
    // The member's savings in the reference currency; none while its text
    // is refused, so that no total counts it as 0.
    std::optional<double> epargneDe(const QString &id) const;
    // The sum of every member's savings; none while one is refused.
    std::optional<double> totalEpargne() const;
    bool estPresent(const QString &id) const { return regles::estPresent(statuts.value(id)); }
    int nombrePresents() const;
    // The fines still due by the member, currency → amount (an empty map when none).
    Json amendesDe(const QString &id) const;
    // The member's alerts.
    QList<AlerteReunion> alertesDe(const QString &id) const;
    QList<AlerteReunion> alertesGraves() const;

    // --- Movements and cash --------------------------------------------------------------
    Json mvt(const Json &membreId, const QString &type, const QString &devise, double montant, Json details) const;
    Json mouvementsReunion() const;
    // mouvementsReunion(), then the expenses, then the aid.
    Json mouvementsTous() const;
    Json encaisse() const { return reunion::encaisse(mouvementsTous()); }
    QStringList devsCaisse(const Json &encaisse) const;
    // Box key → expected cash, in the order of devsCaisse.
    QList<QPair<QString, double>> caissesAttendues(const Json &encaisse) const;
    Json bilanCaisse(const Json &encaisse) const;

    // --- Expenses and social aid ----------------------------------------------------------
    // The social cases of the organisation (currency of a case without one:
    // the reference).
    ConfigCasSociaux casSociaux() const;
    // The aid row given to a member for a case: charged wholly on solidarity,
    // the beneficiary named in its details only.
    Json ligneAide(const Json &membre, const CasSocial &cas, const QString &devise, double montant) const;
    // The solidarity still available in a currency, in minor units: the
    // contributions less what expenses and aid took from it, over the
    // bundle's movements then this meeting's full list.
    qint64 solidariteDisponible(Lignes mouvementsOrg, const QString &devise) const;
    // Why the amount typed for an aid is not taken: the amount's own
    // sentence (Montant::lireChamp: letters, zero, negative, ambiguous,
    // too large or too fine), "Indique le montant de l'aide." when empty.
    std::optional<QString> refusMontantAide(const QString &texte, const QString &devise) const;
    // The aid's one reading: refusMontantAide's sentence and the amount kept.
    Montant::Champ lireMontantAide(const QString &texte, const QString &devise) const;
    // Whether an aid of that amount fits: none, or the refusal text of the
    // "Caisse de solidarité insuffisante" dialog.
    std::optional<QString> refusAide(Lignes mouvementsOrg, const QString &devise, double montant) const;
    // At validation: when the fines or the solidarity available of a
    // currency ends below 0 and below what it was without this meeting
    // (a member marked absent after his solidarity paid an aid), the text
    // of "Fonds insuffisant"; none otherwise.
    std::optional<QString> fondsInsuffisant(Lignes mouvementsOrg) const;

    // --- Validation ----------------------------------------------------------------------
    // Every text typed at the meeting that holds no amount, in the order of
    // the page: the members' savings, then the counts of the boxes shown.
    // The validation stops on the first, naming the field and the member;
    // while a savings is among them the totals are not worked out.
    QList<SaisieRefusee> saisiesRefusees() const;
    QList<SaisieRefusee> epargnesRefusees() const;
    // The count typed for a box, read in the box's currency.
    Montant::Champ lectureCompte(const QString &cle) const;
    // The message of the first member whose savings are typed in a currency
    // without rate; none when every amount converts.
    std::optional<QString> tauxManquant() const;
    QList<PointControle> pointsControle(const Json &bilan) const;
    Json presences() const;
    Json ligneReunion(const Json &bilan, const Json &controleFin) const;
    // The one "reunion" operation: the meeting row, its attendance rows and
    // its movements (built afresh).
    Json operation(const Json &bilan, const Json &controleFin) const;

    // --- State ---------------------------------------------------------------------------
    Json org;
    Json membres;
    QString utilisateur;
    QString reference; // the reference currency
    QString reunionId;
    QDate date;
    QTime heure;
    QHash<QString, QString> statuts;
    QHash<QString, qint64> parts;
    QHash<QString, QString> devisesEpargne;
    QHash<QString, QString> textesEpargne;
    QHash<QString, bool> solidarite;
    QHash<QString, QStringList> sanctionsChoisies;
    QHash<QString, bool> payerPlusTard;
    QHash<QString, bool> reglerAmendes;
    Json depenses = Json::array();
    Json aides = Json::array();
    QHash<QString, qint64> partsCycle;
    QHash<QString, QString> textesCompte;
    QHash<QString, QString> textesJustification;
    QList<AlerteReunion> alertes;
    std::optional<InfoDevises> devises;
    Json amendesDues = Json::object();
    bool enCours = false;

    // What the user entered, as a value: two equal values are the same
    // entries (statuses, shares, savings, solidarity, fines, expenses, aids,
    // counts, date and time).
    Json saisies() const;
    // Whether anything was entered since the first load: leaving then asks.
    bool aDesSaisies() const { return !m_depart.is_null() && saisies() != m_depart; }

    // The member ids, in order.
    QStringList ids() const { return m_ids; }
    const Json *membre(const QString &id) const;

private:
    std::optional<Json> m_cfg;
    Json m_depart; // the entries as the first load left them
    QStringList m_mods;
    QStringList m_ids;
};
