#include "platform/ui/navigation.h"
#include "platform/memoire_vive.h"
#include "platform/ui/attente.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace ui {

namespace {

// The slide between pages: ease-out cubic; the entering page comes from 18 %
// of the width to the right and fades in, the covered page moves to 6 % of
// the width to the left. Closing plays it backwards.
class Glissement
{
public:
    static constexpr int duree = 300;
    static constexpr double decalageEntree = 0.18;
    static constexpr double decalageCouverte = -0.06;

    // t goes from 0 (entering page out, covered page in place) to 1.
    static void poser(QWidget *entrante, QWidget *couverte, double t)
    {
        const int w = entrante->parentWidget()->width();
        const double c = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        entrante->move(int((1.0 - c) * decalageEntree * w), 0);
        if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(entrante->graphicsEffect()))
            e->setOpacity(c);
        if (couverte)
            couverte->move(int(c * decalageCouverte * w), 0);
    }

    static QVariantAnimation *lancer(QWidget *hote, QWidget *entrante, QWidget *couverte, bool aller)
    {
        // No effect may be drawn inside the page's own (Qt draws a nested
        // one with a painter that is not active): a row still fading in
        // only rises while the page slides (Apparition).
        for (QWidget *w : entrante->findChildren<QWidget *>())
            if (w->graphicsEffect())
                w->setGraphicsEffect(nullptr);
        auto *effet = new QGraphicsOpacityEffect(entrante);
        entrante->setGraphicsEffect(effet);
        entrante->show();
        entrante->raise();
        if (couverte)
            couverte->show();
        auto *a = new QVariantAnimation(hote);
        a->setDuration(duree);
        a->setStartValue(aller ? 0.0 : 1.0);
        a->setEndValue(aller ? 1.0 : 0.0);
        QPointer<QWidget> e(entrante), c(couverte);
        QObject::connect(a, &QVariantAnimation::valueChanged, hote, [e, c](const QVariant &v) {
            if (e)
                poser(e, c, v.toDouble());
        });
        poser(entrante, couverte, aller ? 0.0 : 1.0);
        return a;
    }
};

} // namespace

Page::Page(QWidget *parent) : QWidget(parent)
{
    setProperty("classe", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground, true);
}

Navigateur *Page::navigateur() const
{
    return Navigateur::de(this);
}

void Page::fermer(const QVariant &resultat)
{
    Navigateur *n = qobject_cast<Navigateur *>(parentWidget());
    if (m_fermeture || !n || n->m_pile.isEmpty() || n->m_pile.first() == this)
        return;
    n->retirer(this, resultat);
}

void Page::retourDemande()
{
    if (m_question)
        return;
    if (!saisieEnCours()) {
        fermer();
        return;
    }
    quitterApresQuestion();
}

QCoro::Task<> Page::quitterApresQuestion()
{
    QPointer<Page> garde(this);
    auto question = abandonAccepte();
    const bool oui = co_await std::move(question);
    if (garde && oui)
        fermer();
}

QCoro::Task<bool> Page::abandonAccepte()
{
    if (!saisieEnCours())
        co_return true;
    if (m_question)
        co_return false;
    QPointer<Page> garde(this);
    m_question = true;
    const QuestionSortie q = questionSortie();
    auto *d = new DialogueSaisie(this, q.titre, q.texte, q.action);
    d->setObjectName(QStringLiteral("dialogueAbandon"));
    d->definirDanger(true);
    QPointer<QDialog> dialogue(d);
    auto attente = attendre(d);
    const int r = co_await std::move(attente);
    if (dialogue)
        dialogue->deleteLater();
    if (!garde)
        co_return false;
    m_question = false;
    co_return r == QDialog::Accepted;
}

Navigateur::Navigateur(QWidget *parent) : QWidget(parent)
{
    // Alt+Left before any widget of the page, which may use the arrows.
    auto *arriere = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    arriere->setContext(Qt::WidgetWithChildrenShortcut);
    // One press, one page: a key held down would go on closing the pages
    // revealed under it, down to the organisation list.
    arriere->setAutoRepeat(false);
    connect(arriere, &QShortcut::activated, this, [this] { retour(); });
    // A page that rebuilds its body deletes the widget holding the keyboard
    // (a reload after coming back from a sub-page, fresh data): the keyboard
    // would then be nowhere, and Escape, F5 or Tab would do nothing until a
    // click. It goes back to the page shown, once the rebuild is over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *avant, QWidget *apres) {
        if (apres || !avant || !isAncestorOf(avant))
            return;
        QTimer::singleShot(0, this, [this] {
            if (QApplication::focusWidget() || !isVisible() || !window()->isActiveWindow())
                return;
            if (Page *p = courante())
                p->prendreFocus();
        });
    });
}

Navigateur::~Navigateur()
{
    if (m_transition)
        m_transition->stop();
}

Navigateur *Navigateur::de(const QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *n = qobject_cast<Navigateur *>(p))
            return n;
    return nullptr;
}

