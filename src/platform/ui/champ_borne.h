#pragma once
// A free text field bounded as the server counts it: characters (code
// points), by the bound of its column in the one table
// (base/bornes_textes.h). One-line (QLineEdit) and several-line
// (QPlainTextEdit, QTextEdit) fields alike:
// - what is typed, pasted or dropped beyond the bound is left out, never
//   half a character (an emoji stays whole or is left out whole), and a
//   line under the field says how much ("avisBorne");
// - from 90 % of the bound a counter shows "482/500" ("compteurBorne");
// - a text the field holds when it is bounded (a text stored before the
//   bound) is kept whole: it may shrink, never grow.
// The line goes under the field in its layout once the field is shown (or
// under the horizontal row that holds it).
//
//     m_note = d->ajouterChamp(QStringLiteral("Note"));
//     ui::bornerChamp(m_note, "note");

#include "base/bornes_textes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string_view>

class QLabel;
class QWidget;

namespace ui {

class BorneTexte : public QObject
{
    Q_OBJECT
public:
    // champ: a QLineEdit, a QPlainTextEdit or a QTextEdit; its parent.
    BorneTexte(QWidget *champ, int borne);

    int borne() const { return m_borne; }
    // The characters the field holds.
    int caracteres() const;
    // What the last cut said ("100 caractères laissés de côté : …"),
    // empty when nothing was left out since.
    QString avis() const { return m_avis; }
    // The counter's text ("482/500"), empty below 90 % of the bound.
    QString compteur() const;
    // The line under the field (made when first needed).
    QWidget *ligne() const { return m_ligne; }
    // A form showing its own counter (the feedback page) has none here.
    void sansCompteur() { m_avecCompteur = false; }
    // The bound installed on champ, if any.
    static BorneTexte *de(const QWidget *champ);

signals:
    // Something typed or pasted was left out.
    void coupe(int laisses);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QString texte() const;
    // A several-line field's change: what went over the bound taken out.
    void changement(const QString &avant, const QString &apres);
    // A one-line field's change cut: laisses left out, garde kept.
    void coupeLigne(int laisses, const QString &garde);
    void remplacer(int debut, int fin, int curseur);
    void montrer();
    void placer();
    // The field's line and the sentence's lines kept from the layout.
    void tenirHauteurs();
    void tenirDialogue();

    QPointer<QWidget> m_champ;
    int m_borne;
    // The limit a text held when bounded raises (it may shrink, not grow).
    int m_plafond;
    QString m_avant;
    QString m_avis;
    // The text a one-line field kept after its last cut: the notice
    // stays while it holds it.
    QString m_texteCoupe;
    bool m_enCoupe = false;
    // From a one-line field's cut to the end of the event loop's turn.
    bool m_dansGeste = false;
    bool m_avecCompteur = true;
    QPointer<QWidget> m_ligne;
    QPointer<QLabel> m_texteAvis;
    QPointer<QLabel> m_texteCompteur;
    // The dialog the line is in, whose height follows its texts' lines.
    QPointer<QWidget> m_dialogue;
    bool m_enTenue = false;
};

// Bounds champ by the free-text bound of that column or parameter ("nom",
// "motif", "note"…: base/bornes_textes.h), which the server refuses beyond;
// nothing for a column without a bound. Called once the field holds its
// text. Every free text field of the program is bounded through it.
BorneTexte *bornerChamp(QWidget *champ, std::string_view colonne);
// The same with a bound of its own (a text the table does not know:
// bornes_textes::kBorneNom for a short one).
BorneTexte *bornerChamp(QWidget *champ, int borne);
// A text held under the key cle of a column's map (a cycle's rules, a
// meeting's record): the bound the server gives it there
// (bornes_textes::borneEnProfondeur), its own when the table names it.
BorneTexte *bornerChampDansCarte(QWidget *champ, std::string_view cle);

// Characters of a text as the server counts them (code points).
int caracteres(const QString &texte);
// The start of texte holding at most n characters, cut between two
// characters as a person sees them (never inside an emoji or a letter and
// its accent).
QString debutBorne(const QString &texte, int n);
// "1 caractère laissé de côté : 500 caractères au plus." and its plural.
QString phraseCoupe(int laisses, int borne);

} // namespace ui
