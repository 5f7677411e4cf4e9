#include "platform/ui/messages.h"
#include "platform/ui/controles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace ui {

BarreMessage::BarreMessage(const QString &texte, int dureeMs, QWidget *parent) : QFrame(parent), m_duree(dureeMs)
{
    setProperty("classe", QStringLiteral("barremessage"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(16, 12, 16, 12);
    m_texte = new QLabel(texte, this);
    m_texte->setWordWrap(true);
    l->addWidget(m_texte);
    hide();
}

QString BarreMessage::texte() const
{
    return m_texte->text();
}

ZoneMessages::ZoneMessages(QWidget *hote) : QWidget(hote)
{
    // A message never blocks what is under it: clicks go through the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hote->installEventFilter(this);
    hide();
}

ZoneMessages *ZoneMessages::de(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *z = p->findChild<ZoneMessages *>(QString(), Qt::FindDirectChildrenOnly))
            return z;
    return nullptr;
}

BarreMessage *ZoneMessages::afficher(const QString &texte, int dureeMs)
{
    auto *b = new BarreMessage(texte, dureeMs, this);
    m_file.enqueue(b);
    if (!m_courante)
        suivante();
    return b;
}

void ZoneMessages::suivante()
{
    while (!m_file.isEmpty() && !m_file.head())
        m_file.dequeue();
    if (m_file.isEmpty()) {
        m_courante = nullptr;
        hide();
        return;
    }
    m_courante = m_file.dequeue();
    m_courante->show();
    show();
    raise();
    placer();
    QPointer<BarreMessage> b = m_courante;
    QTimer::singleShot(b->duree(), this, [this, b] {
        if (b)
            b->deleteLater();
        if (m_courante == b)
            suivante();
    });
}

void ZoneMessages::placer()
{
    QWidget *hote = parentWidget();
    if (!hote || !m_courante)
        return;
    const int largeur = std::min(hote->width() - 32, 560);
    m_courante->setFixedWidth(std::max(largeur, 120));
    m_courante->adjustSize();
    const int h = m_courante->height();
    setGeometry((hote->width() - m_courante->width()) / 2, basLibre(hote) - h - 16, m_courante->width(), h);
    m_courante->move(0, 0);
}

int ZoneMessages::basLibre(const QWidget *hote)
{
    // The bar stands above a bottom navigation, so the tabs stay in sight.
    int bas = hote->height();
    for (const NavigationBas *n : hote->findChildren<NavigationBas *>()) {
        if (!n->isVisible() || n->laterale())
            continue;
        const QRect r(n->mapTo(hote, QPoint(0, 0)), n->size());
        if (r.bottom() >= hote->height() - r.height() - 80 && r.top() > hote->height() / 2)
            bas = std::min(bas, r.top());
    }
    return bas;
}

bool ZoneMessages::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)) {
        placer();
        if (m_courante)
            raise();
    }
    return QWidget::eventFilter(o, e);
}

} // namespace ui
