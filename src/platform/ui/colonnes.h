#pragma once
// Columns side by side from a window width on, one under the other below it:
// a form beside its live result on a desktop, stacked in a narrow window.
// Each column keeps its content at the top of its room.

#include <QWidget>

class QBoxLayout;

namespace ui {

class Colonnes : public QWidget
{
    Q_OBJECT
public:
    // largeur: the window width from which the columns stand side by side.
    explicit Colonnes(int largeur, QWidget *parent = nullptr, int espacement = 20);
    void ajouter(QWidget *colonne);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    int m_largeur;
    QBoxLayout *m_disposition;
};

} // namespace ui
