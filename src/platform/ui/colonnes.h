#pragma once
// Columns side by side from a window width on, one under the other below it:
// a form beside its live result on a desktop, stacked in a narrow window.
// Each column keeps its content at the top of its room.

#include <QPointer>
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
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void disposer();

    int m_largeur;
    QBoxLayout *m_disposition;
    // The window followed: side by side, the columns are as wide as both
    // together and never shrink with a narrowed window on their own.
    QPointer<QWidget> m_fenetre;
};

} // namespace ui
