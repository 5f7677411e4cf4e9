#pragma once
// The end-of-meeting checklist: what the meeting was expected to complete
// and what is still open, the grave alerts to acknowledge, and the next
// meeting's date and tasks. It closes with its summary map (as JSON text in
// the result) or with nothing when the user goes back; it writes nothing.

#include "meetings/reunion_controle.h"
#include "meetings/reunion_modele.h"
#include "platform/ui/page_defilante.h"

#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class ControleFinReunion : public ui::PageDefilante
{
    Q_OBJECT
public:
    ControleFinReunion(
        QList<PointControle> points, QList<AlerteReunion> graves, QDate dateReunion, QWidget *parent = nullptr);

    // The summary map as it would be answered now.
    Json resultat() const;
    void choisirDate(const QDate &jour);
    QPushButton *boutonValider() const { return m_valider; }

    // The map carried by a result of this page, or null for none.
    static Json lire(const QVariant &resultat);

private:
    QCoro::Task<> demanderDate();
    // The parts of the page, top to bottom, then its keys: Escape goes back,
    // Ctrl+Enter validates.
    void pointsControle();
    void alertesGraves();
    void prochaineReunion();
    void boutonsDuBas();
    void raccourcisClavier();

    QList<PointControle> m_points;
    QList<AlerteReunion> m_graves;
    QDate m_date;
    std::optional<QDate> m_prochaine;
    QPushButton *m_boutonDate = nullptr;
    QPlainTextEdit *m_taches = nullptr;
    QCheckBox *m_vues = nullptr;
    QPushButton *m_valider = nullptr;
};
