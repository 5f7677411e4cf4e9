#pragma once
// The member form: one member added ("Nouveau membre") or edited
// ("Modifier le membre n° N"). It works offline: saving queues one
// operation and closes the page with true.

#include "base/json.h"
#include "organisations/membreform.h"
#include "platform/ui/page_defilante.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QButtonGroup;
namespace ui {
class Flux;
}

class MembreForm : public ui::PageDefilante
{
    Q_OBJECT
public:
    // ligne: the member edited, or null for a new member; requis:
    // membreform::requisDe of the organisation's configuration.
    MembreForm(QString orgId, qint64 numero, Json ligne, QStringList requis, QWidget *parent = nullptr);

    // " *" when code is required.
    QString etoile(const QString &code) const;
    QCoro::Task<> enregistrer();
    membreform::Saisie saisie() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLineEdit *champ(const QString &nom, const QString &libelle, const QString &valeur);
    // The parts of the form, in the order of the card.
    QWidget *pucesSexe(QWidget *carte);
    QWidget *boutonDate(QWidget *carte);
    void coordonnees(ui::Flux *grille, QWidget *carte);
    void boutonEnregistrer();
    void ordreTabulation();
    void choisirDate();
    void montrerDate();
    QCoro::Task<> choisirDateTache();

    QString m_orgId;
    Json m_ligne;
    QStringList m_requis;
    membreform::Saisie m_depart;
    QLineEdit *m_nom, *m_tel, *m_email, *m_domicile, *m_piece, *m_profession, *m_contact;
    QButtonGroup *m_sexe;
    QPushButton *m_date;
    QPushButton *m_bouton;
    std::optional<QDate> m_naissance;
    bool m_dateChoisie = false;
    bool m_enCours = false;
};
