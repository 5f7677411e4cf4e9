#include "platform/ui/dialogues.h"
#include "platform/ui/attente.h"
#include "platform/ui/style.h"

#include <QDialogButtonBox>
#include <QLabel>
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

QCoro::Task<bool> confirmer(QWidget *parent, QString titre, QString texte, QString action, bool danger)
{
    auto *d = new QDialog(parent);
    d->setWindowTitle(titre);
    auto *l = new QVBoxLayout(d);
    l->setContentsMargins(24, 24, 24, 16);
    l->setSpacing(16);
    auto *t = new QLabel(titre, d);
    t->setProperty("role", QStringLiteral("titre"));
    t->setWordWrap(true);
    auto *c = new QLabel(texte, d);
    c->setWordWrap(true);
    l->addWidget(t);
    l->addWidget(c);
    auto *boutons = new QDialogButtonBox(d);
    auto *annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    auto *faire = boutons->addButton(action, QDialogButtonBox::AcceptRole);
    annuler->setProperty("classe", QStringLiteral("texte"));
    faire->setProperty("classe", QStringLiteral("texte"));
    if (danger)
        faire->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme::bord())));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QDialog> garde(d);
    const int r = co_await attendre(d);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

} // namespace ui
