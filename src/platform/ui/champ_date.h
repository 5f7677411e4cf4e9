#pragma once
// A date field: its calendar and names in French, shown as dd/MM/yyyy, and
// typed as a French-speaking treasurer types a date (date_saisie::lire):
// "05092026", "5/9/26" or "05.09.2026" all give the 5th of September 2026.
// The first digit typed after the field takes the focus (or over the whole
// text selected) starts a new date; the arrows and the calendar work as in
// any date field. What does not make a date when the field is left gives
// the previous date back, and says why under the field.

#include <QDateEdit>

namespace ui {

class ChampDate : public QDateEdit
{
    Q_OBJECT
public:
    explicit ChampDate(QWidget *parent = nullptr);
    // Why the last typed date was not taken; empty once one is.
    QString raisonRefus() const { return m_raison; }

signals:
    // A typed date was not taken (raisonRefus() says why).
    void saisieRefusee(const QString &raison);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool focusNextPrevChild(bool suivant) override;

private:
    // Reads the typed text (garder) or drops it, and shows the date kept.
    void conclure(bool garder);
    void montrerSaisie();

    bool m_saisieLibre = false;
    QString m_saisie;
    QString m_raison;
};

// Set once on the application (ui::appliquerStyle does): a drop-down, a spin
// box or a date field changes on the mouse wheel only when it has the focus
// (the wheel otherwise scrolls the page under it), and every calendar and
// date field speaks French.
void installerReglagesSaisie();

} // namespace ui
