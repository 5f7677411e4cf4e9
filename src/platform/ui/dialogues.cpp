#include "platform/ui/dialogues.h"
#include "platform/ui/attente.h"
#include "platform/ui/style.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

QCoro::Task<int> attendre(QDialog *d)
{
    d->open();
    const std::optional<QVariant> r = co_await detail::attendreFin(d, &QDialog::finished);
    co_return r ? r->toInt() : int(QDialog::Rejected);
}

FeuilleBas::FeuilleBas(QWidget *parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_contenu = new QVBoxLayout(this);
    m_contenu->setContentsMargins(24, 28, 24, 24);
    m_contenu->setSpacing(8);
}

void FeuilleBas::placer()
{
    QWidget *fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    if (!fenetre)
        return;
    const QRect zone = fenetre->geometry();
    const int largeur = std::min(zone.width(), 640);
    const int hauteur = std::min(sizeHint().height(), zone.height() * 9 / 10);
    setGeometry(zone.x() + (zone.width() - largeur) / 2, zone.bottom() - hauteur + 1, largeur, hauteur);
}

void FeuilleBas::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    placer();
}

void FeuilleBas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    const QRectF r = rect();
    chemin.addRoundedRect(r.adjusted(0, 0, 0, 28), 28, 28);
    p.fillPath(chemin, theme::beige());
    // The grip of a sheet.
    p.setBrush(theme::couleurBordure());
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(r.center().x() - 16, 10, 32, 4), 2, 2);
}

QLineEdit *champSaisie(const QString &libelle, QWidget *parent, bool cache)
{
    auto *c = new QLineEdit(parent);
    c->setPlaceholderText(libelle);
    c->setAccessibleName(libelle);
    if (cache)
        c->setEchoMode(QLineEdit::Password);
    return c;
}

DialogueSaisie::DialogueSaisie(QWidget *parent, const QString &titre, const QString &texte, const QString &action,
                               const QString &annuler)
    : QDialog(parent)
{
    setWindowTitle(titre);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 12);
    colonne->setSpacing(12);
    auto *t = new QLabel(titre, this);
    t->setProperty("role", QStringLiteral("titre"));
    t->setWordWrap(true);
    colonne->addWidget(t);
    if (!texte.isEmpty()) {
        auto *l = new QLabel(texte, this);
        l->setWordWrap(true);
        colonne->addWidget(l);
    }
    m_corps = new QVBoxLayout;
    m_corps->setSpacing(10);
    colonne->addLayout(m_corps);
    auto *boutons = new QDialogButtonBox(this);
    m_annuler = nullptr;
    if (!annuler.isEmpty()) {
        m_annuler = boutons->addButton(annuler, QDialogButtonBox::RejectRole);
        m_annuler->setProperty("classe", QStringLiteral("texte"));
    }
    m_action = boutons->addButton(action, QDialogButtonBox::AcceptRole);
    m_action->setProperty("classe", QStringLiteral("texte"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);
    setMinimumWidth(320);
}

QLineEdit *DialogueSaisie::ajouterChamp(const QString &libelle, bool cache)
{
    QLineEdit *c = champSaisie(libelle, this, cache);
    m_corps->addWidget(c);
    return c;
}

void DialogueSaisie::definirDanger(bool oui)
{
    m_action->setStyleSheet(oui ? QStringLiteral("color: %1; font-weight: 600;").arg(css(theme::bord())) : QString());
}

void DialogueSaisie::keyPressEvent(QKeyEvent *e)
{
    if (m_sansEchap && (e->key() == Qt::Key_Escape || e->matches(QKeySequence::Cancel)))
        return;
    QDialog::keyPressEvent(e);
}

void DialogueSaisie::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The first field in tab order, not a button: typing goes straight into it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!qobject_cast<QAbstractButton *>(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

QCoro::Task<bool> confirmer(QWidget *parent, QString titre, QString texte, QString action, bool danger)
{
    auto *d = new DialogueSaisie(parent, titre, texte, action);
    d->definirDanger(danger);
    QPointer<QDialog> garde(d);
    const int r = co_await attendre(d);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

} // namespace ui
