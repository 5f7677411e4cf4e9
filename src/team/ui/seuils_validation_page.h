#pragma once
// "Validation à deux personnes": the threshold of each currency above which
// an outflow waits for a second person's approval. Leaving every field
// empty switches the validation off.

#include "pages/pageorg.h"

#include <QList>
#include <QPair>

class QLineEdit;

class SeuilsValidationPage : public PageOrg
{
    Q_OBJECT
public:
    explicit SeuilsValidationPage(Json org, QWidget *parent = nullptr);

    // The "Enregistrer" button.
    QCoro::Task<> enregistrer();
    bool estPrete() const { return m_pret; }
    QLineEdit *champ(const QString &code) const;

signals:
    void prete();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner(const QStringList &codes);

    QList<QPair<QString, QLineEdit *>> m_champs;
    bool m_pret = false;
    bool m_enCours = false;
};