Page *Navigateur::courante() const
{
    for (auto it = m_pile.crbegin(); it != m_pile.crend(); ++it)
        if (*it && !(*it)->m_fermeture)
            return *it;
    return nullptr;
}

void Navigateur::definirRacine(Page *page)
{
    // Moving a page styles all its widgets again: one made here stays.
    if (page->parentWidget() != this)
        page->setParent(this);
    page->setGeometry(rect());
    m_pile.prepend(page);
    if (m_pile.size() == 1) {
        page->show();
        page->prendreFocus();
    }
    emit pileChangee();
}

void Page::prendreFocus()
{
    QWidget *cible = m_focusRetour ? m_focusRetour.data() : m_focusInitial.data();
    m_focusRetour = nullptr;
    if (cible && cible->isEnabled() && isAncestorOf(cible))
        cible->setFocus(Qt::OtherFocusReason);
    else
        setFocus();
}

void Navigateur::empiler(Page *page)
{
    finirTransition();
    Page *couverte = courante();
    // Where the keyboard was on the covered page: it goes back there when
    // the page shows again.
    if (couverte) {
        QWidget *f = QApplication::focusWidget();
        couverte->m_focusRetour = f && couverte->isAncestorOf(f) ? f : nullptr;
    }
    page->setParent(this);
    page->setGeometry(rect());
    m_pile.append(page);
    // A page opened: the memory goes back only once the person is away.
    memoire_vive::Repos::instance().activite();
    if (animationsActives() && couverte && isVisible()) {
        m_transition = Glissement::lancer(this, page, couverte, true);
        QPointer<Page> c(couverte), e(page);
        connect(m_transition, &QVariantAnimation::finished, this, [c, e] {
            if (c) {
                c->hide();
                c->move(0, 0);
            }
            if (e) {
                e->setGraphicsEffect(nullptr);
                e->move(0, 0);
            }
        });
        m_transition->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        page->show();
        page->raise();
        if (couverte)
            couverte->hide();
    }
    page->prendreFocus();
    emit pileChangee();
}

QCoro::Task<QVariant> Navigateur::pousser(Page *page)
{
    empiler(page);
    const std::optional<QVariant> r = co_await detail::attendreFin(page, &Page::fermee);
    co_return r.value_or(QVariant());
}

void Navigateur::retirer(Page *page, const QVariant &resultat)
{
    finirTransition();
    page->m_fermeture = true;
    // What a left page held (an organisation's journal, its models: tens of
    // megabytes) goes back to the system once the person is away, not at
    // once nor after a pause: the next page opened reuses it without
    // faulting it back in.
    memoire_vive::Repos::instance().activite();
    m_pile.removeAll(page);
    Page *revelee = courante();
    if (revelee)
        revelee->show();
    emit page->fermee(resultat);
    if (animationsActives() && revelee && isVisible()) {
        m_transition = Glissement::lancer(this, page, revelee, false);
        QPointer<Page> p(page), r(revelee);
        connect(m_transition, &QVariantAnimation::finished, this, [p, r] {
            if (r)
                r->move(0, 0);
            if (p)
                p->deleteLater();
        });
        m_transition->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        page->hide();
        page->deleteLater();
        if (revelee)
            revelee->move(0, 0);
    }
    if (revelee)
        revelee->prendreFocus();
    emit pileChangee();
}

// A new move starts from a settled stack: the running slide jumps to its end.
void Navigateur::finirTransition()
{
    if (m_transition && m_transition->state() == QAbstractAnimation::Running) {
        m_transition->setCurrentTime(m_transition->duration());
        m_transition->stop();
    }
}

bool Navigateur::retour()
{
    Page *p = courante();
    if (!p || m_pile.size() < 2 || p == m_pile.first())
        return false;
    p->retourDemande();
    return true;
}

// Keys that no widget of the page took come up to the navigator.
void Navigateur::keyPressEvent(QKeyEvent *e)
{
    const bool arriere = (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) || e->key() == Qt::Key_Back
        || e->matches(QKeySequence::Back);
    // A key held down repeats: one page goes back, not every page the
    // repeats reveal.
    if (arriere && e->isAutoRepeat())
        return;
    if (arriere && retour())
        return;
    QWidget::keyPressEvent(e);
}

// The mouse's back button, pressed anywhere on a page that lets it through.
void Navigateur::mousePressEvent(QMouseEvent *e)
{
    // The second press of a double click (delivered as a press by the
    // widget's default) is the same gesture: it closed one page, it does
    // not close the one it revealed.
    if (e->button() == Qt::BackButton && e->type() == QEvent::MouseButtonDblClick)
        return;
    if (e->button() == Qt::BackButton && retour())
        return;
    QWidget::mousePressEvent(e);
}

void Navigateur::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_transition && m_transition->state() == QAbstractAnimation::Running)
        return;
    for (const QPointer<Page> &p : std::as_const(m_pile))
        if (p)
            p->setGeometry(rect());
}

} // namespace ui
