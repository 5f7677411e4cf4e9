/*
 * Renews a loan in two steps: a dialog asks for a number of periods, then a page opens with the
 * schedule lines worked out for that number. CompteurPeriodes holds the number while the dialog is
 * open, and its buttons and keys go through definir. renouveler reads the number before the dialog
 * is deleted, and returns false as soon as a step fails or is given up.
 */
#include "credits/ui/renouvellement.h"

#include "credits/echeancier_ui.h"
#include "credits/modifier_echeancier.h"
#include "credits/ui/modifier_echeancier_page.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "team/equipe.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The count of the dialog, changed by its buttons and the arrow keys.
class CompteurPeriodes : public QObject
{
public:
    CompteurPeriodes(QDialog *d, QVBoxLayout *corps) : QObject(d)
    {
        auto *ligne = new QHBoxLayout;
        ligne->addWidget(new QLabel(QStringLiteral("Périodes ajoutées"), d), 1);
        m_moins = new QToolButton(d);
        m_moins->setObjectName(QStringLiteral("periodes_moins"));
        m_moins->setText(QStringLiteral("−"));
        m_valeur = new QLabel(d);
        m_valeur->setObjectName(QStringLiteral("periodes"));
        m_valeur->setStyleSheet(QStringLiteral("font-weight: 600;"));
        m_valeur->setMinimumWidth(28);
        m_valeur->setAlignment(Qt::AlignCenter);
        m_plus = new QToolButton(d);
        m_plus->setObjectName(QStringLiteral("periodes_plus"));
        m_plus->setText(QStringLiteral("+"));
        ligne->addWidget(m_moins);
        ligne->addWidget(m_valeur);
        ligne->addWidget(m_plus);
        corps->addLayout(ligne);
        connect(m_moins, &QToolButton::clicked, this, [this]() { definir(m_n - 1); });
        connect(m_plus, &QToolButton::clicked, this, [this]() { definir(m_n + 1); });
        d->installEventFilter(this);
        // Comes last because definir writes to the label and both buttons, which must exist; it
        // also gives them their first text and enabled states.
        definir(1);
    }
    int n() const { return m_n; }

protected:
    // Watches the dialog, which also receives the keys its focused child leaves unused. Returning
    // true stops a handled key from going further.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Plus) {
                definir(m_n + 1);
                return true;
            }
            if (k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Minus) {
                definir(m_n - 1);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    // Both buttons and keys change m_n through here. The arrow keys still arrive when a button is
    // disabled, so the bound is applied here and not left to the buttons.
    void definir(int n)
    {
        m_n = modifier_ech::bornerPeriodes(n);
        m_valeur->setText(QString::number(m_n));
        m_moins->setEnabled(m_n > modifier_ech::periodesMin);
        m_plus->setEnabled(m_n < modifier_ech::periodesMax);
    }
    int m_n = 1;
    QToolButton *m_moins;
    QToolButton *m_plus;
    QLabel *m_valeur;
};

} // namespace

QCoro::Task<bool> renouveler(QWidget *contexte, Json org, EtatCredit etat)
{
    if (!equipe::verifierDroit(contexte, org, QStringLiteral("credit")))
        co_return false;
    QPointer<QWidget> garde(contexte);
    const Json credit = etat.credit.valeur();
    const int dec = etat.decimales;
    const QList<LigneEch> lignes = echeancier_credit::lignesOuUnique(credit, dec);

    QPointer<ui::DialogueSaisie> d = new ui::DialogueSaisie(contexte, QStringLiteral("Renouveler le prêt"),
        modifier_ech::texteRenouvellement(credit, dec, etat.reste.capital, lignes), QStringLiteral("Préparer"));
    d->setObjectName(QStringLiteral("dialogueRenouveler"));
    auto *compteur = new CompteurPeriodes(d, d->corps());
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    // compteur is a child of the dialog and dies with it, so it is read only while d exists and
    // before deleteLater. A dialog already gone gives 0, which the n < 1 test below turns into
    // false.
    const int n = d ? compteur->n() : 0;
    if (d)
        d->deleteLater();
    if (!garde || r != QDialog::Accepted || n < 1)
        co_return false;
    ui::Navigateur *nav = ui::Navigateur::de(contexte);
    if (!nav)
        co_return false;
    const QList<LigneEch> proposees =
        echeancier_ui::renouvelerLignes(lignes, n, echeancier_credit::frequenceEcheancier(credit));
    auto ouverture = nav->pousser(new ModifierEcheancierPage(
        org, credit, dec, proposees, QStringLiteral("renouvellement"), modifier_ech::motifRenouvellement(n)));
    const QVariant resultat = co_await std::move(ouverture);
    // An invalid QVariant converts to false, so a page that closes without giving a value counts
    // as no new version.
    co_return resultat.toBool();
}
