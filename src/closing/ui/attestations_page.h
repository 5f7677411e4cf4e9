#pragma once
// The attestations the organisation issued, newest first (200 at most),
// with their state and checks; each one goes out again as a PDF with its QR
// code or as a message, and can be revoked. Also the dialog that shows a
// newly issued attestation.

#include "base/json.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

class QTableWidget;
class QWidget;

namespace confiance {
// "Attestation émise": the readable code, its validity, and the ways out
// (copy, message, PDF with the QR code). Completes when it closes.
QCoro::Task<> montrerAttestation(QWidget *contexte, Json attestation);
} // namespace confiance

class AttestationsPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit AttestationsPage(Json org, QWidget *parent = nullptr);

    // The rows of the table attestations of the organisation.
    QCoro::Task<Json> charger();
    // "Valable", "Expirée", "Révoquée" (or the unreadable-date state) at
    // today's local midnight.
    static QString statut(const Json &ligne);
    QCoro::Task<> revoquer(Json ligne);
    QCoro::Task<> actualiser();

    const Json &lignes() const { return m_lignes; }
    QTableWidget *table() const { return m_table; }
    // The actions of a row's menu, in order.
    QStringList actions(int rangee) const;
    QCoro::Task<> agir(int rangee, QString action);

signals:
    void construite();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construire();
    void montrerMenu(int rangee, const QPoint &ou);

    Json m_org;
    Json m_lignes = Json::array();
    QTableWidget *m_table = nullptr;
    int m_generation = 0;
};
