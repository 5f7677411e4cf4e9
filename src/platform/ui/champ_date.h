#pragma once
// A date field: its calendar and names in French, shown as dd/MM/yyyy, and
// typed as a French-speaking treasurer types a date (date_saisie::lire):
// "05092026", "5/9/26" or "05.09.2026" all give the 5th of September 2026.
// It is the one place where a date is typed in the program (the calendar
// dialog, ui::choisirDate, holds one). The first character typed after the
// field takes the focus (or over the whole text selected) starts a new text;
// the arrows and the calendar work as in any date field. What does not make
// a date ("31/02/2026", "abc"), however the field is left (Enter, Tab, a
// click elsewhere, the form's action read), stays as typed, marked, with why
// under the field, until it is typed again (the new text is read once the
// field is left), Escape brings the last day back, or a day is chosen
// otherwise (arrows, calendar). A form reads the day with jour(), never
// date(), and refuses its action while a field holds a refused text:
// refus() says why, refusChange() when it changes (a listener reads
// refus(), not jour(), which would read a text being typed).

#include "base/date_saisie.h"

#include <QDateEdit>
#include <QPointer>

#include <optional>

class QLabel;

namespace ui {

class ChampDate : public QDateEdit
{
    Q_OBJECT
public:
    explicit ChampDate(QWidget *parent = nullptr);

    // The day the field holds, once what is being typed has been read; none
    // while a refused text stands in it.
    std::optional<QDate> jour();
    // The text refused and why; none while the field holds a day.
    std::optional<date_saisie::Refus> refus() const;
    QString raisonRefus() const { return m_raison; }
    // texte read as if typed and the field left: a form built again puts
    // back the text it refused.
    void saisir(const QString &texte);
    // A day chosen beside the field (the calendar under it): it takes the
    // place of what is being typed or was refused.
    void prendre(const QDate &jour);
    // The field in a block with its refusal line under it ("raisonDate"):
    // the block goes in the form where the field would.
    QWidget *avecRaison();
    // Why the first of champs holding a refused text (what is being typed
    // read first) refuses it; none when all hold a day.
    static std::optional<QString> refusDe(const QList<ChampDate *> &champs);

signals:
    // A text was refused, or the field holds a day again.
    void refusChange();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool focusNextPrevChild(bool suivant) override;
    // A refused text stays shown whatever redraws the field's text.
    QString textFromDateTime(const QDateTime &dt) const override;

private:
    // Reads the typed text (garder) or drops it, and shows the outcome.
    void conclure(bool garder);
    // Why texte is not a day this field takes; empty when it is one.
    QString raisonDe(const QString &texte) const;
    void refuser(const QString &texte, const QString &raison);
    void accepter();
    void retirerRefus();
    void montrerEtat();
    void montrerSaisie();

    bool m_saisieLibre = false;
    QString m_saisie;
    QString m_refuse;
    QString m_raison;
    QDate m_jourAuRefus;
    QPointer<QLabel> m_ligne;
};

// Set once on the application (ui::appliquerStyle does): a drop-down, a spin
// box or a date field changes on the mouse wheel only when it has the focus
// (the wheel otherwise scrolls the page under it), every calendar and date
// field speaks French, and no calendar takes typed digits into its own small
// entry box (which showed its markup and gave Enter the range's first day:
// a date is typed into a ChampDate).
void installerReglagesSaisie();

} // namespace ui
