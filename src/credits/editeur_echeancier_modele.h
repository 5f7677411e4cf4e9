#pragma once
// What the schedule editor shows and what its gestures do, as values: the
// editor widget only lays out a VueEditeur and calls these functions on the
// host's ReglageEch, so every decision is tested without a screen.

#include "base/montant.h"
#include "credits/echeancier_ui.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace editeur_ech {

// What the host page gives the editor besides the settings.
struct Hote
{
    qint64 capital = 0; // minor units
    int decimales = 2;
    QString devise;
    double tauxPeriode = 0; // percent per period
    std::optional<qint64> interetTotal;
    QDate octroi;
    bool interetsSeuls = false;
    bool classiquePermis = true;
    bool avecFrais = true;
};

// The meaning a colour carries; the widget maps it to the palette.
enum class Teinte { normale, action, perte, grise };

struct Choix
{
    QString code;
    QString libelle;
    bool choisi = false;
};

struct Compteur
{
    QString libelle;
    int valeur = 0;
    int min = 0;
    int max = 0;
    bool moins() const { return valeur > min; }
    bool plus() const { return valeur < max; }
};

// What a cell opens when it is activated.
enum class Geste { aucun, date, capital, interet, total, repartir };

struct Cellule
{
    QString texte;
    Teinte teinte = Teinte::normale;
    bool gras = false;
    Geste geste = Geste::aucun;
};

struct LigneSommaire
{
    QString texte;
    Teinte teinte = Teinte::normale;
    enum Style { normal, total, petit } style = normal;
};

struct VueEditeur
{
    QList<Choix> modes;
    bool classique = false; // nothing more is shown
    Compteur nombre;
    QList<Choix> frequences;
    QString premiere; // "Première échéance : jj/mm/aaaa"
    QString interetsTexte; // shown instead of the method chips when not empty
    QList<Choix> methodes;
    std::optional<Compteur> differe;
    QString libelleFrais; // empty when the fees field is not shown
    QList<Choix> fraisQuand; // empty when there are no fees
    QString recalculer; // the reset button's text, empty when hidden
    QString aide; // the hint over the table
    QList<QList<Cellule>> tableau; // N°, Date, Capital, Intérêt, Frais, À payer, Capital restant
    QString aideAppuiLong;
    QList<LigneSommaire> sommaire;
    QString erreur; // verifierLignes' message
};

const QStringList &colonnes();

// Amount text without currency, and with it.
QString montant(qint64 unites, int decimales);
QString m(const Hote &h, qint64 unites);

// Makes the lines (ReglageEch::generer) and describes the editor.
VueEditeur vue(ReglageEch &r, const Hote &h);

// A change of setting: drops the hand edits.
void changer(ReglageEch &r);
void choisirMode(ReglageEch &r, const QString &mode);
void choisirNombre(ReglageEch &r, int n);
void choisirFrequence(ReglageEch &r, const QString &frequence);
void choisirPremiere(ReglageEch &r, const QDate &jour);
void choisirMethode(ReglageEch &r, const QString &methode);
void choisirDiffere(ReglageEch &r, int differe);
void choisirFraisQuand(ReglageEch &r, const QString &quand);
// The fees typed in the field, as the lines show them while it is typed;
// unreadable text counts 0 there, and lectureFrais says why it is not an
// amount (letters, a negative, "5.000", finer than the currency), naming the
// field: the grant refuses it, never granting with a fee of 0 unseen.
qint64 fraisDe(const QString &texte, int decimales);
QString lectureFrais(const QString &texte, int decimales);
void saisirFrais(ReglageEch &r, const QString &texte, int decimales);
// "Recalculer" / "Proposition de départ".
void recalculer(ReglageEch &r);
// The first text of the fees field.
QString texteFrais(const ReglageEch &r, int decimales);

// Hand edits of a line (i an index of r.lignes). Each gives whether it
// changed anything.
bool repartirApres(ReglageEch &r, const Hote &h, int i);
// What a line's dialog changes: its capital, its interest, or what it pays
// in all (the editor then splits it into capital and interest).
enum class Chiffre { capital, interet, total };
// The one reading of the figure typed in a line's dialog, in the host's
// currency and decimals (Montant::lireChamp): 0 is taken (a deferred line,
// a line without interest); an empty text, letters, a negative, "1 5" or a
// figure finer than the currency are refused with the field kit's
// sentence, never rounded nor read as another value.
Montant::Champ lireChiffre(const QString &texte, const Hote &h);
// The line dialog's title, its field's label, the text it opens with (the
// amount without spaces) and its note (empty when none).
QString titreChiffre(Chiffre c, int numero);
QString libelleChiffre(Chiffre c, const Hote &h);
QString texteChiffre(const ReglageEch &r, const Hote &h, int i, Chiffre c);
QString noteChiffre(Chiffre c);
// The value the dialog's check read, in minor units, put on line i.
bool saisirChiffre(ReglageEch &r, const Hote &h, int i, Chiffre c, qint64 unites);
// saisirChiffre() of the text's lireChiffre(): nothing changes when the
// text is refused.
bool saisirMontant(ReglageEch &r, const Hote &h, int i, bool interet, const QString &texte);
bool saisirTotal(ReglageEch &r, const Hote &h, int i, const QString &texte);
bool choisirDate(ReglageEch &r, int i, const QDate &jour);
// The text a line dialog opens with: the amount without spaces.
QString texteSaisie(qint64 unites, int decimales);

// The bounds of the date pickers.
QDate premierJour(const Hote &h);
QDate dernierJour();

} // namespace editeur_ech
