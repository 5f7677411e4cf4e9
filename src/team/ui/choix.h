#pragma once
// A list of choices in a dialog or a sheet: each entry a clickable row
// (mouse, Tab then Enter or Space) with an icon, a title and a muted
// subtitle; choosing one keeps its key in the dialog and accepts it.

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class QDialog;
class QVBoxLayout;

namespace equipe_ui {

struct Choix
{
    QString cle;
    QString titre;
    QString sousTitre = {};
    QString icone = {}; // empty: no icon
    QColor couleurIcone = {}; // default: the action colour
    QColor couleurTitre = {}; // default: the text colour
    bool separateurAvant = false;
};

// Adds the entries to l, inside d; the entry of key k is named "choix_" + k.
void ajouterChoix(QDialog *d, QVBoxLayout *l, const QList<Choix> &choix);
// The key chosen in d once it finished with resultat; none when dismissed.
std::optional<QString> choixFait(const QDialog *d, int resultat);

} // namespace equipe_ui
