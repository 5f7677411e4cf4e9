#pragma once
// A line protocol on the standard input that drives the running application
// as a person would (type in a field, press a button, wait for a text, take
// a screenshot), for the end-to-end tests of the real program. Started only
// when the environment variable NUVRA_PILOTE is "1". Each command gets one
// answer line on the standard output: "ok" or "echec <reason>".
//
//   attendre <texte>          a shown text (label, button, title, cell of a
//                             list or table, placeholder of an empty field)
//                             containing texte appears (60 s)
//   absent <texte>            no shown text contains texte
//   saisir <champ>|<valeur>   types valeur in the shown field labelled champ
//                             (its placeholder, its accessible name or the
//                             label that names it); champ#n: the n-th
//                             such field from the top of the window; a
//                             date field is given the focus and valeur
//                             typed into it key by key (left as it is:
//                             touche Tab leaves it); a calendar (by its
//                             name) takes a day written dd/MM/yyyy
//   choisir <champ>|<texte>   chooses the entry containing texte in the
//                             shown drop-down labelled champ (60 s)
//   lire <texte>              answers "ok " and the shown texts of the
//                             smallest group holding the label that starts
//                             with that text, joined by " | " (60 s)
//   rangee <texte>            answers "ok " and the cells of the first row
//                             of a shown list or table that has a cell
//                             containing texte, joined by " | " (60 s);
//                             texte#n: the n-th such row from the top
//   annonce <texte>           answers "ok " and the first line starting
//                             with texte of the accessible name of a shown
//                             widget (rows a widget paints itself, as a
//                             screen reader reads them) (60 s)
//   onglet <texte>            chooses the tab of that text in a shown tab
//                             bar (60 s)
//   touche <touches>          presses that key sequence (e.g. Ctrl+Return)
//                             on the focused widget
//   cliquer <texte>           presses the shown, enabled button of that text
//                             (or first line) or tooltip (mnemonic marks
//                             ignored), once there; text#n: the n-th such
//                             button from the top of the window
//                             is one (60 s); with a
//                             menu open, chooses its entry of that text
//                             (fields and buttons: those of the open dialog
//                             when one is open, as a person could reach)
//   ligne <texte>             double-clicks the row of a shown list or table
//                             that has a cell containing texte, once there
//                             is one (60 s)
//   toucher <texte>           taps the shown label of exactly that text (a
//                             card or row that reacts to a tap), once there
//                             is one (60 s)
//   capture <fichier>         saves a picture of the window (of the open
//                             dialog when one is open) once none of its
//                             animations runs (60 s)
//   taille <l>x<h>            gives the window that size in pixels
//   quitter                   ends the program

class QWidget;

namespace pilote {
void demarrer(QWidget *fenetre);
// Ends the program once the window has painted its first page, for the
// start benchmark (environment variable NUVRA_MESURE_DEMARRAGE is "1").
void quitterApresAffichage(QWidget *fenetre);
} // namespace pilote
