#pragma once
// The donor convention form as the creation wizard opens it: without an
// organisation, for a new donor or one already entered in the wizard, with
// the wizard's currencies. On "Ajouter" it closes with the donor row (a
// QVariant holding the JSON text, read with BailleurFormPage::ligneDe);
// left otherwise it gives nothing. It writes nothing itself.

#include "donors/bailleur_form.h"
#include "platform/ui/page_defilante.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class Interrupteur;
}

class BailleurFormPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    // bailleur: the row to edit (null for a new donor); devises: the codes offered.
    BailleurFormPage(Json bailleur, QStringList devises, QWidget *parent = nullptr);

    // The donor row a closed form gave (null when it gave nothing).
    static Json ligneDe(const QVariant &resultat);

    // Reads the fields and, when they pass, closes with the row.
    void enregistrer();
    const bailleur_form::Saisie &saisie() const { return m_s; }
    QLineEdit *champ(const QString &nom) const;

private:
    QLineEdit *ligne(const QString &libelle, const QString &nom, QString bailleur_form::Saisie::*valeur);
    QComboBox *choix(const QString &libelle, const QString &nom, const QList<QPair<QString, QString>> &table,
                     QString bailleur_form::Saisie::*valeur);
    QPushButton *boutonDate(const QString &nom, std::optional<QDate> bailleur_form::Saisie::*valeur, const QString &vide,
                            const QString &prefixe);
    QCoro::Task<> choisirDate(std::optional<QDate> bailleur_form::Saisie::*valeur, QDate initiale);
    void actualiser();

    bailleur_form::Saisie m_s;
    bool m_nouveau;
    QStringList m_devises;
    QWidget *m_blocRecu = nullptr;
    QLabel *m_sousTitreRecu = nullptr;
    QLineEdit *m_champRecu = nullptr;
    QWidget *m_champRecuBloc = nullptr;
    QWidget *m_blocPret = nullptr;
    QWidget *m_blocMode = nullptr;
    QList<std::function<void()>> m_dates;
};
