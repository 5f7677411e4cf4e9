#pragma once
// The attestations the organisation issued, newest first (200 at most),
// with their state and checks; each one goes out again as a PDF with its QR
// code or as a message, and can be revoked. Also the dialog that shows a
// newly issued attestation.

#include "pages/vue_serveur.h"

class QTableWidget;
class QWidget;

namespace confiance {
// "Attestation émise": the readable code, its validity, and the ways out
// (copy, message, PDF with the QR code). Completes when it closes.
QCoro::Task<> montrerAttestation(QWidget *contexte, Json attestation);
} // namespace confiance

class AttestationsPage : public PageVueServeur
{
    Q_OBJECT
public:
    explicit AttestationsPage(Json org, QWidget *parent = nullptr);

    // "Valable", "Expirée", "Révoquée" (or the unreadable-date state) at
    // today's local midnight.
    static QString statut(const Json &ligne);
    QCoro::Task<> revoquer(Json ligne);

    // The rows of the table attestations shown.
    const Json &lignes() const { return vue(); }
    QTableWidget *table() const { return m_table; }
    // The actions of a row's menu, in order.
    QStringList actions(int rangee) const;
    QCoro::Task<> agir(int rangee, QString action);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void afficherVue(const DonneesOrg &donnees, const Json &lignes) override;
    void afficherEchecVue(const QString &erreur) override;

private:
    void montrerMenu(int rangee, const QPoint &ou);

    QTableWidget *m_table = nullptr;
};
