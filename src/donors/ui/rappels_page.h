#pragma once
// The payment reminders to members, by kind: each sent by the user from the
// sending dialog (nothing leaves by itself), and the committee's list.
// Computed once when the page opens.

#include "donors/rappels.h"
#include "pages/pageorg.h"

class QTableWidget;

class RappelsPage : public PageOrg
{
    Q_OBJECT
public:
    explicit RappelsPage(Json org, QWidget *parent = nullptr);

    const QList<rappels::Rappel> &rappels() const { return m_rappels; }
    QString orgNom() const;
    // The sending dialog for one reminder; completes when it closes.
    QCoro::Task<> envoyer(rappels::Rappel rappel);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    QTableWidget *table(const QList<int> &indices, const QString &type);

    QList<rappels::Rappel> m_rappels;
};
