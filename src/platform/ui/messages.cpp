#include "platform/ui/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace ui {

BarreMessage::BarreMessage(const QString &texte, int dureeMs, QWidget *parent, bool survit)
    : QFrame(parent), m_duree(dureeMs), m_survit(survit)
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

BarreMessage *ZoneMessages::afficher(const QString &texte, int dureeMs, bool survit, const QWidget *source)
{
    // The person acted since the bars in sight were said: the sentence of
    // this gesture replaces theirs (a refusal mended, then a success, never
    // shows the refusal over the success).
    retirerDepassees();
    auto *b = new BarreMessage(texte, dureeMs, this, survit);
    b->m_geste = s_gestes;
    m_file.enqueue(b);
    const Page *page = nullptr;
    for (const QWidget *w = source; w && !page; w = w->parentWidget())
        page = qobject_cast<const Page *>(w);
    if (page && !survit)
        // The form done after a later gesture (a tontine created once its
        // fee reads): what it refused before is no longer true.
        connect(page, &Page::fermee, b, [this, b](const QVariant &resultat) {
            if (resultat.isValid() && b->m_geste != s_gestes)
                retirer(b);
        });
    if (!m_courante)
        suivante();
    return b;
}

void ZoneMessages::retirerDepassees()
{
    QQueue<QPointer<BarreMessage>> restent;
    for (const QPointer<BarreMessage> &b : std::as_const(m_file))
        if (b && (b->survit() || b->m_geste == s_gestes))
            restent.enqueue(b);
        else if (b)
            b->deleteLater();
    m_file = restent;
    if (m_courante && !m_courante->survit() && m_courante->m_geste != s_gestes) {
        m_courante->hide();
        m_courante->deleteLater();
        m_courante = nullptr;
    }
}

void ZoneMessages::retirer(BarreMessage *b)
{
    if (b == m_courante) {
        b->hide();
        b->deleteLater();
        suivante();
        return;
    }
    m_file.removeAll(QPointer<BarreMessage>(b));
    b->deleteLater();
}

void ZoneMessages::suivante()
{
    while (!m_file.isEmpty() && !m_file.head())
        m_file.dequeue();
    if (m_file.isEmpty()) {
        m_courante = nullptr;
        suivrePages(false);
        hide();
        return;
    }
    m_courante = m_file.dequeue();
    m_courante->show();
    show();
    raise();
    placer();
    QPointer<BarreMessage> b = m_courante;
    m_gesteVu = s_gestes;
    suivrePages(true);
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

quint64 ZoneMessages::s_gestes = 0;

void ZoneMessages::geste()
{
    ++s_gestes;
}

void ZoneMessages::suivrePages(bool suivre)
{
    // Watching every widget's events only while a bar is in sight.
    if (suivre == m_suitPages)
        return;
    m_suitPages = suivre;
    for (const QMetaObject::Connection &c : std::as_const(m_navigateurs))
        disconnect(c);
    m_navigateurs.clear();
    if (!suivre) {
        qApp->removeEventFilter(this);
        return;
    }
    qApp->installEventFilter(this);
    // A page pushed is a move forward; one revealed by going back is where
    // a form's gesture returns to say what it did.
    for (Navigateur *n : window()->findChildren<Navigateur *>()) {
        auto profondeur = std::make_shared<int>(n->profondeur());
        m_navigateurs << connect(n, &Navigateur::pileChangee, this, [this, n, profondeur] {
            const bool avance = n->profondeur() > *profondeur;
            *profondeur = n->profondeur();
            if (avance)
                pageChangee();
        });
    }
}

void ZoneMessages::pageChangee()
{
    // Only a move the person made after the bar appeared: the gesture that
    // said it may still open what follows from it.
    if (!m_courante || s_gestes == m_gesteVu || m_courante->survit())
        return;
    // What waits its turn was said before the person moved on too; an
    // announcement meant to outlive its page stays in the line.
    QQueue<QPointer<BarreMessage>> restent;
    for (const QPointer<BarreMessage> &b : std::as_const(m_file))
        if (b && b->survit())
            restent.enqueue(b);
        else if (b)
            b->deleteLater();
    m_file = restent;
    m_courante->hide();
    m_courante->deleteLater();
    suivante();
}

bool ZoneMessages::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin: geste(); break;
    case QEvent::Show:
        if (m_courante && qobject_cast<QDialog *>(o) && !static_cast<QWidget *>(o)->isAncestorOf(this))
            pageChangee();
        break;
    default: break;
    }
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)) {
        placer();
        if (m_courante)
            raise();
    }
    return QWidget::eventFilter(o, e);
}

} // namespace ui
