#pragma once
// The decisions behind an organisation's settings pages, as plain values:
// the currencies page (converter, rate lines, the rate row typed by hand),
// the rules form (filled from the configuration, checked, written back over
// the latest configuration), the protection code's creation and the fines
// and social-cases editors.

#include "base/json.h"
#include "base/libelles.h"
#include "base/nombres.h"
#include "engine/devises.h"
#include "engine/regles.h"

#include <QDate>
#include <QHash>
#include <array>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// ---- Currencies page ---------------------------------------------------------
namespace devises_org {

// What the converter reads: "," or "." before the decimals, spaces
// ignored; 0 while it is not a number (the field says why: lectureConverti).
double montantConverti(const QString &texte);
QString lectureConverti(const QString &texte);
// The converter's result line: the amount in the "to" currency with its
// decimals and code, or the missing-rate sentence.
QString resultat(const InfoDevises &t, double montant, const QString &de, const QString &vers);
bool resultatManquant(const InfoDevises &t, const QString &de, const QString &vers);
// The first "from" and "to": the second code and the reference (the
// reference twice with a single currency).
QPair<QString, QString> paireInitiale(const QStringList &codes);
// "1 USD = 2800.0 CDF", or "1 USD = taux non défini".
QString ligneTaux(const InfoDevises &t, const QString &code);
// A rate typed by hand: a number above 0 ("," read as "."), else nothing;
// lectureTaux says why, naming the field.
std::optional<double> tauxSaisi(const QString &texte);
QString lectureTaux(const QString &texte);
// The rate row queued for code → reference, dated today (local) and now (UTC).
Json ligneTauxManuel(const QString &org, const QString &code, const QString &reference, double taux);
// The world currencies not yet in the table, in world order: (code, "code · nom").
QList<QPair<QString, QString>> ajoutables(const InfoDevises &t);
// The message after a forced automatic update of n rates.
QString messageMiseAJour(int n);

} // namespace devises_org

// ---- Rules form ---------------------------------------------------------------
struct FormReglages
{
    bool partsActif = false;
    QString partValeur, partMin, partMax;
    QString solMontant, solDevise;
    QList<Sanction> sanctions;
    QString retardInteret, penTaux, penMontant;
    QString penMode = QStringLiteral("pourcentage");
    QString penBase = QStringLiteral("reste_echeance");
    bool penRepetee = true;
    // absences_suite, absences_total, retards_total, epargne_manquee, jours_echeance
    std::array<QString, 5> alertes;
    // The decimals the amounts are read at ("5.000" is ambiguous below 3).
    int decimales = 2;
    QString cycleMois;
    QString membresMax, partsCycleMax, creditMultiple;
    QString interetMode = QStringLiteral("fin");
    bool echeanciers = false;
    bool casActif = false;
    QList<CasSocial> cas;
    std::optional<QDate> cycleDebut;
};

namespace reglages_org {

// Empty for 0, else fmtTaux.
QString n(double v);

// The organisation's reference currency (devise_reference of its row).
QString loc(const Json &org);
// The form filled from the configuration of the organisation row org.
FormReglages remplir(const Json &cfg, const Json &org);
// The key of the form's text at champ ("partValeur", "alerte0"…), empty
// for another; and the text of a key.
QString cleDe(const FormReglages &f, const QString *champ);
QString texteDe(const FormReglages &f, const QString &cle);
// A number field's one reading by its key: the value its text holds (an
// amount in its currency's units, as a number) or why it holds none,
// naming the field; taken with no value when left empty where that is
// allowed. Letters, a negative, an ambiguous "5.000" or "1 5" are never
// read as 0, 5 or 15. A key of no number field: taken, with no value.
nombres::Champ lu(const FormReglages &f, const QStringList &modules, const QString &cle, const QString &texte);
// lu()'s sentence alone: what the field shows under it.
QString lecture(const FormReglages &f, const QStringList &modules, const QString &cle, const QString &texte);
// The form read once, for its check and its save alike.
struct Lecture
{
    // The first refusal, in the form's order (each field shown, then the
    // bounds of the parts); nothing when it may be saved.
    std::optional<QString> refus;
    // The value each number field's reading took, by key; a key is absent
    // when left empty, or hidden with a text that does not read.
    QHash<QString, double> valeurs;
};
Lecture lire(const FormReglages &f, const QStringList &modules);
// lire()'s refusal alone.
std::optional<QString> refus(const FormReglages &f, const QStringList &modules);
// The page's copy with every key of the latest configuration laid over it.
Json fusionner(const Json &copie, const Json &derniere);
// The map to save, once lus holds no refusal: base (already merged) with
// the form's keys set, each number the value its check read (a field left
// empty: its default), never its text read again.
Json configuration(const FormReglages &f, const Lecture &lus, Json base);

// The refusal of a new protection code (length after trimming, then the
// exact confirmation); nothing when it is accepted.
std::optional<QString> refusNouveauCode(const QString &nouveau, const QString &confirmation);
// The configuration with code set to the fingerprint of the code as typed.
Json avecCode(Json cfg, const QString &code);

// ---- Fines and social-cases editors --------------------------------------------
using Libelles = ::Libelles;
const Libelles &declencheurs();
const Libelles &gravites();
QString libelleDeclencheur(const QString &code);
struct SuggestionSanction
{
    QString nom, declencheur, gravite;
};
const QList<SuggestionSanction> &suggestionsSanctions();
const QStringList &suggestionsCas();
// Suggestions whose name no entry has, letter case ignored.
QList<SuggestionSanction> suggestionsSanctionsRestantes(const QList<Sanction> &sanctions);
QStringList suggestionsCasRestantes(const QList<CasSocial> &cas);

// Codes offered by the page's currency lists: the table's codes (the
// reference alone without a table), then the solidarity and fines'
// currencies not yet there.
QStringList codes(const std::optional<QStringList> &codesTable, const QString &reference,
    const QString &deviseSolidarite, const QList<Sanction> &sanctions);
// An entry's code: the first 8 characters of a new identifier.
QString nouveauCode();
// The amount of a row: fmtTaux.
QString texteMontant(double v);
// Under a fine's name: "1500 CDF · Appliquée à la main".
QString detailSanction(const Sanction &s);
// Under a case's name.
QString detailCas(const CasSocial &c);

// The fine's and the social case's amount fields: why a text is not
// taken, naming the field, or empty (the case's aid may be left empty).
QString lectureMontantSanction(const QString &texte, const QString &devise);
QString lectureAideCas(const QString &texte, const QString &devise);
// The fine typed in the editor (code kept from existante, else code), or
// the refusal "Indique un intitulé et un montant.".
std::variant<Sanction, QString> sanctionSaisie(const std::optional<Sanction> &existante, const QString &code,
    const QString &nom, const QString &montant, const QString &devise, const QString &declencheur,
    const QString &gravite);
std::variant<CasSocial, QString> casSaisi(const std::optional<CasSocial> &existant, const QString &code,
    const QString &nom, const QString &montant, const QString &devise);
// Appended when new, else every entry of that code replaced in place.
template<typename T> void placer(QList<T> &liste, const T &entree, bool nouvelle)
{
    if (nouvelle) {
        liste.append(entree);
        return;
    }
    for (T &e : liste)
        if (e.code == entree.code)
            e = entree;
}
template<typename T> void retirer(QList<T> &liste, const QString &code)
{
    liste.removeIf([&](const T &e) { return e.code == code; });
}

} // namespace reglages_org
